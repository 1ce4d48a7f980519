#include "TextInput.h"

#include "Cp1251.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// A text entered through a control holds at most 254 characters: the original
// read its controls into 256-byte buffers, and every Windows-1251 character is
// one byte. Files written elsewhere may hold longer texts.
constexpr int kMaxTextLength = 254;

} // namespace

QValidator::State RecordTextValidator::validate(QString &input, int &pos) const
{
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
        if (!CanEncodeCp1251(c))
            return Invalid;
        oneLine.append(c);
    }
    if (oneLine != input) {
        input = oneLine;
        pos = int(qMin<qsizetype>(newPos, input.size()));
    }
    return Acceptable;
}

void ConfigureRecordEdit(QLineEdit *edit)
{
    edit->setMaxLength(kMaxTextLength);
    edit->setValidator(new RecordTextValidator(edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
}

QString CommittedText(const QLineEdit *edit)
{
    return edit->text().left(kMaxTextLength);
}
