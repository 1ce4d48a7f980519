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
    // The character of the last refused input that the code page lacks;
    // empty when nothing was refused for that reason.
    QString LastRefused() const { return refused_; }
    void ForgetRefused() { refused_.clear(); }

private:
    mutable QString refused_;
};

// Sets an edit up for a record text: the validator and the length limit (254
// characters), and a note beside the field naming a refused character.
void ConfigureRecordEdit(QLineEdit *edit);

// The note shown when `character` was refused.
QString RefusalNote(const QString &character);

// A text longer than its field shows its beginning, not its end.
void ShowTextStart(QLineEdit *edit);
// All selected, so that typing replaces it, with the beginning in view.
void SelectAllShowingStart(QLineEdit *edit);

// The edit's text as it goes into the record.
QString CommittedText(const QLineEdit *edit);
