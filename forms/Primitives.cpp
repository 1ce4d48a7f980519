#include "forms/Primitives.h"

namespace {

FontChoice TextFont(const PageScale &scale, int size, int weight)
{
    return {scale.Y(size), weight};
}

// Selects a font for the length of one primitive and puts the previous one
// back, so a primitive never leaves its own selection in the device.
class FontSelection {
public:
    FontSelection(DrawDevice &dc, const FontChoice &font) : dc_(dc), previous_(dc.SelectFont(font)) { }
    ~FontSelection() { dc_.SelectFont(previous_); }
    FontSelection(const FontSelection &) = delete;
    FontSelection &operator=(const FontSelection &) = delete;

private:
    DrawDevice &dc_;
    FontChoice previous_;
};

void DrawEdge(DrawDevice &dc, int penWidth, int x1, int y1, int x2, int y2)
{
    const PenChoice previous = dc.SelectPen({penWidth});
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(previous);
}

} // namespace

void DrawLabel(DrawDevice &dc, const PageScale &scale, int x, int y, int size, int weight, const SheetText &text)
{
    FontSelection font(dc, TextFont(scale, size, weight));
    dc.TextOut(scale.X(x), scale.Y(y), text);
}

int DrawWrapped(DrawDevice &dc, const PageScale &scale, int x, int y, int width, int size, int weight,
                const SheetText &text)
{
    FontSelection font(dc, TextFont(scale, size, weight));
    // One value, or one sentence, however many lines it takes.
    const PartScope paragraph(dc, {.kind = TextPart::Kind::Paragraph});
    const QString &all = text.Text();
    // A line is the stretch of the text from its first word to its last, so
    // it is cut out of the text with the fields it shows; the first line
    // keeps the space it was joined with.
    qsizetype lineBegin = 0, lineEnd = 0;
    bool firstLine = true, lineHasWords = false;
    const auto lineText = [&] {
        if (!firstLine)
            return text.Slice(lineBegin, lineEnd);
        return lineHasWords ? SheetText(QStringLiteral(" ")) + text.Slice(0, lineEnd) : SheetText();
    };
    int lines = 0;
    if (!all.isEmpty()) {
        const float limit = static_cast<float>(width * static_cast<double>(scale.sx));
        // The candidate line is the line so far, a space and the next word. A
        // device measures a text as the sum of its parts split before a space,
        // so the candidate's width is added up from the line's own and the
        // word's, rather than the whole line being measured again for every
        // word.
        const int spaceWidth = dc.MeasureText(QStringLiteral(" "));
        qint64 lineWidth = 0; // a line of a long text may pass the range of int at a large scale
        qsizetype wordBegin = 0;
        while (wordBegin < all.size()) {
            qsizetype wordEnd = all.indexOf(u' ', wordBegin);
            if (wordEnd < 0)
                wordEnd = all.size();
            const int wordWidth = dc.MeasureText(all.sliced(wordBegin, wordEnd - wordBegin));
            if (lineWidth + spaceWidth + wordWidth > limit) {
                dc.TextOut(scale.X(x), scale.Y(WrappedLineY(y, lines)), lineText());
                ++lines;
                firstLine = false;
                lineBegin = wordBegin;
                lineWidth = wordWidth;
            } else {
                lineWidth += spaceWidth + wordWidth;
            }
            lineEnd = wordEnd;
            lineHasWords = true;
            wordBegin = wordEnd + 1;
        }
    }
    if (const SheetText last = lineText(); !last.IsEmpty()) {
        dc.TextOut(scale.X(x), scale.Y(WrappedLineY(y, lines)), last);
        ++lines;
    }
    return lines;
}

void DrawBoxEdges(DrawDevice &dc, const PageScale &scale, const Box &box)
{
    const Edges &e = box.edges;
    const int x0 = scale.X(box.x), x1 = scale.X(box.x + box.w);
    const int y0 = scale.Y(box.y), y1 = scale.Y(box.y + box.h);
    if (e.left > 0)
        DrawEdge(dc, PageScale::Truncate(e.left, scale.sx), x0, y0, x0, y1);
    if (e.right > 0)
        DrawEdge(dc, PageScale::Truncate(e.right, scale.sx), x1, y0, x1, y1);
    if (e.top > 0)
        DrawEdge(dc, PageScale::Truncate(e.top, scale.sy), x0, y0, x1, y0);
    if (e.bottom > 0)
        DrawEdge(dc, PageScale::Truncate(e.bottom, scale.sy), x0, y1, x1, y1);
}
