#include "pdf/FontSubset.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// TrueType tables are big-endian throughout.
quint16 U16(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

qint16 S16(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<qint16>(data.constData() + at);
}

quint32 U32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

void PutU16(QByteArray &data, qsizetype at, quint16 value)
{
    qToBigEndian(value, data.data() + at);
}

void PutU32(QByteArray &data, qsizetype at, quint32 value)
{
    qToBigEndian(value, data.data() + at);
}

void AppendU16(QByteArray &data, quint16 value)
{
    data.resize(data.size() + 2);
    PutU16(data, data.size() - 2, value);
}

void AppendU32(QByteArray &data, quint32 value)
{
    data.resize(data.size() + 4);
    PutU32(data, data.size() - 4, value);
}

quint32 Checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? static_cast<quint8>(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Composite glyph flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

// Calls `component(offset)` with the offset of every component's glyph index
// inside a composite glyph's data; false if the data runs short.
template<class Visit> bool ForEachComponent(const QByteArray &glyph, Visit component)
{
    qsizetype at = 10; // past the glyph header
    for (;;) {
        if (at + 4 > glyph.size())
            return false;
        const quint16 flags = U16(glyph, at);
        component(at + 2);
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        if (!(flags & kMoreComponents))
            return at <= glyph.size();
    }
}

QByteArray PostScriptName(const QByteArray &name, const QRawFont &face)
{
    QByteArray found;
    if (name.size() >= 6) {
        const quint16 count = U16(name, 2);
        const qsizetype strings = U16(name, 4);
        for (quint16 i = 0; i < count && found.isEmpty(); ++i) {
            const qsizetype record = 6 + qsizetype(i) * 12;
            if (record + 12 > name.size())
                break;
            const quint16 platform = U16(name, record);
            const quint16 id = U16(name, record + 6);
            const qsizetype length = U16(name, record + 8);
            const qsizetype offset = strings + U16(name, record + 10);
            if (id != 6 || offset + length > name.size())
                continue;
            if (platform == 1) {
                found = name.mid(offset, length);
            } else if (platform == 3 || platform == 0) {
                for (qsizetype k = 0; k + 1 < length; k += 2)
                    if (name[offset + k] == 0)
                        found.append(name[offset + k + 1]);
            }
        }
    }
    if (found.isEmpty())
        found = face.familyName().toLatin1();
    // A PDF name may hold only these without escapes.
    found.removeIf([](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    });
    return found.isEmpty() ? QByteArrayLiteral("Font") : found;
}

} // namespace

Result<FontSubset> SubsetTrueType(const QRawFont &face, std::vector<quint32> &glyphs)
{
    const QByteArray head = face.fontTable("head");
    const QByteArray hhea = face.fontTable("hhea");
    const QByteArray hmtx = face.fontTable("hmtx");
    const QByteArray maxp = face.fontTable("maxp");
    const QByteArray loca = face.fontTable("loca");
    const QByteArray glyf = face.fontTable("glyf");
    const Failure broken{QStringLiteral("шрифт «%1» нельзя встроить в PDF").arg(face.familyName()), {}};
    if (glyf.isEmpty() || head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return broken;

    const int glyphCount = U16(maxp, 4);
    const bool longOffsets = S16(head, 50) != 0;
    const int metricsCount = U16(hhea, 34);
    if (metricsCount < 1 || hmtx.size() < metricsCount * 4 || loca.size() < (glyphCount + 1) * (longOffsets ? 4 : 2))
        return broken;
    const auto location = [&](int glyph) -> qsizetype {
        return longOffsets ? qsizetype(U32(loca, glyph * 4)) : qsizetype(U16(loca, glyph * 2)) * 2;
    };
    const auto advance = [&](int glyph) { return U16(hmtx, std::min(glyph, metricsCount - 1) * 4); };
    const auto sideBearing = [&](int glyph) -> qint16 {
        if (glyph < metricsCount)
            return S16(hmtx, glyph * 4 + 2);
        const qsizetype at = metricsCount * 4 + qsizetype(glyph - metricsCount) * 2;
        return at + 2 <= hmtx.size() ? S16(hmtx, at) : 0;
    };

    QHash<quint32, quint32> renumbered;
    for (size_t i = 0; i < glyphs.size(); ++i)
        renumbered.insert(glyphs[i], quint32(i));

    FontSubset subset;
    QByteArray newGlyf;
    QByteArray newLoca;
    QByteArray newHmtx;
    // The list grows while it is walked: a composite's components join it.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const quint32 old = glyphs[i] < quint32(glyphCount) ? glyphs[i] : 0;
        const qsizetype from = location(int(old)), to = location(int(old) + 1);
        if (from > to || to > glyf.size())
            return broken;
        QByteArray data = glyf.mid(from, to - from);
        if (data.size() >= 10 && S16(data, 0) < 0) {
            const bool whole = ForEachComponent(data, [&](qsizetype at) {
                const quint32 part = U16(data, at);
                auto known = renumbered.constFind(part);
                if (known == renumbered.constEnd()) {
                    known = renumbered.insert(part, quint32(glyphs.size()));
                    glyphs.push_back(part);
                }
                PutU16(data, at, quint16(*known));
            });
            if (!whole)
                return broken;
        }
        AppendU32(newLoca, quint32(newGlyf.size()));
        newGlyf.append(data);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
        AppendU16(newHmtx, advance(int(old)));
        AppendU16(newHmtx, quint16(sideBearing(int(old))));
        subset.advances.push_back(advance(int(old)));
    }
    if (glyphs.size() > 0xffff)
        return broken;
    AppendU32(newLoca, quint32(newGlyf.size()));

    QByteArray newHead = head;
    PutU32(newHead, 8, 0); // the file's checksum adjustment, set below
    PutU16(newHead, 50, 1);
    QByteArray newHhea = hhea;
    PutU16(newHhea, 34, quint16(glyphs.size()));
    QByteArray newMaxp = maxp;
    PutU16(newMaxp, 4, quint16(glyphs.size()));

    struct Table {
        const char *tag;
        QByteArray data;
    };
    std::vector<Table> tables;
    // In the order of their tags, as the table directory wants them.
    if (QByteArray os2 = face.fontTable("OS/2"); !os2.isEmpty())
        tables.push_back({"OS/2", os2});
    tables.push_back({"glyf", newGlyf});
    tables.push_back({"head", newHead});
    tables.push_back({"hhea", newHhea});
    tables.push_back({"hmtx", newHmtx});
    tables.push_back({"loca", newLoca});
    tables.push_back({"maxp", newMaxp});
    const QByteArray name = face.fontTable("name");
    if (!name.isEmpty())
        tables.push_back({"name", name});

    const quint32 count = quint32(tables.size());
    quint32 power = 1, log2 = 0;
    while (power * 2 <= count)
        power *= 2, ++log2;
    QByteArray file;
    AppendU32(file, 0x00010000);
    AppendU16(file, quint16(count));
    AppendU16(file, quint16(power * 16));
    AppendU16(file, quint16(log2));
    AppendU16(file, quint16(count * 16 - power * 16));
    quint32 offset = 12 + count * 16;
    qsizetype headOffset = 0;
    for (const Table &table : tables) {
        file.append(table.tag, 4);
        AppendU32(file, Checksum(table.data));
        AppendU32(file, offset);
        AppendU32(file, quint32(table.data.size()));
        if (qstrcmp(table.tag, "head") == 0)
            headOffset = offset;
        offset += quint32((table.data.size() + 3) & ~qsizetype(3));
    }
    for (const Table &table : tables) {
        file.append(table.data);
        while (file.size() % 4)
            file.append('\0');
    }
    PutU32(file, headOffset + 8, 0xB1B0AFBAu - Checksum(file));

    subset.program = file;
    subset.unitsPerEm = std::max<int>(16, U16(head, 18));
    subset.ascender = S16(hhea, 4);
    subset.descender = S16(hhea, 6);
    subset.box = QRectF(QPointF(S16(head, 36), S16(head, 38)), QPointF(S16(head, 40), S16(head, 42)));
    subset.postScriptName = PostScriptName(name, face);
    return subset;
}
