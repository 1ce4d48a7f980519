#include "pages/TextInput.h"

#include "pages/Accessibility.h"

#include "record/CodePoints.h"
#include "record/Cp1251.h"
#include "record/RecordFields.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <map>

namespace {

// A text entered through a control holds at most 254 characters: the original
// read its controls into 256-byte buffers, and every Windows-1251 character is
// one byte. Files written elsewhere may hold longer texts.
constexpr int kMaxTextLength = int(kWindowTextLength);

// The description the field had before an announcement replaced it, and the
// announcement itself.
const char *const kQuietDescription = "quietDescription";
const char *const kAnnounced = "announced";

// A character beyond those of `held`: the first one of `input` that `held`
// does not have as often.
QString NewUnstorable(const QString &input, const QString &held)
{
    std::map<QString, int> left;
    for (const QString &c : UnstorableCharacters(held))
        ++left[c];
    for (const QString &c : UnstorableCharacters(input))
        if (--left[c] < 0)
            return c;
    return {};
}

// One line as the validator makes it: a line break becomes a space.
QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// A letter and its marks typed apart (Е and U+0308, as other systems and
// web pages often hand them over) are one letter to the clerk, and the file
// holds many such letters composed (Ё, Й): what comes composed is stored so.
QString Composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Refuses before the edit sees them what the validator would refuse after:
// the edit tells a screen reader of every insertion before it validates, so
// a refused character would be heard as typed. Also tells of a paste cut to
// the field's length, which the edit does without a word, and shows the
// start of the text when the focus comes by Tab or Enter.
class RecordEditGuard : public QObject {
public:
    explicit RecordEditGuard(QLineEdit *edit) : QObject(edit), edit_(edit) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste))
                return Paste();
            return !edit_->isReadOnly() && Handles(key->text());
        }
        case QEvent::InputMethod:
            return !edit_->isReadOnly() && Handles(static_cast<QInputMethodEvent *>(event)->commitString());
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
                return false;
            // The edit selects its text with the end in view; the clerk
            // reads from the start.
            static_cast<QObject *>(edit_)->event(event);
            SelectAllShowingStart(edit_);
            return true;
        }
        default: return false;
        }
    }

private:
    // Whether `text`, typed over the selection, is taken care of here:
    // composed with the letter before it, or refused.
    bool Handles(const QString &text) { return Composes(text) || Refuses(text); }

    // Whether `text`, typed or pasted over the selection, composes (with the
    // letter before it, when it starts with a mark) into letters the file
    // holds though it does not hold them as they came; if so, they are put in
    // composed, and a paste cut to the field's length is told of.
    bool Composes(const QString &text)
    {
        if (text.isEmpty() || CanEncodeCp1251(QStringView(text)))
            return false;
        const int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
        int base = start;
        if (base > 0 && IsMark(text.toUcs4().front())) {
            const QString &held = edit_->text();
            base -= held.at(base - 1).isLowSurrogate() && base > 1 && held.at(base - 2).isHighSurrogate() ? 2 : 1;
        }
        const QString composed = Composed(edit_->text().mid(base, start - base) + text);
        if (!CanEncodeCp1251(QStringView(composed)))
            return false;
        const int joined = start - base;
        const int replaced = joined + int(edit_->selectedText().size());
        const qsizetype room = edit_->maxLength() - (edit_->text().size() - replaced);
        edit_->setSelection(base, replaced);
        edit_->insert(composed);
        if (composed.size() > room)
            AnnounceAtField(edit_, CutNote(std::max<qsizetype>(room - joined, 0), composed.size() - joined));
        return true;
    }

    // Whether `text`, typed over the selection, brings a character the file
    // cannot hold; if so, the clerk is told which.
    bool Refuses(const QString &text)
    {
        if (text.isEmpty())
            return false;
        const QString refused = NewUnstorable(edit_->text() + text, edit_->text());
        if (refused.isEmpty())
            return false;
        AnnounceAtField(edit_, RefusalNote(refused));
        return true;
    }

    bool Paste()
    {
        if (edit_->isReadOnly())
            return false;
        const QString offered = OneLine(QApplication::clipboard()->text());
        if (Composes(offered) || Refuses(offered))
            return true;
        const qsizetype room = edit_->maxLength() - (edit_->text().size() - edit_->selectedText().size());
        if (offered.size() <= room)
            return false;
        edit_->paste();
        AnnounceAtField(edit_, CutNote(std::max<qsizetype>(room, 0), offered.size()));
        return true;
    }

    QLineEdit *edit_;
};

} // namespace

