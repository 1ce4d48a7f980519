#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// Accepts only what the record file can hold: characters that Windows-1251
// can store, on one line. A pasted line break becomes a space, as in a
// browser's one-line field; any other character outside the code page is
// refused, so nothing turns silently into something else in the file.
class RecordTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Sets an edit up for a record text: the validator and the length limit (254
// characters), and a beep when input is refused.
void ConfigureRecordEdit(QLineEdit *edit);

// The edit's text as it goes into the record.
QString CommittedText(const QLineEdit *edit);
