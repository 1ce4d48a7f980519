#include "pages/NoteMarks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <optional>

namespace {

// The mark's object name, so that each field gets one mark however often the
// notes change.
const QString kMarkName = QStringLiteral("note");

// The window's properties holding what has been revealed.
const char *const kAllRevealed = "allNotesRevealed";
const char *const kFieldsRevealed = "notesRevealedAt";

// Where a drop-down list keeps its mark: a label beside it, found through a
// property because the label is the page's child, not the list's.
const char *const kComboMark = "noteMark";

// The style's warning icon, looked up when it is first drawn. The look-up
// reads the desktop's icon theme (where there is none, all of hicolor's
// index), which takes longer than building a whole page: looked up at once,
// the marks on the first page would hold up the window as long.
class WarningIconEngine : public QIconEngine {
public:
    WarningIconEngine() = default;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // QIcon asks its engine in device pixels; so is the style's asked here,
    // not scaled by the screen's ratio a second time.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine *clone() const override { return new WarningIconEngine(*this); }

private:
    WarningIconEngine(const WarningIconEngine &other) = default;

    const QIcon &Icon()
    {
        if (!icon_)
            icon_ = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return *icon_;
    }

    std::optional<QIcon> icon_;
};

} // namespace

QString NotesAt(const std::vector<Note> &notes, const FieldRef &where)
{
    QStringList texts;
    for (const Note &note : notes)
        if (note.where == where)
            texts.append(note.text);
    return texts.join(u'\n');
}

QIcon NoteIcon()
{
    return QIcon(new WarningIconEngine);
}

void SetEditNote(QLineEdit *edit, const QString &text)
{
    auto *mark = edit->findChild<QAction *>(kMarkName, Qt::FindDirectChildrenOnly);
    if (!mark) {
        if (text.isEmpty())
            return;
        mark = edit->addAction(NoteIcon(), QLineEdit::TrailingPosition);
        mark->setObjectName(kMarkName);
        mark->setText(QStringLiteral("Замечание")); // the mark's name for screen readers
    }
    mark->setToolTip(text);
    mark->setVisible(!text.isEmpty());
    edit->setAccessibleDescription(text);
}

void SetComboNote(QComboBox *combo, const QString &text)
{
    auto *mark = combo->property(kComboMark).value<QLabel *>();
    if (!mark) {
        if (text.isEmpty())
            return;
        mark = new QLabel(combo->parentWidget());
        mark->setObjectName(kMarkName);
        const QRect box = combo->geometry();
        const int side = std::min(box.height(), 12);
        mark->setPixmap(NoteIcon().pixmap(side, side));
        mark->setGeometry(box.right() + 2, box.top() + (box.height() - side) / 2, side, side);
        mark->setAccessibleName(QStringLiteral("Замечание"));
        combo->setProperty(kComboMark, QVariant::fromValue(mark));
    }
    mark->setToolTip(text);
    mark->setAccessibleDescription(text);
    mark->setVisible(!text.isEmpty());
    combo->setAccessibleDescription(text);
}

QString NoteBeside(const QWidget *field)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(field)) {
        const auto *mark = edit->findChild<QAction *>(kMarkName, Qt::FindDirectChildrenOnly);
        return mark && mark->isVisible() ? mark->toolTip() : QString();
    }
    const auto *mark = field->property(kComboMark).value<QLabel *>();
    return mark && !mark->isHidden() ? mark->toolTip() : QString();
}

void RevealAllNotes(QWidget *window)
{
    window->setProperty(kAllRevealed, true);
}

void ForgetRevealedNotes(QWidget *window)
{
    window->setProperty(kAllRevealed, QVariant());
    window->setProperty(kFieldsRevealed, QVariant());
}

bool AllNotesRevealed(const QWidget *window)
{
    return window->property(kAllRevealed).toBool();
}

void RevealNotesAt(QWidget *window, const FieldRef &where)
{
    QStringList fields = window->property(kFieldsRevealed).toStringList();
    const QString key = where.Name().toString();
    if (!fields.contains(key))
        window->setProperty(kFieldsRevealed, fields << key);
}

bool NoteShown(const QWidget *window, const FieldRef &where, const QString &text)
{
    return !text.trimmed().isEmpty() || AllNotesRevealed(window)
        || window->property(kFieldsRevealed).toStringList().contains(where.Name().toString());
}
