#pragma once

#include "record/RecordFields.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>

// The .vkt file, line by line: the applicant's fixed lines (the texts, with
// the two integers after the fifth), the children's count and each child's
// lines, the work places' count and each work place's lines. The reader, the
// writer, the load's checks and the fuzz model all take the layout from here.

// One of the applicant's fixed lines: a text or an integer.
struct FixedLine {
    QString ApplicantRecord::*text = nullptr;
    int ApplicantRecord::*integer = nullptr;
    QStringView name;
};

inline constexpr auto kFixedLines = [] {
    std::array<FixedLine, std::size(kApplicantTexts) + std::size(kApplicantIntegers)> lines{};
    size_t at = 0;
    for (size_t i = 0; i < std::size(kApplicantTexts); ++i) {
        if (i == size_t(kTextsBeforeIntegers))
            for (const IntegerField &integer : kApplicantIntegers)
                lines[at++] = {nullptr, integer.member, integer.name};
        lines[at++] = {kApplicantTexts[i].member, nullptr, kApplicantTexts[i].name};
    }
    return lines;
}();

// Line numbers count from 1, as messages give them.
inline constexpr qint64 kChildCountLine = qint64(std::size(kFixedLines)) + 1;
inline constexpr qint64 kLinesPerChild = qint64(std::size(kChildTexts));
inline constexpr qint64 kLinesPerWorkPlace = qint64(std::size(kWorkPlaceTexts));

// The lines of a record with these lists: the fixed ones, both counts, the entries.
constexpr qint64 RecordLines(qint64 children, qint64 workPlaces)
{
    return kChildCountLine + 1 + children * kLinesPerChild + workPlaces * kLinesPerWorkPlace;
}

// What each line of a file is, taken in order: only the two counts, as they
// come, tell where the lists end.
class LayoutLines {
public:
    enum class Kind { Fixed, ChildCount, ChildText, WorkPlaceCount, WorkPlaceText, Beyond };
    struct Line {
        Kind kind;
        int field; // its place in kFixedLines, kChildTexts or kWorkPlaceTexts; -1 for a count
    };

    // The next line; `count` is read only from a count line (a negative
    // count is none).
    template<class ReadCount> Line Take(ReadCount count)
    {
        const qint64 n = ++taken_;
        if (n < kChildCountLine)
            return {Kind::Fixed, int(n - 1)};
        if (n == kChildCountLine) {
            workPlaceCountLine_ = n + 1 + kLinesPerChild * qint64(std::max(count(), 0));
            return {Kind::ChildCount, -1};
        }
        if (n < workPlaceCountLine_)
            return {Kind::ChildText, int((n - kChildCountLine - 1) % kLinesPerChild)};
        if (n == workPlaceCountLine_) {
            last_ = n + kLinesPerWorkPlace * qint64(std::max(count(), 0));
            return {Kind::WorkPlaceCount, -1};
        }
        if (n <= last_)
            return {Kind::WorkPlaceText, int((n - workPlaceCountLine_ - 1) % kLinesPerWorkPlace)};
        return {Kind::Beyond, -1};
    }

    // The number of the line taken last.
    qint64 Number() const { return taken_; }
    // Whether the line taken last was the record's last.
    bool AtEnd() const { return taken_ == last_; }

private:
    qint64 taken_ = 0;
    qint64 workPlaceCountLine_ = -1;
    qint64 last_ = -1;
};
