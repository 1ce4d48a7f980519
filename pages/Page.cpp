#include "pages/Page.h"

#include "pages/DialogTemplate.h"
#include "pages/Templates.h"

#include "pages/TextInput.h"
#include "record/ApplicantRecord.h"
#include "record/RecordFields.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>

Page::Page(ApplicantRecord &record, const DialogTemplate &pageTemplate, QWidget *parent)
    : QWidget(parent), record_(record)
{
    const DialogUnits units = TemplateUnits(font());
    setGeometry(units.ToPixels(pageTemplate.frame));
    BuildControls(this, pageTemplate, units);
}

namespace {

bool TakesTabFocus(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()) && !w->focusProxy();
}

} // namespace

std::vector<Note> Page::CurrentNotes() const
{
    ApplicantRecord current;
    for (const auto &field : kApplicantTexts)
        current.*field.member = record_.*field.member;
    current.maritalStatus = record_.maritalStatus;
    current.sex = record_.sex;
    // A list page writes its own list in whole.
    StoreInto(current);
    return CheckRecord(current, QDate::currentDate());
}

void Page::RefreshNotes()
{
    ShowNotes(CurrentNotes());
}

void Page::FocusFirstControl()
{
    // The controls were made in tab order.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (TakesTabFocus(child)) {
            // Focused by Tab, an edit would select its text with the end in
            // view: in an active window the edit's guard selects it with the
            // start in view once it has the focus, so that a screen reader
            // hears of the focus before the selection (told of the selection
            // first, Orca takes the field as focused already and never says
            // its name). A window not yet shown gets the selection ready.
            auto *edit = qobject_cast<QLineEdit *>(child);
            if (edit && !child->window()->isActiveWindow())
                SelectAllShowingStart(edit);
            child->setFocus(Qt::TabFocusReason);
            if (edit && !edit->hasFocus())
                SelectAllShowingStart(edit);
            return;
        }
}

void Page::FocusNextControl(QWidget *from)
{
    // Around the page's own controls only: Enter must never carry the focus
    // out to the window's buttons, where the next Enter would press one.
    for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain())
        if (isAncestorOf(next) && TakesTabFocus(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

void Page::keyPressEvent(QKeyEvent *event)
{
    // Keys the controls leave alone would reach the window next: Esc would ask
    // to leave the program and Enter would press "Печать". Inside a page Esc
    // does nothing, and Enter moves on to the next field as on a paper form.
    switch (event->key()) {
    case Qt::Key_Escape: event->accept(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break;
        if (QWidget *focus = window()->focusWidget(); focus && isAncestorOf(focus)) {
            if (!OnEnter(focus))
                FocusNextControl(focus);
        }
        event->accept();
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}
