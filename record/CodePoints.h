#pragma once

#include <QChar>
#include <QStringView>

#include <iterator>

// One character of UTF-16 text as the program walks it: a pair of
// surrogates is one character beyond the first plane; a surrogate without
// its other half stands alone, as itself.
struct CodePoint {
    char32_t value;
    qsizetype at;    // where its first unit is in the text
    qsizetype units; // 1, or 2 for a pair

    bool IsLoneSurrogate() const { return units == 1 && QChar::isSurrogate(value); }
    // The value QString::toUcs4 gives it: a lone surrogate is U+FFFD.
    char32_t Ucs4() const { return IsLoneSurrogate() ? char32_t(QChar::ReplacementCharacter) : value; }
};

// The characters of `text`, in order, without copying it:
//   for (const CodePoint c : CodePoints(text)) ...
class CodePoints {
public:
    explicit CodePoints(QStringView text) : text_(text) { }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CodePoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CodePoint;

        Iterator() = default;
        Iterator(QStringView text, qsizetype at) : text_(text), at_(at) { }

        CodePoint operator*() const
        {
            const char16_t unit = text_[at_].unicode();
            if (QChar::isHighSurrogate(unit) && at_ + 1 < text_.size() && text_[at_ + 1].isLowSurrogate())
                return {QChar::surrogateToUcs4(unit, text_[at_ + 1].unicode()), at_, 2};
            return {unit, at_, 1};
        }
        Iterator &operator++()
        {
            at_ += (**this).units;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &other) const { return at_ == other.at_; }

    private:
        QStringView text_;
        qsizetype at_ = 0;
    };

    Iterator begin() const { return {text_, 0}; }
    Iterator end() const { return {text_, text_.size()}; }

private:
    QStringView text_;
};
