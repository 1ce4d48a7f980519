#include "pdf/FontSubset.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

template<class T, void (*Destroy)(T *)> struct Deleter {
    void operator()(T *p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, Deleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Deleter<hb_face_t, hb_face_destroy>>;
using Font = std::unique_ptr<hb_font_t, Deleter<hb_font_t, hb_font_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, Deleter<hb_subset_input_t, hb_subset_input_destroy>>;
using Plan = std::unique_ptr<hb_subset_plan_t, Deleter<hb_subset_plan_t, hb_subset_plan_destroy>>;

// The tables a TrueType face in a PDF may use. Layout tables, kerning and the
// character map are left behind: the page names every glyph by number.
constexpr const char *kTables[]
    = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "name", "OS/2", "post", "fpgm", "prep", "cvt ", "gasp"};

// The hinting programs and their values: a few kilobytes in every real face
// (Liberation Sans: 3.5 KB together). Beyond this they are left out, hinting
// and all, rather than copied whole into every document: a face is outside
// input, and a crafted one could otherwise put a hundred megabytes into
// every print job.
constexpr const char *kHintingTables[] = {"fpgm", "prep", "cvt "};
constexpr qint64 kMaxHintingBytes = 64 << 10;

bool IsHintingTable(const char *name)
{
    return std::any_of(std::begin(kHintingTables), std::end(kHintingTables),
                       [name](const char *hinting) { return qstrcmp(name, hinting) == 0; });
}

hb_tag_t Tag(const char *name)
{
    return HB_TAG(name[0], name[1], name[2], name[3]);
}

// The blob keeps the bytes alive rather than copying them: a face's file or
// its tables would otherwise be in memory twice.
Blob BlobOf(QByteArray bytes)
{
    auto *owned = new QByteArray(std::move(bytes));
    hb_blob_t *blob = hb_blob_create_or_fail(owned->constData(), unsigned(owned->size()), HB_MEMORY_MODE_READONLY,
                                             owned, [](void *data) { delete static_cast<QByteArray *>(data); });
    if (!blob) // HarfBuzz calls the destroy function on failure too
        throw std::bad_alloc();
    return Blob(blob);
}

using Tables = std::vector<std::pair<hb_tag_t, Blob>>;

// A signed 16-bit field of a table; 0 where the table is too short.
int S16At(hb_face_t *face, const char *table, unsigned offset)
{
    const Blob blob(hb_face_reference_table(face, Tag(table)));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    return offset + 2 <= length ? qFromBigEndian<qint16>(data + offset) : 0;
}

// The most bytes the subset's glyph data can take: the sum of the retained
// glyphs' lengths as the face's own index gives them. A face whose glyphs all
// point at one stretch of data would have it copied once per glyph.
quint64 GlyphDataBound(hb_face_t *face, const hb_map_t *newToOld)
{
    const Blob loca(hb_face_reference_table(face, Tag("loca")));
    unsigned length = 0;
    const char *data = hb_blob_get_data(loca.get(), &length);
    const bool longOffsets = S16At(face, "head", 50) != 0;
    const auto offset = [&](quint64 glyph) -> quint64 {
        if (longOffsets)
            return glyph * 4 + 4 <= length ? qFromBigEndian<quint32>(data + glyph * 4) : 0;
        return glyph * 2 + 2 <= length ? 2 * quint64(qFromBigEndian<quint16>(data + glyph * 2)) : 0;
    };
    quint64 total = 0;
    // The subset numbers its glyphs from 0 without gaps.
    const unsigned count = hb_map_get_population(newToOld);
    for (hb_codepoint_t glyph = 0; glyph < count; ++glyph) {
        const hb_codepoint_t old = hb_map_get(newToOld, glyph);
        if (old == HB_MAP_VALUE_INVALID)
            continue;
        const quint64 from = offset(old), to = offset(quint64(old) + 1);
        total += to > from ? to - from : 0;
    }
    return total;
}

QByteArray PostScriptName(hb_face_t *face, const QRawFont &raw)
{
    char name[128] = {};
    unsigned size = sizeof name;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    QByteArray found(name);
    if (found.isEmpty())
        found = raw.familyName().toLatin1();
    // A PDF name may hold only these without escapes.
    QByteArray clean;
    for (char c : std::as_const(found))
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            clean.append(c);
    return clean.isEmpty() ? QByteArrayLiteral("Face") : clean;
}

// The table `name` of the face, empty when it has none: read in place from
// the face's file when it is known, else copied out of Qt's face.
Blob TableOf(const QRawFont &raw, hb_face_t *file, const char *name)
{
    if (file)
        return Blob(hb_face_reference_table(file, Tag(name)));
    QByteArray table = raw.fontTable(name);
    return table.isEmpty() ? Blob(hb_blob_get_empty()) : BlobOf(std::move(table));
}

Result<FontSubset> Subset(const QRawFont &raw, const QByteArray &fileBytes, const std::vector<quint32> &glyphs)
{
    // A face cut short may have lost its names: it is still the face the
    // sheets asked for by that name.
    const QString family = raw.familyName().isEmpty() ? QStringLiteral("Arial") : raw.familyName();
    const auto refused = [&family](const QString &why) {
        return Failure{QStringLiteral("шрифт «%1» нельзя встроить в PDF: %2").arg(family, why), {}};
    };
    const Failure failed{QStringLiteral("шрифт «%1» не удалось встроить в PDF").arg(family), {}};
    const auto notTrueType = [&refused] { return refused(QStringLiteral("его буквы описаны не контурами TrueType")); };
    if (!raw.isValid())
        return notTrueType();

    // The face HarfBuzz subsets holds only the tables a PDF may use, read in
    // place from the face's file when it is known. (Subsetting the file
    // itself with the others dropped is not the same: HarfBuzz still reads
    // its character map, and the subset's OS/2 table comes out otherwise.)
    const Face file(fileBytes.isEmpty() ? nullptr : hb_face_create(BlobOf(fileBytes).get(), 0));
    Tables kept;
    quint64 faceSize = 0;
    int outlineTables = 0; // glyf and loca
    qint64 hintingBytes = 0;
    Tables hinting;
    for (const char *name : kTables) {
        Blob table = TableOf(raw, file.get(), name);
        const unsigned size = hb_blob_get_length(table.get());
        if (size == 0)
            continue;
        if (IsHintingTable(name)) {
            hintingBytes += size;
            if (hintingBytes <= kMaxHintingBytes)
                hinting.emplace_back(Tag(name), std::move(table));
            else
                hinting.clear();
            continue;
        }
        outlineTables += qstrcmp(name, "glyf") == 0 || qstrcmp(name, "loca") == 0;
        faceSize += size;
        kept.emplace_back(Tag(name), std::move(table));
    }
    if (outlineTables != 2)
        return notTrueType();
    const bool hinted = hintingBytes <= kMaxHintingBytes;
    for (auto &table : hinting) {
        faceSize += hb_blob_get_length(table.second.get());
        kept.push_back(std::move(table));
    }
    hinting.clear();
    // Served from `kept`, which outlives it: no copy of the tables is made.
    const Face face(hb_face_create_for_tables(
        [](hb_face_t *, hb_tag_t tag, void *tables) -> hb_blob_t * {
            for (const auto &[keptTag, blob] : *static_cast<const Tables *>(tables))
                if (keptTag == tag)
                    return hb_blob_reference(blob.get());
            return nullptr;
        },
        &kept, nullptr));
    if (face.get() == hb_face_get_empty())
        throw std::bad_alloc();
    const unsigned count = hb_face_get_glyph_count(face.get());
    if (count == 0)
        return refused(QStringLiteral("в нём нет ни одного знака"));

    const Input input(hb_subset_input_create_or_fail());
    if (!input)
        throw std::bad_alloc();
    hb_set_t *asked = hb_subset_input_glyph_set(input.get());
    hb_set_add(asked, 0);
    for (quint32 glyph : glyphs) {
        if (glyph >= count)
            return refused(QStringLiteral("в нём нет знака номер %1").arg(glyph));
        hb_set_add(asked, glyph);
    }
    if (!hb_set_allocation_successful(asked))
        throw std::bad_alloc();
    // The missing-glyph box draws as in the face (HarfBuzz would empty it).
    // Without the hinting programs, the glyphs' own instructions, which call
    // them, go too.
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_NOTDEF_OUTLINE | (hinted ? 0u : unsigned(HB_SUBSET_FLAGS_NO_HINTING)));
    // Only the names a PDF reader may show; everything else keeps HarfBuzz's defaults (hinting included).
    hb_set_t *names = hb_subset_input_set(input.get(), HB_SUBSET_SETS_NAME_ID);
    hb_set_clear(names);
    for (hb_codepoint_t id : {1u, 2u, 4u, 6u})
        hb_set_add(names, id);

    const Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan)
        return failed;
    const hb_map_t *oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    const hb_map_t *newToOld = hb_subset_plan_new_to_old_glyph_mapping(plan.get());
    if (GlyphDataBound(face.get(), newToOld) > faceSize)
        return refused(QStringLiteral("его знаки ссылаются друг на друга так, что подмножество вышло бы больше "
                                      "самого шрифта"));
    const Face cut(hb_subset_plan_execute_or_fail(plan.get()));
    if (!cut)
        return failed;
    const Blob program(hb_face_reference_blob(cut.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(program.get(), &length);
    if (length == 0)
        return failed;
    if (length > faceSize)
        return refused(QStringLiteral("его подмножество вышло бы больше самого шрифта"));

    FontSubset subset;
    subset.program = QByteArray(data, qsizetype(length));
    subset.glyphCount = int(hb_map_get_population(newToOld));
    subset.unitsPerEm = std::max(16, int(hb_face_get_upem(face.get())));
    subset.ascender = S16At(face.get(), "hhea", 4);
    subset.descender = S16At(face.get(), "hhea", 6);
    subset.box = QRectF(QPointF(S16At(face.get(), "head", 36), S16At(face.get(), "head", 38)),
                        QPointF(S16At(face.get(), "head", 40), S16At(face.get(), "head", 42)));
    subset.postScriptName = PostScriptName(face.get(), raw);

    const Font font(hb_font_create(face.get()));
    hb_font_set_scale(font.get(), subset.unitsPerEm, subset.unitsPerEm);
    hb_position_t capHeight = 0;
    if (!hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight) || capHeight <= 0) {
        // An older OS/2 table has no cap height: the top of the capital H is it.
        hb_glyph_extents_t extents{};
        const QList<quint32> h = raw.glyphIndexesForString(QStringLiteral("H"));
        if (!h.isEmpty() && hb_font_get_glyph_extents(font.get(), h.front(), &extents))
            capHeight = extents.y_bearing;
        if (capHeight <= 0)
            capHeight = subset.ascender;
    }
    subset.capHeight = capHeight;
    subset.subsetGlyphs.reserve(glyphs.size());
    subset.advances.reserve(glyphs.size());
    for (quint32 glyph : glyphs) {
        subset.subsetGlyphs.push_back(quint16(hb_map_get(oldToNew, glyph)));
        subset.advances.push_back(hb_font_get_glyph_h_advance(font.get(), glyph));
    }
    return subset;
}

} // namespace

Result<FontSubset> SubsetTrueType(const QRawFont &face, const std::vector<quint32> &glyphs, const QByteArray &file)
{
    try {
        return Subset(face, file, glyphs);
    } catch (const std::bad_alloc &) {
        return Failure{QStringLiteral("не хватило памяти, чтобы встроить шрифт «%1» в PDF").arg(face.familyName()), {}};
    }
}