QStringList UnstorableCharacters(const QString &text)
{
    QStringList found;
    for (const CodePoint c : CodePoints(text)) {
        if (c.units == 1 && (c.value == u'\r' || c.value == u'\n' || CanEncodeCp1251(text.at(c.at))))
            continue;
        found.append(text.mid(c.at, c.units));
    }
    return found;
}

QValidator::State RecordTextValidator::validate(QString &input, int &pos) const
{
    refused_.clear();
    QString oneLine;
    oneLine.reserve(input.size());
    int newPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == u'\r' || c == u'\n') {
            // CR LF is one line break, and so one space.
            if (c == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i + 1 < pos)
                    --newPos;
                ++i;
            }
            oneLine.append(u' ');
            continue;
        }
        oneLine.append(c);
    }
    if (!CanEncodeCp1251(QStringView(oneLine))) {
        if (const QString composed = Composed(oneLine); composed != oneLine) {
            newPos = int(Composed(oneLine.left(newPos)).size());
            oneLine = composed;
        }
        refused_ = NewUnstorable(oneLine, held_);
        if (!refused_.isEmpty())
            return Invalid;
    }
    if (oneLine != input) {
        input = oneLine;
        pos = int(qMin<qsizetype>(newPos, input.size()));
    }
    return Acceptable;
}

QString RefusalNote(const QString &character)
{
    // A mark alone is shown on a dotted circle, as type specimens show
    // marks, rather than over the quote before it.
    const bool mark = !character.isEmpty() && IsMark(character.toUcs4().front());
    return QStringLiteral("Знак «%1» не принят: в файле анкеты (Windows-1251) его нет")
        .arg(mark ? QString(QChar(0x25CC)).append(character) : character);
}

QString CutNote(qsizetype inserted, qsizetype offered)
{
    return QStringLiteral("Вставлено %1 знаков из %2: в поле помещается не больше %3")
        .arg(inserted)
        .arg(offered)
        .arg(kMaxTextLength);
}

void AnnounceAtField(QLineEdit *edit, const QString &text)
{
    if (!edit->property(kAnnounced).isValid())
        edit->setProperty(kQuietDescription, edit->accessibleDescription());
    edit->setProperty(kAnnounced, text);
    edit->setAccessibleDescription(text);
    // Told each time, so that the same refusal twice is read out twice.
    QAccessibleEvent changed(edit, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    // Qt tells a reader of the new description with the field itself as the
    // event's data, which Orca cannot read out: the note is also shown as a
    // notification, which it reads.
    ShowFieldNote(edit, text);
}

QString AnnouncedAtField(const QLineEdit *edit)
{
    return edit->property(kAnnounced).toString();
}

void ConfigureRecordEdit(QLineEdit *edit)
{
    edit->setMaxLength(kMaxTextLength);
    auto *validator = new RecordTextValidator(edit);
    edit->setValidator(validator);
    edit->installEventFilter(new RecordEditGuard(edit));
    // What the field holds, set by the program or by the clerk, is what the
    // next change is measured against.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, validator](const QString &text) {
        validator->SetHeld(text);
        // The announcement is over: the field's own description comes back.
        if (edit->property(kAnnounced).isValid()) {
            const QString quiet = edit->property(kQuietDescription).toString();
            edit->setProperty(kAnnounced, QVariant());
            edit->setProperty(kQuietDescription, QVariant());
            edit->setAccessibleDescription(quiet);
        }
    });
    // What reaches the validator without passing the guard (a paste from
    // the context menu or with the middle button) is told as well.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator] {
        const QString refused = validator->LastRefused();
        validator->ForgetRefused();
        if (!refused.isEmpty())
            AnnounceAtField(edit, RefusalNote(refused));
        else if (edit->text().size() >= edit->maxLength())
            AnnounceAtField(edit, QStringLiteral("В поле помещается не больше %1 знаков").arg(edit->maxLength()));
    });
}

void ShowTextStart(QLineEdit *edit)
{
    edit->setCursorPosition(0);
}

void SelectAllShowingStart(QLineEdit *edit)
{
    // Selected from the end back to the start: the cursor stays at the start,
    // and so does the view of a text longer than the field.
    edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
}

QString CommittedText(const QLineEdit *edit)
{
    return edit->text().left(kMaxTextLength);
}
