#pragma once

// Helpers for tests that draw a sheet on the recording device.
#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "forms/SheetTime.h"
#include "record/ApplicantRecord.h"
#include "tests/FixedClock.h"
#include "tests/TestSupport.h"

#include <QStringList>
#include <ctime>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

// Logical units map one to one, so positions read as in the layout.
inline const PageScale kUnit{1.0f, 1.0f};

// One portrait sheet drawn at logical scale, with the clock fixed at `when`.
using PortraitSheet = void (*)(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &);
inline RecordingDevice DrawPortrait(PortraitSheet sheet, const ApplicantRecord &record,
                                    SheetTime when = NoonOf(2024, 3, 5))
{
    RecordingDevice dc(800, 1131);
    sheet(dc, kUnit, record, [when] { return when; });
    return dc;
}

inline std::vector<RecordingDevice::Text> TextsAt(const RecordingDevice &dc, int x, int y)
{
    std::vector<RecordingDevice::Text> found;
    for (const auto &t : dc.Texts())
        if (t.x == x && t.y == y)
            found.push_back(t);
    return found;
}

// The device points of every text, for comparing a whole layout at once.
inline std::set<std::pair<int, int>> TextPositions(const RecordingDevice &dc)
{
    std::set<std::pair<int, int>> found;
    for (const auto &t : dc.Texts())
        found.insert({t.x, t.y});
    return found;
}

inline std::optional<QString> TextAt(const RecordingDevice &dc, int x, int y)
{
    const auto found = TextsAt(dc, x, y);
    if (found.empty())
        return std::nullopt;
    return found.front().text;
}

inline QString Spaces(int n)
{
    return QString(n, u' ');
}

// Horizontal lines with y from fromY to toY, as (y, x from, x to).
inline std::set<std::tuple<int, int, int>> HorizontalLines(const RecordingDevice &dc, int fromY, int toY)
{
    std::set<std::tuple<int, int, int>> found;
    for (const auto &l : dc.Lines())
        if (l.y1 == l.y2 && l.y1 >= fromY && l.y1 <= toY)
            found.insert({l.y1, l.x1, l.x2});
    return found;
}

// What one collection of layout tuples lacks and what it has over another, for
// a failure message that says what moved: "missing (70, 40, 510); extra (72, 40, 510)".
template<class Collection> QString Moved(const Collection &actual, const Collection &expected)
{
    auto text = [](const auto &tuple) {
        QStringList parts;
        std::apply([&parts](auto... v) { (parts.append(QString::number(v)), ...); }, tuple);
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    };
    QStringList missing, extra;
    std::multiset<typename Collection::value_type> a(actual.begin(), actual.end()), e(expected.begin(), expected.end());
    for (const auto &v : e)
        if (a.count(v) < e.count(v) && !missing.contains(text(v)))
            missing.append(text(v));
    for (const auto &v : a)
        if (e.count(v) < a.count(v) && !extra.contains(text(v)))
            extra.append(text(v));
    return QStringLiteral("missing %1; extra %2").arg(missing.join(u' '), extra.join(u' '));
}
