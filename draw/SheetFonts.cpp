#include "draw/SheetFonts.h"
#include "draw/ArialWidths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QThread>
#include <QtEndian>

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <numeric>
#include <optional>

namespace {

bool HasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

// A combining mark left alone once the record is composed (a stress mark over
// «и», which has no composed form): laid out glyph by glyph it would stand at
// the pen, beside its letter or over the next, so it is drawn as a character
// the face lacks.
bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The advance of every glyph in font units, from the face's horizontal
// metrics (hhea, hmtx); empty when the tables are missing or malformed.
std::vector<quint16> DesignAdvancesOf(const QRawFont &font)
{
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray hmtx = font.fontTable("hmtx");
    if (hhea.size() < 36)
        return {};
    const auto u16 = [](const QByteArray &table, qsizetype at) {
        return quint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
    };
    const qsizetype metrics = u16(hhea, 34); // numberOfHMetrics
    if (metrics == 0 || hmtx.size() < metrics * 4)
        return {};
    std::vector<quint16> advances(size_t(metrics), 0);
    for (qsizetype i = 0; i < metrics; ++i)
        advances[size_t(i)] = u16(hmtx, i * 4);
    return advances;
}

// FreeType's fixed-point arithmetic (FT_DivFix, FT_MulDiv) for the
// non-negative values it is used with here.
qint64 FreeTypeDivFix(qint64 a, qint64 b)
{
    return b > 0 ? qint64(((quint64(a) << 16) + quint64(b >> 1)) / quint64(b)) : 0x7FFFFFFF;
}

qint64 FreeTypeMulDiv(qint64 a, qint64 b, qint64 c)
{
    return c > 0 ? qint64((quint64(a) * quint64(b) + quint64(c >> 1)) / quint64(c)) : 0x7FFFFFFF;
}

} // namespace

int SheetFonts::DesignAdvance(const SizedFont &font, quint32 index)
{
    // The glyphs past the last full metric share its advance. FreeType keeps
    // the linear advance in 16.16 pixels at the size's scale; Qt takes it
    // as 26.6.
    const std::vector<quint16> &units = *font.designAdvances;
    const qint64 advance = units[std::min<size_t>(index, units.size() - 1)];
    const qint64 linear = FreeTypeMulDiv(advance, font.scale, 64);
    return static_cast<int>(std::lround(double(linear >> 10) / 64.0));
}

// The sheets ask for a font by the height of its character cell (ascent +
// descent), as printers have always been given it; Qt sizes a font by its em.
// The em is scaled so the cell comes out at the height asked for.
SheetFonts::SizedFont &SheetFonts::Font(const FontChoice &wanted)
{
    if (shares_)
        return OfThisThread().Font(wanted);
    const quint64 key
        = (static_cast<quint64>(static_cast<quint32>(wanted.cellHeight)) << 32) | static_cast<quint32>(wanted.weight);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;

    // One face per weight is looked up through the font database; every size
    // is then a resized copy of it, which is far cheaper than a new lookup.
    auto face = faces_.find(wanted.weight);
    if (face == faces_.end()) {
        const bool fromQt = source_ == FaceSource::QtDatabase && CheckSheetFace();
        Face loaded{fromQt ? QtDatabaseFace(wanted.weight) : LoadedFace(wanted.weight), 1.0, 0.8};
        const double cell = loaded.font.ascent() + loaded.font.descent();
        if (cell > 0) {
            loaded.cellPerPixel = cell / kProbeSize;
            loaded.ascentShare = loaded.font.ascent() / cell;
        }
        // Asking FreeType for an advance loads the whole glyph, once per
        // character and size: most of what a first export spends on its
        // letters. The face read into memory is laid out from its own table.
        if (!fromQt && loaded.font.isValid() && loaded.font.unitsPerEm() > 0)
            if (std::vector<quint16> advances = DesignAdvancesOf(loaded.font); !advances.empty())
                loaded.designAdvances = std::make_shared<const std::vector<quint16>>(std::move(advances));
        face = faces_.insert(wanted.weight, loaded);
    }
    const int cell = std::max(1, wanted.cellHeight);
    SizedFont sized{face->font, cell * face->ascentShare, {}, {}};
    const double pixels = std::max(1.0, std::round(cell / face->cellPerPixel));
    sized.font.setPixelSize(pixels);
    if (face->designAdvances && pixels < double(1 << 20)) {
        sized.designAdvances = face->designAdvances;
        sized.scale = FreeTypeDivFix(qint64(pixels) << 6, qint64(std::lround(face->font.unitsPerEm())));
    }
    return fonts_.emplace(key, std::move(sized)).first->second;
}

