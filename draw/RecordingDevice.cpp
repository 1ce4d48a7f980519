/*
 * Appends one entry to a shared log for each drawing call, while the selected font and pen are
 * kept beside it as current state. Text and line entries copy that state when they are logged, so
 * later selections do not alter them. The query methods replay the log from its start, and the
 * text and line ones add the viewport origin in force at each entry.
 */
#include "draw/RecordingDevice.h"

#include <utility>

RecordingDevice::RecordingDevice(int printableWidth, int printableHeight)
    : width_(printableWidth), height_(printableHeight)
{
    calls_.reserve(1024);
}

Result<> RecordingDevice::StartDoc(const QString &documentName)
{
    calls_.push_back({Op::StartDoc, 0, 0, documentName, {}, {}, {}, {}});
    // Checked after logging, so a refused job still leaves its StartDoc entry.
    if (refusal_)
        return *refusal_;
    return {};
}

void RecordingDevice::StartPage()
{
    calls_.push_back({Op::StartPage, 0, 0, {}, {}, {}, {}, {}});
}

void RecordingDevice::EndPage()
{
    calls_.push_back({Op::EndPage, 0, 0, {}, {}, {}, {}, {}});
}

Result<> RecordingDevice::EndDoc()
{
    calls_.push_back({Op::EndDoc, 0, 0, {}, {}, {}, {}, {}});
    return {};
}

FontChoice RecordingDevice::SelectFont(const FontChoice &font)
{
    calls_.push_back({Op::SelectFont, 0, 0, {}, font, {}, {}, {}});
    // Hands back the previous font, so a caller can restore it; restoring logs another SelectFont.
    return std::exchange(font_, font);
}

PenChoice RecordingDevice::SelectPen(const PenChoice &pen)
{
    calls_.push_back({Op::SelectPen, 0, 0, {}, {}, pen, {}, {}});
    return std::exchange(pen_, pen);
}

void RecordingDevice::TextOut(int x, int y, const SheetText &text)
{
    calls_.push_back({Op::TextOut, x, y, text.Text(), font_, {}, text.Spans(), {}});
}

void RecordingDevice::BeginPart(const TextPart &part)
{
    calls_.push_back({Op::BeginPart, 0, 0, {}, {}, {}, {}, part});
}

void RecordingDevice::EndPart()
{
    calls_.push_back({Op::EndPart, 0, 0, {}, {}, {}, {}, {}});
}

int RecordingDevice::MeasureText(const QString &text)
{
    // The halving is integer division: cell height 25 gives 12 a character, so three measured
    // characters are 36 wide.
    return static_cast<int>(MeasuredText(text).size()) * (font_.cellHeight / 2);
}

void RecordingDevice::MoveTo(int x, int y)
{
    calls_.push_back({Op::MoveTo, x, y, {}, {}, {}, {}, {}});
}

void RecordingDevice::LineTo(int x, int y)
{
    calls_.push_back({Op::LineTo, x, y, {}, {}, pen_, {}, {}});
}

void RecordingDevice::SetViewportOrigin(int x, int y)
{
    calls_.push_back({Op::SetViewportOrigin, x, y, {}, {}, {}, {}, {}});
}

std::vector<RecordingDevice::Text> RecordingDevice::Texts() const
{
    std::vector<Text> result;
    // Page -1 marks text logged before any StartPage; the first page is 0. A new page keeps the
    // origin.
    int page = -1, ox = 0, oy = 0;
    for (const Call &c : calls_) {
        if (c.op == Op::StartPage)
            ++page;
        else if (c.op == Op::SetViewportOrigin)
            ox = c.x, oy = c.y;
        else if (c.op == Op::TextOut)
            result.push_back({page, c.x + ox, c.y + oy, c.text, c.font, c.spans});
    }
    return result;
}

std::vector<RecordingDevice::Line> RecordingDevice::Lines() const
{
    std::vector<Line> result;
    int page = -1, ox = 0, oy = 0, cx = 0, cy = 0;
    for (const Call &c : calls_) {
        if (c.op == Op::StartPage) {
            ++page;
        } else if (c.op == Op::SetViewportOrigin) {
            ox = c.x, oy = c.y;
        } else if (c.op == Op::MoveTo) {
            // The origin is added now, so changing it before LineTo leaves the start in place:
            // MoveTo(5, 5) under origin (10, 0) stays (15, 5).
            cx = c.x + ox, cy = c.y + oy;
        } else if (c.op == Op::LineTo) {
            result.push_back({page, cx, cy, c.x + ox, c.y + oy, c.pen.width});
            // The end becomes the next start, letting consecutive LineTo calls form a polyline.
            cx = c.x + ox, cy = c.y + oy;
        }
    }
    return result;
}

int RecordingDevice::PageCount() const
{
    int pages = 0;
    for (const Call &c : calls_)
        pages += c.op == Op::StartPage;
    return pages;
}
