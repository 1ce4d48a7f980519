/*
 * Draws labels, wrapped text and box edges on a DrawDevice, turning logical units into device
 * pixels through PageScale just before each call. Text and pens are drawn with whatever the device
 * has selected, so each primitive selects its own font or pen first and restores the previous one
 * afterwards. Wrapping relies on that order, since measureText uses the selected font.
 */
#include "Primitives.h"

namespace {

// The size is a height, so it scales with Y; the weight passes through unscaled.
FontSpec TextFont(const PageScale &scale, int size, int weight)
{
    return {scale.Y(size), weight};
}

// Selects a font or pen for the length of one primitive and puts the previous
// one back, so a primitive never leaves its own selection in the device.
class FontSelection {
public:
    FontSelection(DrawDevice &dc, const FontSpec &font) : dc_(dc), previous_(dc.selectFont(font)) {}
    ~FontSelection() { dc_.selectFont(previous_); }
    // A copy would put the previous font back a second time, possibly over a later selection.
    FontSelection(const FontSelection &) = delete;
    FontSelection &operator=(const FontSelection &) = delete;

private:
    DrawDevice &dc_;
    FontSpec previous_;
};

void DrawEdge(DrawDevice &dc, int penWidth, int x1, int y1, int x2, int y2)
{
    const PenSpec previous = dc.selectPen({penWidth});
    dc.moveTo(x1, y1);
    dc.lineTo(x2, y2);
    dc.selectPen(previous);
}

} // namespace

// Single ampersands take no width and a pair counts as one: "A&B" is measured as "AB", "A&&B" as
// "A&B".
QString MeasuredText(const QString &text)
{
    QString measured;
    measured.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                measured += u'&';
                ++i;
            }
            continue;
        }
        measured += text[i];
    }
    return measured;
}

void DrawLabel(DrawDevice &dc, const PageScale &scale, int x, int y, int size, int weight,
               const QString &text)
{
    FontSelection font(dc, TextFont(scale, size, weight));
    dc.textOut(scale.X(x), scale.Y(y), text);
}

int DrawWrapped(DrawDevice &dc, const PageScale &scale, int x, int y, int width, int size,
                int weight, const QString &text)
{
    FontSelection font(dc, TextFont(scale, size, weight));
    QString line;
    int lines = 0;
    if (!text.isEmpty()) {
        int lineY = y;
        // The limit is in device pixels, like measureText's result, and keeps its fraction.
        const float limit = static_cast<float>(width * static_cast<double>(scale.sx));
        QStringView rest(text);
        while (!rest.isEmpty()) {
            QStringView word;
            const qsizetype space = rest.indexOf(u' ');
            if (space < 0) {
                word = rest;
                rest = {};
            } else {
                word = rest.first(space);
                rest = rest.sliced(space + 1);
            }
            QString candidate = line;
            candidate += u' ';
            candidate += word;
            // A line exactly at the limit still fits. If the very first word is too wide, line is
            // still empty: an empty string goes out at y, is counted, and the word starts at y +
            // 20.
            if (dc.measureText(candidate) > limit) {
                dc.textOut(scale.X(x), scale.Y(lineY), line);
                lineY += kWrappedLineStep;
                ++lines;
                line = word.toString();
            } else {
                line = std::move(candidate);
            }
        }
    }
    if (!line.isEmpty()) {
        dc.textOut(scale.X(x), scale.Y(y + kWrappedLineStep * lines), line);
        ++lines;
    }
    return lines;
}

void DrawBoxEdges(DrawDevice &dc, const PageScale &scale, int left, int right, int top,
                  int bottom, int x, int y, int w, int h)
{
    // Far edges are scaled from x + w and y + h, not from a scaled width, so boxes sharing a
    // logical edge meet on the same pixel.
    const int x0 = scale.X(x), x1 = scale.X(x + w);
    const int y0 = scale.Y(y), y1 = scale.Y(y + h);
    if (left > 0)
        DrawEdge(dc, PageScale::Truncate(left, scale.sx), x0, y0, x0, y1);
    if (right > 0)
        DrawEdge(dc, PageScale::Truncate(right, scale.sx), x1, y0, x1, y1);
    if (top > 0)
        DrawEdge(dc, PageScale::Truncate(top, scale.sy), x0, y0, x1, y0);
    if (bottom > 0)
        DrawEdge(dc, PageScale::Truncate(bottom, scale.sy), x0, y1, x1, y1);
}
