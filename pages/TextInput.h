#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// Accepts only what the record file can hold: characters that Windows-1251
// can store, on one line. A pasted line break becomes a space, as in a
// browser's one-line field; any other character outside the code page is
// refused, so nothing turns silently into something else in the file.
// Characters the field already held (a record read from a UTF-8 file) stay:
// only new ones are refused, and the clerk can go on editing around them.
class RecordTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    // The character of the last refused input that the code page lacks;
    // empty when nothing was refused for that reason.
    QString LastRefused() const { return refused_; }
    void ForgetRefused() { refused_.clear(); }
    // The field's text before the change validated next.
    void SetHeld(const QString &text) { held_ = text; }

private:
    mutable QString refused_;
    QString held_;
};

// The characters of `text` that Windows-1251 cannot hold, each whole (a
// character beyond the first 65,536 is two QChars), in order.
QStringList UnstorableCharacters(const QString &text);

// Sets an edit up for a record text: the validator and the length limit (254
// characters), and a note beside the field naming a refused character.
void ConfigureRecordEdit(QLineEdit *edit);

// The note shown when `character` was refused.
QString RefusalNote(const QString &character);
// The note shown when a paste was cut to the field's length.
QString CutNote(qsizetype inserted, qsizetype offered);

// Tells the clerk about the field `edit`: a tooltip beside it for the eye,
// and, for a screen reader, the field's description changed to the text
// while the field has the focus (read out as the focused field's new
// description) until the next change of the text.
void AnnounceAtField(QLineEdit *edit, const QString &text);
// What the last announcement at the field said, until the text changes.
QString AnnouncedAtField(const QLineEdit *edit);

// A text longer than its field shows its beginning, not its end.
void ShowTextStart(QLineEdit *edit);
// All selected, so that typing replaces it, with the beginning in view.
void SelectAllShowingStart(QLineEdit *edit);

// The edit's text as it goes into the record.
QString CommittedText(const QLineEdit *edit);
