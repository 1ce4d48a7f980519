#pragma once

#include "draw/DrawDevice.h"
#include "forms/PageScale.h"

#include <QString>
#include <algorithm>
#include <limits>

inline constexpr int kNormal = 400;
inline constexpr int kBold = 700;
// Lines of wrapped text stand this many logical units apart, whatever the size.
inline constexpr int kWrappedLineStep = 20;

// The logical y of the line `lines` steps below `top`. Counted in 64 bits and
// held within int: a list of millions of entries runs far past the foot of the
// page, where the exact value no longer matters but overflowing would.
inline int WrappedLineY(int top, long long lines)
{
    constexpr long long kLowest = std::numeric_limits<int>::min();
    constexpr long long kHighest = std::numeric_limits<int>::max();
    constexpr long long kFarEnough = 1LL << 32; // steps past either end of int, whatever the top
    const long long steps = std::clamp(lines, -kFarEnough, kFarEnough);
    return static_cast<int>(std::clamp(top + kWrappedLineStep * steps, kLowest, kHighest));
}

// The pen width of each edge of a box in logical units; 0 leaves the edge out.
struct Edges {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

inline constexpr Edges kAllEdges{1, 1, 1, 1};

// A rectangle of the layout and the edges it is ruled with.
struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    Edges edges;
};

// One line of text whose cell has its top-left corner at (x, y); no wrapping.
void DrawLabel(DrawDevice &dc, const PageScale &scale, int x, int y, int size, int weight, const SheetText &text);

// Text broken at spaces to fit `width`, line k at y + 20k, its lines one
// paragraph (or part of the cell it is drawn in). Returns the number of
// lines drawn. The first line keeps the separator it was joined with, so it
// starts with a space; a word too wide for any line stands alone on its own.
// Each line carries the fields of the characters it shows.
int DrawWrapped(DrawDevice &dc, const PageScale &scale, int x, int y, int width, int size, int weight,
                const SheetText &text);

// The edges of the box whose pen widths are above 0, drawn in the order left,
// right, top, bottom, each with its own pen. A box with only its bottom edge is
// how the sheets rule a line under a text.
void DrawBoxEdges(DrawDevice &dc, const PageScale &scale, const Box &box);

// A part of the sheet (a heading, a paragraph, a table, its rows and cells)
// around everything drawn while the scope lives.
class PartScope {
public:
    PartScope(DrawDevice &dc, const TextPart &part) : dc_(dc) { dc_.BeginPart(part); }
    ~PartScope() { dc_.EndPart(); }
    PartScope(const PartScope &) = delete;
    PartScope &operator=(const PartScope &) = delete;

private:
    DrawDevice &dc_;
};

// What a sheet draws with: the device and the page's scale, bound once, so a
// sheet's lines read as the form does. All positions are logical units.
class SheetPen {
public:
    SheetPen(DrawDevice &dc, const PageScale &scale) : dc_(dc), scale_(scale) { }

    void Label(int x, int y, int size, int weight, const SheetText &text) const
    {
        DrawLabel(dc_, scale_, x, y, size, weight, text);
    }
    int Wrapped(int x, int y, int width, int size, int weight, const SheetText &text) const
    {
        return DrawWrapped(dc_, scale_, x, y, width, size, weight, text);
    }
    // The sheet's title: one line, read as its heading.
    void Heading(int x, int y, int size, int weight, const SheetText &text) const
    {
        const PartScope heading(dc_, {.kind = TextPart::Kind::Heading});
        DrawLabel(dc_, scale_, x, y, size, weight, text);
    }
    // A table's cells: a label in a head cell spanning `columns` and `rows`,
    // a label in a row's cell, and a wrapped text in one (its lines, as Wrapped).
    void HeadLabel(int x, int y, int size, int weight, const SheetText &text, int columns = 1, int rows = 1) const
    {
        const PartScope cell = Part(TextPart::Kind::HeaderCell, columns, rows);
        DrawLabel(dc_, scale_, x, y, size, weight, text);
    }
    void CellLabel(int x, int y, int size, int weight, const SheetText &text) const
    {
        const PartScope cell = Part(TextPart::Kind::Cell);
        DrawLabel(dc_, scale_, x, y, size, weight, text);
    }
    int CellWrapped(int x, int y, int width, int size, int weight, const SheetText &text) const
    {
        const PartScope cell = Part(TextPart::Kind::Cell);
        return DrawWrapped(dc_, scale_, x, y, width, size, weight, text);
    }
    // A part of the sheet around what is drawn while the returned scope
    // lives; `columns` and `rows` are a cell's span.
    [[nodiscard]] PartScope Part(TextPart::Kind kind, int columns = 1, int rows = 1) const
    {
        return PartScope(dc_, {kind, columns, rows});
    }
    void Draw(const Box &box) const { DrawBoxEdges(dc_, scale_, box); }
    // A rule: the bottom edge of the box alone, one line at y + h.
    void Rule(int x, int y, int w, int h) const { Draw({x, y, w, h, {.bottom = 1}}); }

private:
    DrawDevice &dc_;
    PageScale scale_;
};
