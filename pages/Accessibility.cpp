#include "pages/Accessibility.h"

#include "pages/Page.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace {

class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Shown();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = Edit()->placeholderText();
        return text;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString fixed = text;
        int pos = 0;
        if (Edit()->validator() && Edit()->validator()->validate(fixed, pos) != QValidator::Acceptable)
            return;
        Edit()->setText(fixed);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !Edit()->hasSelectedText())
            return;
        *start = int(Edit()->selectionStart());
        *end = int(Edit()->selectionEnd());
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        if (start > end)
            return {};
        return Shown().mid(start, end - start);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int offset) const override
    {
        // The character's box from the cursor's place before and after it.
        QLineEdit *edit = Edit();
        const QString shown = Shown();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(edit->font());
        const int shift = metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
        const int left = cursor.center().x() - shift + metrics.horizontalAdvance(shown.left(offset));
        const QRect box(left, cursor.top(), metrics.horizontalAdvance(shown.at(offset)), cursor.height());
        return QRect(edit->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }
    QString attributes(int offset, int *start, int *end) const override
    {
        // One run over the whole text, with no attributes: an empty run at
        // each offset made a reader lose the last character.
        *start = 0;
        *end = characterCount();
        if (offset < 0 || offset > *end)
            *start = *end = 0;
        return {};
    }

    // The editable text interface.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        if (Edit()->isReadOnly())
            return;
        QString changed = Edit()->text();
        changed.replace(start, end - start, text);
        int pos = start + int(text.size());
        if (Edit()->validator() && Edit()->validator()->validate(changed, pos) != QValidator::Acceptable)
            return;
        Edit()->setText(changed);
        Edit()->setCursorPosition(pos);
    }

private:
    QLineEdit *Edit() const { return static_cast<QLineEdit *>(widget()); }
    // What the clerk sees: bullets for a password, the text otherwise.
    QString Shown() const { return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : Edit()->displayText(); }
};

// Where a drop-down list's caret is said to be (see ComboAccessible).
const char *const kCaretAtEnd = "readerCaretAtEnd";

// A drop-down list whose current item a reader can read. Qt's own tells it
// only as the list's name, which Orca passes over for a combo box, and
// offers neither the text nor the selection Orca looks for next; its value
// was never said.
class ComboAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
        // An item chosen with the arrow keys is told as the caret moving in
        // the text, which Orca reads out as the line now under it; moved to
        // either end in turn, so that it never takes it for the move it saw.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
            if (!combo->hasFocus())
                return;
            const bool atEnd = !combo->property(kCaretAtEnd).toBool();
            combo->setProperty(kCaretAtEnd, atEnd);
            QAccessibleTextCursorEvent moved(combo, atEnd ? int(combo->currentText().size()) : 0);
            QAccessible::updateAccessibility(&moved);
        });
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Combo()->currentText();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = Combo()->currentText();
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Combo()->view() && Combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            Combo()->showPopup();
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The current item as read-only text.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override
    {
        return Combo()->property(kCaretAtEnd).toBool() ? int(Combo()->currentText().size()) : 0;
    }
    void setCursorPosition(int) override { }
    QString text(int start, int end) const override
    {
        return start > end ? QString() : Combo()->currentText().mid(start, end - start);
    }
    int characterCount() const override { return int(Combo()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QComboBox *Combo() const { return static_cast<QComboBox *>(widget()); }
};

// A note spoken as it appears, told apart by its name.
const QString kNoteName = QStringLiteral("fieldNote");
// The main window's status line, spoken as a note each time it changes.
const QString kStatusName = QStringLiteral("statusLine");

class NoteAccessible final : public QAccessibleWidget {
public:
    explicit NoteAccessible(QWidget *note) : QAccessibleWidget(note, QAccessible::Notification) { }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QLineEdit"))
        return new LineEditAccessible(static_cast<QLineEdit *>(object));
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox *>(object)->isEditable())
        return new ComboAccessible(static_cast<QComboBox *>(object));
    if (className == QLatin1String("QLabel")
        && (object->objectName() == kNoteName || object->objectName() == kStatusName))
        return new NoteAccessible(static_cast<QWidget *>(object));
    // A page: a panel named by its tab.
    if (className == QLatin1String("Page"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

QPointer<QLabel> &CurrentNote()
{
    static QPointer<QLabel> note;
    return note;
}

QAccessible::UpdateHandler &QtUpdate()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

// Whether `widget` is the one with the keyboard focus, or holds it, or is
// part of it (the line of an editable list).
bool HasFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus) || focus->isAncestorOf(widget));
}

