#include "pages/Page.h"

#include "pages/DialogTemplate.h"
#include "pages/Templates.h"

#include "pages/TextInput.h"
#include "record/ApplicantRecord.h"
#include "record/RecordFields.h"

#include "pages/Accessibility.h"
#include "pages/NoteMarks.h"

#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>

Page::Page(ApplicantRecord &record, const DialogTemplate &pageTemplate, CheckedLists checked, QWidget *parent)
    : QWidget(parent), record_(record), checked_(checked)
{
    const DialogUnits units = TemplateUnits(font());
    setGeometry(units.ToPixels(pageTemplate.frame));
    BuildControls(this, pageTemplate, units);
    announce_.setSingleShot(true);
    announce_.setInterval(700);
    connect(&announce_, &QTimer::timeout, this, &Page::AnnounceNewNotes);
}

namespace {

bool TakesTabFocus(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()) && !w->focusProxy();
}

} // namespace

std::vector<Note> Page::CurrentNotes() const
{
    return CheckRecord(record_, QDate::currentDate(), checked_);
}

void Page::Reload()
{
    filling_ = true;
    Fill();
    filling_ = false;
    RefreshNotes();
}

void Page::RefreshNotes()
{
    ShowNotes(CurrentNotes());
    // Notes shown by the program (a load, printing, a field left) are not
    // news from the clerk's own typing.
    if (!editing_ && !announce_.isActive())
        announced_ = ShownNotes();
}

QStringList Page::ShownNotes() const
{
    QStringList shown;
    for (const QWidget *field : findChildren<QWidget *>())
        if (qobject_cast<const QLineEdit *>(field) || qobject_cast<const QComboBox *>(field))
            if (const QString note = NoteBeside(field); !note.isEmpty())
                shown.append(note);
    return shown;
}

void Page::AnnounceNewNotes()
{
    const QStringList shown = ShownNotes();
    QStringList news;
    for (const QString &note : shown)
        if (!announced_.contains(note))
            news.append(note);
    announced_ = shown;
    QWidget *at = window()->focusWidget();
    if (news.isEmpty() || !isVisible() || !at)
        return;
    ShowFieldNote(at, news.join(QStringLiteral(". ")));
}

void Page::OnEdited()
{
    editing_ = true;
    RefreshNotes();
    editing_ = false;
    announce_.start();
    Q_EMIT Edited();
}

void Page::KeepPlace()
{
    QWidget *focus = window()->focusWidget();
    keptFocus_ = focus && isAncestorOf(focus) ? focus : nullptr;
    keptCursor_ = -1;
    keptSelectionStart_ = -1;
    keptSelectionLength_ = 0;
    // Taken before the focus leaves: an edit left for another page drops
    // its selection.
    if (auto *edit = qobject_cast<QLineEdit *>(focus); edit && keptFocus_) {
        keptCursor_ = edit->cursorPosition();
        keptSelectionStart_ = edit->selectionStart();
        keptSelectionLength_ = edit->selectionLength();
    }
}

void Page::ReturnToPlace()
{
    if (!keptFocus_ || !TakesTabFocus(keptFocus_)) {
        FocusFirstControl();
        return;
    }
    // Not as by Tab, which would select the whole text.
    keptFocus_->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(keptFocus_.data()); edit && keptCursor_ >= 0) {
        if (keptSelectionStart_ >= 0 && keptSelectionLength_ > 0) {
            // The selection from its anchor to where the cursor was.
            const bool cursorAtStart = keptCursor_ == keptSelectionStart_;
            if (cursorAtStart)
                edit->setSelection(keptSelectionStart_ + keptSelectionLength_, -keptSelectionLength_);
            else
                edit->setSelection(keptSelectionStart_, keptSelectionLength_);
        } else {
            edit->setCursorPosition(keptCursor_);
        }
    }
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
