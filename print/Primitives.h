#pragma once

#include "DrawDevice.h"
#include "PageScale.h"

#include <QString>

inline constexpr int kNormal = 400;
inline constexpr int kBold = 700;
// Lines of wrapped text stand this many logical units apart, whatever the size.
inline constexpr int kWrappedLineStep = 20;

// One line of text whose cell has its top-left corner at (x, y); no wrapping.
void DrawLabel(DrawDevice &dc, const PageScale &scale, int x, int y, int size, int weight,
               const QString &text);

// Text broken at spaces to fit `width`, line k at y + 20k. Returns the number of
// lines drawn. The first line keeps the separator it was joined with, so it
// starts with a space; a word too wide for any line stands alone on its own.
int DrawWrapped(DrawDevice &dc, const PageScale &scale, int x, int y, int width, int size,
                int weight, const QString &text);

// Edges of the rectangle (x, y, w, h) whose pen widths are above 0, drawn in
// the order left, right, top, bottom, each with its own pen. A box with only
// its bottom edge is how the sheets rule a line under a text.
void DrawBoxEdges(DrawDevice &dc, const PageScale &scale, int left, int right, int top,
                  int bottom, int x, int y, int w, int h);
