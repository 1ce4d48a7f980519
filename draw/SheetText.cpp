/*
 * Keeps the note of which characters show which field in step with the text as pieces are joined
 * and cut. Joining shifts the added spans by the length already there; cutting trims them and
 * counts from the cut. Both keep the spans in order, which the binary search behind slicing and
 * field lookup needs.
 */
#include "draw/SheetText.h"

#include <QStringList>

#include <algorithm>

SheetText SheetText::Of(QString value, FieldRef field)
{
    SheetText text(std::move(value));
    // An empty value gets no span, so it names no field.
    if (!text.text_.isEmpty())
        text.spans_.push_back({0, text.text_.size(), field});
    return text;
}

SheetText SheetText::Form(QString formText, FormTextId id)
{
    SheetText text(std::move(formText));
    text.form_ = id;
    return text;
}

SheetText SheetText::Spaced(const QString &word)
{
    QStringList letters;
    for (QChar letter : word)
        letters << letter;
    SheetText text(letters.join(u' '));
    text.readAs_ = word;
    return text;
}

SheetText &SheetText::operator+=(const SheetText &other)
{
    // Appending an empty text changes nothing drawn, so the reading survives it.
    if (!other.text_.isEmpty())
        readAs_.clear();
    const qsizetype shift = text_.size();
    text_ += other.text_;
    if (form_ == FormTextId::None)
        form_ = other.form_;
    for (const Span &span : other.spans_)
        spans_.push_back({span.begin + shift, span.end + shift, span.field});
    return *this;
}

namespace {

// The spans that reach into [begin, end): the spans are in order and apart,
// so they are found by their ends, whatever the text's length.
template<class Spans> auto FirstReaching(const Spans &spans, qsizetype begin)
{
    // A span ending exactly at `begin` is passed over: with [0, 3) and [5, 8), begin 3 finds the
    // second.
    return std::upper_bound(spans.begin(), spans.end(), begin,
                            [](qsizetype at, const SheetText::Span &span) { return at < span.end; });
}

} // namespace

SheetText SheetText::Slice(qsizetype begin, qsizetype end) const
{
    begin = std::clamp<qsizetype>(begin, 0, text_.size());
    // Bounded below by the clamped `begin`, so the length is never negative.
    end = std::clamp<qsizetype>(end, begin, text_.size());
    SheetText slice(text_.sliced(begin, end - begin));
    slice.form_ = form_;
    if (begin == 0 && end == text_.size())
        slice.readAs_ = readAs_;
    // A span [2, 6) in the slice [4, 10) becomes [0, 2).
    for (auto it = FirstReaching(spans_, begin); it != spans_.end() && it->begin < end; ++it)
        slice.spans_.push_back({std::max(it->begin, begin) - begin, std::min(it->end, end) - begin, it->field});
    return slice;
}

std::vector<FieldRef> SheetText::FieldsIn(qsizetype begin, qsizetype end) const
{
    std::vector<FieldRef> fields;
    for (auto it = FirstReaching(spans_, begin); it != spans_.end() && it->begin < end; ++it)
        if (std::find(fields.begin(), fields.end(), it->field) == fields.end())
            fields.push_back(it->field);
    return fields;
}
