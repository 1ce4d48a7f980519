#include "draw/SheetFonts.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace {

bool HasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

QFont SheetFonts::FaceFont(int weight, int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

// The sheets ask for a font by the height of its character cell (ascent +
// descent), as printers have always been given it; Qt sizes a font by its em.
// The em is scaled so the cell comes out at the height asked for.
SheetFonts::SizedFont &SheetFonts::Font(const FontChoice &wanted)
{
    const quint64 key
        = (static_cast<quint64>(static_cast<quint32>(wanted.cellHeight)) << 32) | static_cast<quint32>(wanted.weight);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return *it;

    // One face per weight is looked up through the font database; every size
    // is then a resized copy of it, which is far cheaper than a new lookup.
    auto face = faces_.find(wanted.weight);
    if (face == faces_.end()) {
        Face loaded{QRawFont::fromFont(FaceFont(wanted.weight, kProbeSize)), 1.0, 0.8};
        const double cell = loaded.font.ascent() + loaded.font.descent();
        if (cell > 0) {
            loaded.cellPerPixel = cell / kProbeSize;
            loaded.ascentShare = loaded.font.ascent() / cell;
        }
        face = faces_.insert(wanted.weight, loaded);
    }
    const int cell = std::max(1, wanted.cellHeight);
    SizedFont sized{face->font, cell * face->ascentShare, {}, {}};
    sized.font.setPixelSize(std::max(1.0, std::round(cell / face->cellPerPixel)));
    return *fonts_.insert(key, sized);
}

const SheetFonts::Glyph &SheetFonts::GlyphOf(SizedFont &font, char16_t c)
{
    constexpr char16_t commonEnd = 0x0500; // Latin and Cyrillic
    Glyph *glyph = nullptr;
    if (c < commonEnd) {
        if (font.common.empty())
            font.common.resize(commonEnd);
        glyph = &font.common[c];
    } else {
        glyph = &font.others[c];
    }
    if (!glyph->known) {
        const QList<quint32> indexes = font.font.glyphIndexesForString(QString(QChar(c)));
        glyph->index = indexes.value(0);
        const QList<QPointF> design = font.font.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
        glyph->advance = design.isEmpty() ? 0 : static_cast<int>(std::lround(design[0].x()));
        glyph->known = true;
    }
    return *glyph;
}

void SheetFonts::Layout(SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances)
{
    // Laid out glyph by glyph, unkerned and unshaped, as printer text always
    // was; it is also far cheaper than shaping every label.
    if (HasSurrogates(text)) {
        // A character beyond the first plane takes two code units: leave it to the font.
        *glyphs = font.font.glyphIndexesForString(text);
        const QList<QPointF> design = font.font.advancesForGlyphIndexes(*glyphs, QRawFont::UseDesignMetrics);
        advances->resize(design.size());
        for (qsizetype i = 0; i < design.size(); ++i)
            (*advances)[i] = static_cast<int>(std::lround(design[i].x()));
        return;
    }
    glyphs->resize(text.size());
    advances->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph &glyph = GlyphOf(font, text[i].unicode());
        (*glyphs)[i] = glyph.index;
        (*advances)[i] = glyph.advance;
    }
}

int SheetFonts::Width(const FontChoice &wanted, const QString &text)
{
    SizedFont &font = Font(wanted);
    if (HasSurrogates(text)) {
        QList<quint32> glyphs;
        QList<int> advances;
        Layout(font, text, &glyphs, &advances);
        return std::accumulate(advances.cbegin(), advances.cend(), 0);
    }
    int width = 0;
    for (QChar c : text)
        width += GlyphOf(font, c.unicode()).advance;
    return width;
}

int SheetFonts::CaptionWidth(const FontChoice &wanted, const QString &text)
{
    if (HasSurrogates(text))
        return Width(wanted, MeasuredText(text));
    // As MeasuredText() reads it, without making the copy: DrawWrapped
    // measures every word of every wrapped text.
    SizedFont &font = Font(wanted);
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                width += GlyphOf(font, u'&').advance;
                ++i;
            }
            continue;
        }
        width += GlyphOf(font, text[i].unicode()).advance;
    }
    return width;
}

namespace {

const QLatin1String kArialWidths[] = {QLatin1String("Arial"), QLatin1String("Liberation Sans"), QLatin1String("Arimo")};

bool IsArialWidthsFamily(const QString &family)
{
    return std::any_of(std::begin(kArialWidths), std::end(kArialWidths),
                       [&family](QLatin1String same) { return family.compare(same, Qt::CaseInsensitive) == 0; });
}

// The titles, the agency names and the warning are bold, laid out for Arial
// Bold's widths. A family without a bold face of its own is drawn thicker by
// the font engine with the regular widths, which moves words by up to 26 pt.
Result<> FindBoldFace()
{
    const QRawFont bold = QRawFont::fromFont(SheetFonts::FaceFont(700, SheetFonts::kProbeSize));
    // Arial Bold's advances, in thousandths of the em, of letters whose
    // regular advances differ.
    struct Advance {
        char16_t letter;
        int width;
    };
    static constexpr Advance kArialBold[] = {{u'b', 611}, {u'i', 278}, {u'm', 889}, {u'r', 389}, {u't', 333}};
    bool sameWidths = bold.isValid() && IsArialWidthsFamily(bold.familyName());
    for (const Advance &a : kArialBold) {
        if (!sameWidths)
            break;
        const QList<quint32> glyph = bold.glyphIndexesForString(QString(QChar(a.letter)));
        const QList<QPointF> advance = bold.advancesForGlyphIndexes(glyph, QRawFont::UseDesignMetrics);
        const double perThousand = advance.value(0).x() * 1000 / SheetFonts::kProbeSize;
        sameWidths = glyph.value(0) != 0 && std::abs(perThousand - a.width) <= 1;
    }
    if (sameWidths)
        return {};
    return Failure{QStringLiteral("нет полужирного шрифта Arial или равного ему по ширине букв Liberation Sans Bold, "
                                  "установите пакет fonts-liberation2"),
                   QStringLiteral("вместо него нашёлся «%1 %2»").arg(bold.familyName(), bold.styleName())};
}

Result<> FindSheetFace()
{
    // Looked up as the sheets look it up, so the face is found once for both.
    const QRawFont face = QRawFont::fromFont(SheetFonts::FaceFont(400, SheetFonts::kProbeSize));
    const QString family = face.familyName();
    const QString needed = QStringLiteral("нужен шрифт Arial или равный ему по ширине букв Liberation Sans "
                                          "из пакета fonts-liberation2");
    if (!face.isValid())
        return Failure{QStringLiteral("не найден ни один шрифт, %1").arg(needed), {}};
    // Faces with Arial's letter widths; any other moves the line breaks and
    // pushes text off the paper.
    if (!IsArialWidthsFamily(family))
        return Failure{QStringLiteral("нет шрифта Arial или равного ему по ширине букв Liberation Sans, "
                                      "установите пакет fonts-liberation2"),
                       QStringLiteral("вместо него нашёлся «%1»").arg(family)};
    // A display platform without fonts of its own names the face but cannot
    // draw it: every letter would come out as a black box.
    if (!face.supportsCharacter(u'Ж') || !face.supportsCharacter(u'я'))
        return Failure{QStringLiteral("шрифт «%1» не может нарисовать русские буквы, %2").arg(family, needed), {}};
    return FindBoldFace();
}

} // namespace

Result<> CheckSheetFace()
{
    // The font database a process starts with stays as it is, so the answer
    // does not change; the export, printing and the check all ask first.
    static const Result<> answer = FindSheetFace();
    return answer;
}
