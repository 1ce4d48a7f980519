#pragma once

#include "record/Failure.h"

#include <QByteArray>
#include <QRawFont>
#include <QRectF>

#include <vector>

// A TrueType face cut down to the glyphs a document draws, for embedding in a
// PDF, by HarfBuzz's subsetter: the face is outside input (any file named
// "Arial" in the user's fonts), and HarfBuzz is fuzzed day and night and is
// loaded with Qt Gui anyway. The subset keeps the hinting programs its glyphs
// call, so renderers that run them draw it as they draw the whole face.
struct FontSubset {
    QByteArray program; // a complete TrueType file
    int unitsPerEm = 1000;
    int ascender = 0;  // font units, above the baseline
    int descender = 0; // font units, below the baseline (negative)
    int capHeight = 0; // font units
    QRectF box;        // the face's bounding box in font units, y up
    QByteArray postScriptName;
    // By position in the list asked for: the glyph's number in the subset and its advance in font units.
    std::vector<quint16> subsetGlyphs;
    std::vector<int> advances;
    int glyphCount = 0; // in the subset: the glyphs asked for and the parts they are built of
};

// Fails when the face is not outlined with TrueType glyphs, when its tables do
// not hold together, when the subset would be larger than the face itself (a
// crafted face can make a few glyphs copy the same data thousands of times),
// or when memory runs out. `file`, when given, is the file `face` was made
// from: its tables are then read in place instead of copied out of `face`.
Result<FontSubset> SubsetTrueType(const QRawFont &face, const std::vector<quint32> &glyphs,
                                  const QByteArray &file = {});
