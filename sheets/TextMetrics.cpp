#include "TextMetrics.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace {

QFont ArialFont(int weight, int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

} // namespace

// The sheets ask for a font by the height of its character cell (ascent +
// descent), as printers have always been given it; Qt sizes a font by its em.
// The em is scaled so the cell comes out at the height asked for.
const SheetFonts::SizedFont &SheetFonts::Font(const FontSpec &spec)
{
    const quint64 key
        = (static_cast<quint64>(static_cast<quint32>(spec.cellHeight)) << 32) | static_cast<quint32>(spec.weight);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return *it;

    // One face per weight is looked up through the font database; every size
    // is then a resized copy of it, which is far cheaper than a new lookup.
    auto face = faces_.find(spec.weight);
    if (face == faces_.end()) {
        constexpr int probeSize = 1000;
        Face loaded{QRawFont::fromFont(ArialFont(spec.weight, probeSize)), 1.0, 0.8};
        const double cell = loaded.font.ascent() + loaded.font.descent();
        if (cell > 0) {
            loaded.cellPerPixel = cell / probeSize;
            loaded.ascentShare = loaded.font.ascent() / cell;
        }
        face = faces_.insert(spec.weight, loaded);
    }
    const int cell = std::max(1, spec.cellHeight);
    SizedFont sized{face->font, cell * face->ascentShare};
    sized.font.setPixelSize(std::max(1.0, std::round(cell / face->cellPerPixel)));
    return *fonts_.insert(key, sized);
}

void SheetFonts::Layout(const SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances)
{
    // Laid out glyph by glyph, unkerned and unshaped, as printer text always
    // was; it is also far cheaper than shaping every label.
    *glyphs = font.font.glyphIndexesForString(text);
    const QList<QPointF> design = font.font.advancesForGlyphIndexes(*glyphs, QRawFont::UseDesignMetrics);
    advances->resize(design.size());
    for (qsizetype i = 0; i < design.size(); ++i)
        (*advances)[i] = static_cast<int>(std::lround(design[i].x()));
}

int SheetFonts::Width(const FontSpec &spec, const QString &text)
{
    QList<quint32> glyphs;
    QList<int> advances;
    Layout(Font(spec), text, &glyphs, &advances);
    int width = 0;
    for (int advance : advances)
        width += advance;
    return width;
}