// What changes in a control not on the screen (a page being filled before
// it is shown) is not told, nor what changes in the text of a field without
// the focus (a record loaded into the page shown): Orca, told of a caret move
// in the field about to take the focus, takes it as focused already and never
// says its name. It reads such events slowly, so a field Tab comes to just
// after a load would meet them still waiting.
void Update(QAccessibleEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(event->object());
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        if (widget && (!widget->isVisible() || !HasFocus(widget)))
            return;
        break;
    case QAccessible::ValueChanged:
        if (widget && !widget->isVisible())
            return;
        break;
    default: break;
    }
    if (QtUpdate()) {
        QtUpdate()(event);
        return;
    }
    // Qt's own delivery runs only with no handler installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Update);
}

} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        QtUpdate() = QAccessible::installUpdateHandler(Update);
        return true;
    }();
    (void)installed;
}

void ShowFieldNote(QWidget *field, const QString &text)
{
    InstallAccessibility();
    // One note at a time; a new one is a new notification, read again.
    delete CurrentNote().data();
    auto *note = new QLabel(field->window(), Qt::ToolTip);
    // Named before anything is told of it, so that it is read as a note.
    note->setObjectName(kNoteName);
    note->setText(text);
    CurrentNote() = note;
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setAttribute(Qt::WA_ShowWithoutActivating);
    note->setFocusPolicy(Qt::NoFocus);
    note->setForegroundRole(QPalette::ToolTipText);
    note->setBackgroundRole(QPalette::ToolTipBase);
    note->setAutoFillBackground(true);
    note->setFrameShape(QFrame::Box);
    note->setMargin(2);
    note->adjustSize();
    // Above the field, kept on the screen.
    QPoint at = field->mapToGlobal(QPoint(0, -note->height() - 2));
    if (QScreen *screen = field->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - note->width())));
        if (at.y() < room.top())
            at.setY(field->mapToGlobal(QPoint(0, field->height() + 2)).y());
    }
    note->move(at);
    note->show();
    // Qt tells no reader of a tool tip window shown; this one is to be read.
    QAccessibleEvent shown(note, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QTimer::singleShot(8000, note, &QWidget::close);
    auto closeNote = [note] {
        if (note)
            note->close();
    };
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        QObject::connect(edit, &QLineEdit::textChanged, note, closeNote);
    QObject::connect(qApp, &QApplication::focusChanged, note, closeNote);
}

void AnnounceStatus(QLabel *line)
{
    InstallAccessibility();
    if (!line->isVisible())
        return;
    // A reader speaks a notification as it is shown: the new text is told
    // as a new showing of the line.
    QAccessibleEvent shown(line, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

namespace {

class CurrentRowOnFocus : public QObject {
public:
    explicit CurrentRowOnFocus(QAbstractItemView *view) : QObject(view), view_(view) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == view_ && event->type() == QEvent::FocusIn
            && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            QTimer::singleShot(0, this, [this] { SayCurrent(); });
        return false;
    }

private:
    void SayCurrent()
    {
        QAbstractItemModel *model = view_->model();
        if (!view_->hasFocus() || !model || model->rowCount() == 0)
            return;
        // The row named when the last one in hand went comes first; the view
        // has made the first row current by now.
        const QVariant kept = view_->property(kRowOnFocus);
        view_->setProperty(kRowOnFocus, QVariant());
        const int current = view_->currentIndex().isValid() ? view_->currentIndex().row() : 0;
        const QModelIndex row
            = model->index(kept.isValid() ? std::clamp(kept.toInt(), 0, model->rowCount() - 1) : current, 0);
        // Made current again once the view has the focus, the row is told.
        view_->selectionModel()->clearCurrentIndex();
        view_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QAbstractItemView *view_;
};

} // namespace

void SayCurrentRowOnFocus(QAbstractItemView *view)
{
    view->installEventFilter(new CurrentRowOnFocus(view));
}
