#include "pages/TextInput.h"

#include "record/Cp1251.h"
#include "record/RecordFields.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

namespace {

// A text entered through a control holds at most 254 characters: the original
// read its controls into 256-byte buffers, and every Windows-1251 character is
// one byte. Files written elsewhere may hold longer texts.
constexpr int kMaxTextLength = int(kWindowTextLength);

} // namespace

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
        if (!CanEncodeCp1251(c)) {
            // A character outside the BMP is two QChars; name it whole.
            const bool pair = c.isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate();
            refused_ = input.mid(i, pair ? 2 : 1);
            return Invalid;
        }
        oneLine.append(c);
    }
    if (oneLine != input) {
        input = oneLine;
        pos = int(qMin<qsizetype>(newPos, input.size()));
    }
    return Acceptable;
}

QString RefusalNote(const QString &character)
{
    return QStringLiteral("Знак «%1» не принят: в файле анкеты (Windows-1251) его нет").arg(character);
}

void ConfigureRecordEdit(QLineEdit *edit)
{
    edit->setMaxLength(kMaxTextLength);
    auto *validator = new RecordTextValidator(edit);
    edit->setValidator(validator);
    // A beep alone goes unheard on most desktops: the note beside the field
    // says which character was refused, typed or pasted alike.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator] {
        const QString refused = validator->LastRefused();
        validator->ForgetRefused();
        if (refused.isEmpty())
            return; // the length limit, which the edit shows by itself
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), RefusalNote(refused), edit);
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