const SheetFonts::Glyph &SheetFonts::GlyphOf(SizedFont &font, char16_t c)
{
    // ASCII and the Russian alphabet (U+0400 to U+045F) by index; every
    // size keeps its own, so the table is kept to the letters of the forms.
    constexpr char16_t asciiEnd = 0x80, cyrillic = 0x400, cyrillicEnd = 0x460;
    Glyph *glyph = nullptr;
    if (c < asciiEnd || (c >= cyrillic && c < cyrillicEnd)) {
        if (font.common.empty())
            font.common.resize(asciiEnd + cyrillicEnd - cyrillic);
        glyph = &font.common[c < asciiEnd ? c : asciiEnd + (c - cyrillic)];
    } else {
        glyph = &font.others[c];
    }
    if (!glyph->known) {
        const QChar character(c);
        quint32 index = 0;
        int count = 1;
        QPointF design;
        if (!IsMark(c) && font.font.glyphIndexesForChars(&character, 1, &index, &count) && count == 1 && index != 0
            && (font.designAdvances
                || font.font.advancesForGlyphIndexes(&index, &design, 1, QRawFont::UseDesignMetrics))) {
            glyph->index = index;
            glyph->advance
                = font.designAdvances ? DesignAdvance(font, index) : static_cast<int>(std::lround(design.x()));
        } else if (c != kStandIn) {
            *glyph = GlyphOf(font, kStandIn);
        }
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
        const QList<uint> characters = text.toUcs4();
        const bool oneEach = characters.size() == glyphs->size();
        advances->resize(design.size());
        for (qsizetype i = 0; i < design.size(); ++i) {
            if ((*glyphs)[i] == 0 || (oneEach && IsMark(characters[i]))) {
                const Glyph &standIn = GlyphOf(font, kStandIn);
                (*glyphs)[i] = standIn.index;
                (*advances)[i] = standIn.advance;
            } else {
                (*advances)[i] = static_cast<int>(std::lround(design[i].x()));
            }
        }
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

// No real face comes near this; a larger file is no face for the sheets.
constexpr qint64 kMaxFaceFileBytes = 64 << 20;

// The face fontconfig picks for the sheets' "Arial" at one weight, its file
// read whole into memory: the sheets are measured and drawn from this copy,
// so a file that is cut short or replaced while a job is drawn changes
// nothing (a mapped file cut short kills the process with SIGBUS).
struct SheetFace {
    QString file;   // empty when fontconfig knows no face at all
    QString family; // as fontconfig names it
    QString style;
    bool bold = false;  // fontconfig weighs it demibold or heavier
    QByteArray data;    // the file's bytes (a collection's face at fontconfig's index, made a file of its own);
                        // empty when they could not be read
    QString unreadable; // why not
    QString cutShort;   // how the file ends before its tables do; empty when it does not
};

using HbBlob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>;
using HbFace = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;
using HbFont = std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)>;

// The bytes as HarfBuzz reads them, in place: `bytes` must outlive it.
HbBlob BlobOver(const QByteArray &bytes)
{
    return HbBlob(hb_blob_create(bytes.constData(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr),
                  hb_blob_destroy);
}

// Face `index` of a font collection (.ttc) as a face file of its own; empty
// when the collection has no such face or it holds no table.
QByteArray FaceOfCollection(const QByteArray &collection, unsigned index)
{
    const HbBlob blob = BlobOver(collection);
    if (index >= hb_face_count(blob.get()))
        return {};
    const HbFace face(hb_face_create(blob.get(), index), hb_face_destroy);
    const HbFace builder(hb_face_builder_create(), hb_face_destroy);
    hb_tag_t tags[32];
    unsigned added = 0;
    for (unsigned start = 0;; start += std::size(tags)) {
        unsigned count = std::size(tags);
        hb_face_get_table_tags(face.get(), start, &count, tags);
        for (unsigned i = 0; i < count; ++i) {
            const HbBlob table(hb_face_reference_table(face.get(), tags[i]), hb_blob_destroy);
            added += hb_face_builder_add_table(builder.get(), tags[i], table.get()) ? 1 : 0;
        }
        if (count < std::size(tags))
            break;
    }
    if (added == 0)
        return {};
    const HbBlob file(hb_face_reference_blob(builder.get()), hb_blob_destroy);
    unsigned length = 0;
    const char *data = hb_blob_get_data(file.get(), &length);
    return QByteArray(data, qsizetype(length));
}

// How the file ends before the tables that the directory of its face
// `index` lists (a face file cut short, as an update of the fonts package
// leaves it for a moment); empty when every table lies inside the file.
QString CutShort(const QByteArray &file, unsigned index)
{
    const auto at32 = [&file](qsizetype at) { return qFromBigEndian<quint32>(file.constData() + at); };
    qsizetype directory = 0;
    if (file.startsWith("ttcf")) {
        if (file.size() < 16 + 4 * qsizetype(index))
            return QStringLiteral("он обрезан посреди перечня шрифтов собрания");
        directory = at32(12 + 4 * qsizetype(index));
    }
    if (directory + 12 > file.size())
        return QStringLiteral("он обрезан до перечня таблиц шрифта");
    const int tables = qFromBigEndian<quint16>(file.constData() + directory + 4);
    if (directory + 12 + 16 * tables > file.size())
        return QStringLiteral("он обрезан посреди перечня таблиц шрифта");
    quint64 end = 0;
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = directory + 12 + 16 * i;
        end = std::max(end, quint64(at32(entry + 8)) + at32(entry + 12));
    }
    if (end > quint64(file.size()))
        return QStringLiteral("он обрезан: его таблицы доходят до байта %1, а файл кончается на байте %2")
            .arg(end)
            .arg(file.size());
    return {};
}

QString PatternString(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// Asked of fontconfig itself, before Qt is asked for anything: with no face
// at all, Qt hands back a face that claims to be valid and crashes when asked
// its name.
SheetFace MatchFace(int weight)
{
    SheetFace face;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    if (!pattern)
        return face;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>("Arial"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return face;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                        FcPatternDestroy);
    if (!match)
        return face;
    face.file = PatternString(match.get(), FC_FILE);
    if (face.file.isEmpty())
        return face;
    face.family = PatternString(match.get(), FC_FAMILY);
    face.style = PatternString(match.get(), FC_STYLE);
    int matchedWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &matchedWeight);
    face.bold = matchedWeight >= FC_WEIGHT_DEMIBOLD;

    QFile file(face.file);
    if (!QFileInfo(face.file).isFile())
        face.unreadable = QStringLiteral("это не файл");
    else if (!file.open(QIODevice::ReadOnly))
        face.unreadable = QStringLiteral("не открывается: %1").arg(file.errorString());
    else if (file.size() > kMaxFaceFileBytes)
        face.unreadable = QStringLiteral("он больше %1 МБ").arg(kMaxFaceFileBytes >> 20);
    else {
        try {
            face.data = file.read(file.size());
        } catch (const std::bad_alloc &) {
            face.unreadable = QStringLiteral("не хватило памяти, чтобы прочитать его");
        }
        if (face.unreadable.isEmpty() && face.data.isEmpty())
            face.unreadable = file.error() == QFileDevice::NoError
                ? QStringLiteral("он пуст")
                : QStringLiteral("не читается: %1").arg(file.errorString());
    }
    int index = 0;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    if (face.unreadable.isEmpty())
        face.cutShort = CutShort(face.data, unsigned(index) & 0xffff);
    if (face.unreadable.isEmpty() && face.data.startsWith("ttcf")) {
        // A collection: Qt and the PDF writer read a face file's first face,
        // so the one fontconfig picked is taken out as a file of its own.
        face.data = FaceOfCollection(face.data, unsigned(index) & 0xffff);
        if (face.data.isEmpty())
            face.unreadable = QStringLiteral("в этом собрании шрифтов нет шрифта номер %1 или он повреждён").arg(index);
    }
    if (!face.unreadable.isEmpty())
        face.data.clear();
    return face;
}

struct SheetFaces {
    SheetFace regular;
    SheetFace bold;
};

// The fonts a process starts with stay as they are: each face is found and
// read once.
const SheetFaces &Faces()
{
    static const SheetFaces faces{MatchFace(400), MatchFace(700)};
    return faces;
}

const SheetFace &FaceOfWeight(int weight)
{
    return weight >= 600 ? Faces().bold : Faces().regular;
}

QString Named(const SheetFace &face)
{
    return QStringLiteral("«%1 %2»").arg(face.family, face.style).replace(QStringLiteral(" »"), QStringLiteral("»"));
}

// The character as the clerk calls it.
QString CharacterName(char16_t c)
{
    const QChar character(c);
    if (c == u' ')
        return QStringLiteral("пробел");
    if (c == u'\u00A0')
        return QStringLiteral("неразрывный пробел");
    if (c == u'\u00AD')
        return QStringLiteral("мягкий перенос");
    const QString kind = character.isLetter() ? QStringLiteral("буква")
        : character.isDigit()                 ? QStringLiteral("цифра")
                                              : QStringLiteral("знак");
    return QStringLiteral("%1 «%2»").arg(kind, character);
}

// A space or a soft hyphen may draw nothing; every other character must.
bool MayBeBlank(char16_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Other_Format;
}

void CountPiece(void *pieces)
{
    ++*static_cast<unsigned *>(pieces);
}

// Counts the pieces of a glyph's outline as HarfBuzz draws it.
hb_draw_funcs_t *CountingDraw()
{
    static hb_draw_funcs_t *const funcs = [] {
        hb_draw_funcs_t *made = hb_draw_funcs_create();
        hb_draw_funcs_set_line_to_func(
            made, [](hb_draw_funcs_t *, void *pieces, hb_draw_state_t *, float, float, void *) { CountPiece(pieces); },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            made,
            [](hb_draw_funcs_t *, void *pieces, hb_draw_state_t *, float, float, float, float, void *) {
                CountPiece(pieces);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            made,
            [](hb_draw_funcs_t *, void *pieces, hb_draw_state_t *, float, float, float, float, float, float, void *) {
                CountPiece(pieces);
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

// Whether the glyph draws anything: its contours, or those of the glyphs it is
// composed of, read from the face's outline table (glyf or CFF) by HarfBuzz.
// A face whose glyph data is zeroed or cut short has glyphs that draw nothing.
bool HasOutline(hb_font_t *font, quint32 glyph)
{
    unsigned pieces = 0;
#if HB_VERSION_ATLEAST(7, 0, 0)
    hb_font_draw_glyph(font, glyph, CountingDraw(), &pieces);
#else
    hb_font_get_glyph_shape(font, glyph, CountingDraw(), &pieces);
#endif
    return pieces > 0;
}

// Liberation Sans 1.x (Debian 12's fonts-liberation) draws the middle dot
// narrower than Arial (569 units where Arial and Liberation Sans 2 have 682);
// a record rarely holds one, and a row with one moves by a twentieth of an em.
constexpr ArialAdvance kLiberation1MiddleDot{0x00B7, 569, 569};

// What makes the face draw other than it was measured, for the first
// character of kArialAdvances that fails, said as the clerk reads it; empty
// when every character of the sheets is drawn upright, with an outline and
// at Arial's width. `face` is the file `raw` was made from.
QString DrawsOtherThanMeasured(const SheetFace &face, const QRawFont &raw, bool bold)
{
    const QString which = bold ? QStringLiteral("полужирный") : QStringLiteral("обычный");
    const QString named = QStringLiteral("%1 шрифт %2 из файла «%3»").arg(which, Named(face), face.file);
    const HbBlob blob = BlobOver(face.data);
    const HbFace hbFace(hb_face_create(blob.get(), 0), hb_face_destroy);
    const HbFont font(hb_font_create(hbFace.get()), hb_font_destroy);

    // Slanted letters, the italic's own or a regular's leaned by its angle,
    // would run the texts into the frames they are measured for.
    const float angle = hb_style_get_value(font.get(), HB_STYLE_TAG_SLANT_ANGLE);
    if (hb_style_get_value(font.get(), HB_STYLE_TAG_ITALIC) != 0 || angle != 0)
        return QStringLiteral("%1 наклонный (курсив, наклон %2°), а бланки печатаются прямым шрифтом")
            .arg(named)
            .arg(double(angle));

    constexpr qsizetype count = std::size(kArialAdvances);
    QChar characters[count];
    for (qsizetype i = 0; i < count; ++i)
        characters[i] = QChar(kArialAdvances[i].character);
    quint32 glyphs[count] = {};
    int found = int(count);
    QPointF advances[count];
    if (!raw.glyphIndexesForChars(characters, int(count), glyphs, &found) || found != int(count)
        || !raw.advancesForGlyphIndexes(glyphs, advances, int(count), QRawFont::UseDesignMetrics))
        return QStringLiteral("%1 повреждён: его буквы не читаются").arg(named);
    const unsigned glyphCount = hb_face_get_glyph_count(hbFace.get());
    for (qsizetype i = 0; i < count; ++i) {
        const ArialAdvance &arial = kArialAdvances[i];
        const QString character = CharacterName(arial.character);
        if (glyphs[i] == 0 || glyphs[i] >= glyphCount)
            return QStringLiteral("%1 не может нарисовать всего, что печатают бланки: %2 в нём отсутствует")
                .arg(named, character);
        // The sheets lay text out in thousandths of the em and less; a
        // thousandth either way is rounding.
        const double perThousand = advances[i].x() * 1000 / SheetFonts::kProbeSize;
        const auto differs = [perThousand, bold](const ArialAdvance &wanted) {
            return std::abs(perThousand - (bold ? wanted.bold : wanted.regular) * 1000.0 / kArialUnitsPerEm) > 1;
        };
        const int wanted = int(std::lround((bold ? arial.bold : arial.regular) * 1000.0 / kArialUnitsPerEm));
        if (differs(arial) && (arial.character != kLiberation1MiddleDot.character || differs(kLiberation1MiddleDot)))
            return QStringLiteral("%1 назван как Arial, но ширина букв у него другая: %2 в нём шириной %3 тысячных "
                                  "кегля, а в Arial %4")
                .arg(named, character)
                .arg(std::lround(perThousand))
                .arg(wanted);
        if (!MayBeBlank(arial.character) && !HasOutline(font.get(), glyphs[i]))
            return QStringLiteral("%1 повреждён или обрезан: %2 в нём без очертаний, на бумаге вышло бы пустое место")
                .arg(named, character);
    }
    return {};
}

// What is wrong with the face found for one weight; empty when nothing is.
QString FaceProblem(const SheetFace &face, bool bold)
{
    const QString which = bold ? QStringLiteral("полужирного") : QStringLiteral("обычного");
    const QString wanted = bold ? QStringLiteral("полужирного шрифта Arial или равного ему по ширине букв "
                                                 "Liberation Sans Bold")
                                : QStringLiteral("шрифта Arial или равного ему по ширине букв Liberation Sans");
    if (face.file.isEmpty())
        return QStringLiteral("нет %1").arg(wanted);
    if (!face.unreadable.isEmpty())
        return QStringLiteral("файл %1 шрифта «%2» не годится: %3").arg(which, face.file, face.unreadable);
    if (face.bold != bold)
        return QStringLiteral("нет %1 (нашёлся только %2 %3)")
            .arg(wanted, bold ? QStringLiteral("обычный") : QStringLiteral("полужирный"), Named(face));
    if (!IsArialWidthsFamily(face.family))
        return QStringLiteral("нет %1 (вместо него нашёлся %2)").arg(wanted, Named(face));
    const QRawFont raw = SheetFonts::LoadedFace(bold ? 700 : 400);
    if (!raw.isValid())
        return QStringLiteral("файл %1 шрифта «%2» повреждён%3")
            .arg(which, face.file, face.cutShort.isEmpty() ? QString() : QStringLiteral(": ") + face.cutShort);
    // The character that will not come out says more than where the file ends.
    if (QString problem = DrawsOtherThanMeasured(face, raw, bold); !problem.isEmpty())
        return problem;
    // Whatever the sheets draw may still be whole; the rest of the face
    // (its names, its other tables) is not, and the PDF writer embeds it.
    if (!face.cutShort.isEmpty())
        return QStringLiteral("файл %1 шрифта «%2» не годится: %3").arg(which, face.file, face.cutShort);
    return {};
}

Result<> FindSheetFace()
{
    const SheetFaces &faces = Faces();
    const QString package = LiberationPackage();
    if (faces.regular.file.isEmpty() && faces.bold.file.isEmpty())
        return Failure{QStringLiteral("не найден ни один шрифт, нужен шрифт Arial или равный ему по ширине букв "
                                      "Liberation Sans из пакета %1")
                           .arg(package),
                       {}};
    QStringList problems;
    for (const bool bold : {false, true})
        if (const QString problem = FaceProblem(bold ? faces.bold : faces.regular, bold); !problem.isEmpty())
            problems << problem;
    if (problems.isEmpty())
        return {};
    return Failure{problems.join(QStringLiteral("; ")) + QStringLiteral(", установите пакет ") + package, {}};
}

QString ReleaseField(QStringView osRelease, QStringView name)
{
    for (const QStringView line : osRelease.tokenize(u'\n')) {
        if (!line.startsWith(name) || !line.sliced(name.size()).startsWith(u'='))
            continue;
        QString value = line.sliced(name.size() + 1).trimmed().toString();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString ReadSmallFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // The release file is a few lines.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64 << 10)) : QString();
}

} // namespace

QString LiberationPackageFor(const QString &osRelease)
{
    const QString liberation = QStringLiteral("fonts-liberation");
    const QString liberation2 = QStringLiteral("fonts-liberation2");
    // From Debian 13 on, fonts-liberation holds Liberation 2 and
    // fonts-liberation2 is an empty package that only brings it in; the
    // release says which (dpkg's own records are no interface to read).
    if (ReleaseField(osRelease, u"ID") == u"debian") {
        const QString version = ReleaseField(osRelease, u"VERSION_ID");
        // Testing and unstable name no version: both are past Debian 13.
        return version.isEmpty() || version.section(u'.', 0, 0).toInt() >= 13 ? liberation : liberation2;
    }
    // Elsewhere the name that installs Liberation 2 on both: the empty
    // package brings in the other.
    return liberation2;
}

QString LiberationPackage()
{
    static const QString package = LiberationPackageFor(ReadSmallFile("/etc/os-release"));
    return package;
}

QRawFont SheetFonts::QtDatabaseFace(int weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setPixelSize(kProbeSize);
    return QRawFont::fromFont(font);
}

namespace {

// Each thread's copy of the loaded faces. Making a face from memory has Qt ask
// fontconfig how to render it, which costs more than drawing a record, and
// the face check, the paper check and every record of a batch would each pay
// it again; a QRawFont belongs to the thread that made it, so each thread
// keeps its own.
struct ThreadFaces {
    // Empty until asked for; invalid when there is no face to make.
    std::optional<QRawFont> regular;
    std::optional<QRawFont> bold;
    std::unique_ptr<SheetFonts> sizes; // sized from them, shared by the thread's SheetFonts
};

void ReleaseMainThreadFaces();

// The faces must go while Qt's FreeType data still exists: that goes with
// the application object, and a face released after it frees its FreeType
// face a second time. The main thread's are released by the application's
// own clean-up; a thread that ends after the application (only at the
// process's exit) leaves its faces to the exit.
struct ThreadFacesHolder {
    ThreadFaces *faces = nullptr;
    ~ThreadFacesHolder()
    {
        if (QCoreApplication::instance())
            delete faces;
    }
};

thread_local ThreadFacesHolder threadFaces;

ThreadFaces &FacesOfThisThread()
{
    if (!threadFaces.faces) {
        threadFaces.faces = new ThreadFaces;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(ReleaseMainThreadFaces);
    }
    return *threadFaces.faces;
}

void ReleaseMainThreadFaces()
{
    delete threadFaces.faces;
    threadFaces.faces = nullptr;
}

} // namespace

QByteArray SheetFonts::LoadedFaceFile(int weight)
{
    return FaceOfWeight(weight).data;
}

SheetFonts &SheetFonts::OfThisThread()
{
    ThreadFaces &faces = FacesOfThisThread();
    if (!faces.sizes)
        faces.sizes.reset(new SheetFonts(ThreadOwn{}));
    return *faces.sizes;
}

QRawFont SheetFonts::LoadedFace(int weight)
{
    const bool bold = weight >= 600;
    ThreadFaces &faces = FacesOfThisThread();
    std::optional<QRawFont> &font = bold ? faces.bold : faces.regular;
    if (!font) {
        const SheetFace &face = FaceOfWeight(weight);
        font = face.data.isEmpty() ? QRawFont() : QRawFont(face.data, kProbeSize, QFont::PreferNoHinting);
    }
    return *font;
}

Result<> CheckSheetFace()
{
    // The font database a process starts with stays as it is, so the answer
    // does not change; the export, printing and the check all ask first.
    static const Result<> answer = FindSheetFace();
    return answer;
}
