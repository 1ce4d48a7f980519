#pragma once

#include "record/Failure.h"

#include <QByteArray>
#include <QRawFont>
#include <QRectF>

#include <vector>

// A TrueType face cut down to the glyphs a document draws, for embedding in a
// PDF. The glyphs are renumbered in the order given: the glyph at position i
// of the list becomes glyph i of the subset. Glyphs that others are built of
// are appended to the list, so the caller sees every glyph the subset holds.
// Hinting programs are left out: the sheets are drawn unhinted.
struct FontSubset {
    QByteArray program; // a complete TrueType file
    int unitsPerEm = 1000;
    int ascender = 0;  // font units, above the baseline
    int descender = 0; // font units, below the baseline (negative)
    QRectF box;        // the face's bounding box in font units, y up
    QByteArray postScriptName;
    std::vector<int> advances; // font units, by subset glyph
};

// Fails when the face is not outlined with TrueType glyphs or its tables do
// not hold together. `glyphs` should start with glyph 0, the missing-glyph box.
Result<FontSubset> SubsetTrueType(const QRawFont &face, std::vector<quint32> &glyphs);
