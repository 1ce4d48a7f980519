#pragma once

#include "record/RecordFields.h"

#include <QString>

#include <vector>

// Names one of the form's own texts, for the few that the form itself points
// at (forms/SheetJobs.h); every other form text has none.
enum class FormTextId : int { None = 0 };

// A text as the sheets draw it, and which of its characters show which field
// of the record. The form's own words carry no field; a value of the record,
// whole or a piece of it, carries the field it was taken from. Whatever is
// done to the text (joined, wrapped into lines) keeps each character's field,
// so whoever looks at a drawn text can tell exactly where it came from.
class SheetText {
public:
    // Characters [begin, end) of the text show `field`.
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
        FieldRef field;

        bool operator==(const Span &) const = default;
    };

    SheetText() = default;
    // The form's own words. Implicit, so the form's texts read as plain strings.
    SheetText(QString formText) : text_(std::move(formText)) { }
    SheetText(const char16_t *formText) : text_(QString::fromUtf16(formText)) { }

    // `value`, taken from `field` of the record.
    static SheetText Of(QString value, FieldRef field);
    // The form's own words, named by `id`.
    static SheetText Form(QString formText, FormTextId id);
    // A word of the form printed letter-spaced («Т Р Е Б О В А Н И Е»): drawn
    // with a space between its letters, read as the word.
    static SheetText Spaced(const QString &word);

    const QString &Text() const { return text_; }
    const std::vector<Span> &Spans() const { return spans_; }
    bool IsEmpty() const { return text_.isEmpty(); }
    // How the text reads where that is not as it is drawn (Spaced); else empty.
    const QString &ReadAs() const { return readAs_; }
    // Which of the form's named texts this is (a piece of it too), if any.
    FormTextId FormId() const { return form_; }

    // Room for `characters` and `spans` in all, for a text joined from many
    // pieces: grown piece by piece, it would hold up to twice what it needs.
    void Reserve(qsizetype characters, size_t spans)
    {
        text_.reserve(characters);
        spans_.reserve(spans);
    }
    SheetText &operator+=(const SheetText &other);
    friend SheetText operator+(SheetText a, const SheetText &b) { return a += b; }

    // Characters [begin, end) with the fields they show.
    SheetText Slice(qsizetype begin, qsizetype end) const;
    // The fields shown within [begin, end), each once, in the text's order.
    std::vector<FieldRef> FieldsIn(qsizetype begin, qsizetype end) const;
    std::vector<FieldRef> Fields() const { return FieldsIn(0, text_.size()); }

private:
    QString text_;
    std::vector<Span> spans_; // in the text's order, none empty, none overlapping
    FormTextId form_ = FormTextId::None;
    QString readAs_; // of the whole text: a piece or a longer text reads as drawn
};

// The applicant's text field `member`, or an entry's, as the sheets show it.
inline SheetText FieldText(const ApplicantRecord &record, QString ApplicantRecord::*member)
{
    return SheetText::Of(record.*member, FieldRef::ForApplicant(member));
}
inline SheetText FieldText(const std::vector<ChildEntry> &children, size_t entry, QString ChildEntry::*member)
{
    return SheetText::Of(children[entry].*member, FieldRef::ForChild(int(entry), member));
}
inline SheetText FieldText(const std::vector<WorkPlaceEntry> &places, size_t entry, QString WorkPlaceEntry::*member)
{
    return SheetText::Of(places[entry].*member, FieldRef::ForWorkPlace(int(entry), member));
}
