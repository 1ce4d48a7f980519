#pragma once

// What every fuzz target checks of a load, whichever way the bytes came in.
#include "record/CodePoints.h"
#include "record/Cp1251.h"
#include "record/RecordFields.h"
#include "record/RecordFile.h"
#include "record/RecordLayout.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#define REQUIRE(condition)                                                                                             \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// What the record held before the load: a failed load must leave exactly this.
inline const ApplicantRecord &RecordBefore()
{
    static const ApplicantRecord before = [] {
        ApplicantRecord r;
        ResetRecord(r);
        r.surname = QStringLiteral("Прежняя");
        r.maritalStatus = 42;
        r.children = {{QStringLiteral("a"), QStringLiteral("b")}};
        r.workPlaces = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}};
        return r;
    }();
    return before;
}

// A loaded text is one the file can hold on a line of its own again.
inline bool Storable(const QString &t)
{
    return t.size() <= kMaxRecordLineBytes && !t.contains(u'\n') && !t.contains(QChar(0)) && !t.startsWith(u' ')
        && !t.endsWith(u' ');
}

inline bool AllStorable(const ApplicantRecord &r)
{
    bool all = true;
    ForEachText(r, [&](const QString &t) { all = all && Storable(t); });
    return all;
}

// The characters Windows-1251 cannot store, each once, in the file's order:
// counted here by code point, independently of the reader's own walk.
inline QString UnstorableOf(const ApplicantRecord &r)
{
    // Walked rather than through QString::toUcs4, whose copy of every text
    // cost a tenth of each run: a lone surrogate is U+FFFD, as toUcs4 has it.
    QList<char32_t> seen;
    ForEachText(r, [&](const QString &t) {
        for (const CodePoint point : CodePoints(t)) {
            const char32_t c = point.Ucs4();
            const bool storable = c <= 0xFFFF && CanEncodeCp1251(QChar(char16_t(c)));
            if (!storable && !seen.contains(c))
                seen.append(c);
        }
    });
    // Not QString::fromUcs4, which takes a leading U+FEFF for a byte order mark.
    QString found;
    for (char32_t c : seen) {
        if (QChar::requiresSurrogates(c)) {
            found += QChar(QChar::highSurrogate(c));
            found += QChar(QChar::lowSurrogate(c));
        } else {
            found += QChar(char16_t(c));
        }
    }
    return found;
}

// What a text saved by EncodeRecord reads back as, once the whole saved file
// has been judged to be UTF-8 or not: the same bytes, trimmed of spaces, in
// the other encoding where the judgement says so. The file's first line loses
// the byte order marks it starts with, as many as there are: a first text
// «п»їп»ї» saves as two.
inline QString TextAfterReload(const QString &text, bool utf8, bool firstLine)
{
    QByteArray line = ToCp1251(text);
    while (utf8 && firstLine && line.startsWith(kUtf8Bom))
        line = line.sliced(kUtf8Bom.size());
    while (line.startsWith(' '))
        line = line.sliced(1);
    while (line.endsWith(' '))
        line.chop(1);
    if (line.isEmpty())
        return {};
    if (!utf8)
        return FromCp1251(line);
    // A byte order mark left at a line's start is text (QString::fromUtf8 would
    // drop it); a letter and its marks read apart from UTF-8 are composed.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return QString(decoder.decode(line)).normalized(QString::NormalizationForm_C);
}

inline ApplicantRecord RecordAfterReload(ApplicantRecord r, bool utf8)
{
    // The file's first line, whatever field it holds, is the one that loses
    // its marks.
    for (const FixedLine &line : kFixedLines)
        if (line.text)
            r.*line.text = TextAfterReload(r.*line.text, utf8, &line == kFixedLines.data());
    for (ChildEntry &child : r.children)
        for (const auto &field : kChildTexts)
            child.*field.member = TextAfterReload(child.*field.member, utf8, false);
    for (WorkPlaceEntry &place : r.workPlaces)
        for (const auto &field : kWorkPlaceTexts)
            place.*field.member = TextAfterReload(place.*field.member, utf8, false);
    return r;
}

// The rules for a load of `bytes` that gave `result` and left `record`.
inline void CheckLoad(const QByteArray &bytes, const Result<RecordLoad> &result, const ApplicantRecord &record)
{
    if (!result) {
        REQUIRE(record == RecordBefore());
        REQUIRE(!result.Error().cause.isEmpty());
        return;
    }
    const RecordLoad &load = result.Value();

    // Whole lines: bytes after the last line end are a line cut off.
    const qsizetype lines = bytes.count('\n');
    const qsizetype layout = RecordLines(qsizetype(record.children.size()), qsizetype(record.workPlaces.size()));
    REQUIRE(record.ChildCount() == qsizetype(record.children.size()));
    REQUIRE(record.WorkPlaceCount() == qsizetype(record.workPlaces.size()));
    if (load.Complete()) {
        REQUIRE(load.firstMissingLine == 0);
        REQUIRE(lines >= layout);
    } else {
        REQUIRE(load.firstMissingLine == lines + 1);
    }
    REQUIRE(AllStorable(record));

    // Only a UTF-8 file can bring characters Windows-1251 has no byte for,
    // and the load lists exactly those.
    REQUIRE(load.unstorable == UnstorableOf(record));
    if (!load.fromUtf8)
        REQUIRE(load.unstorable.isEmpty());
    // Plain ASCII is the same in both encodings and is never taken for UTF-8.
    if (load.fromUtf8)
        REQUIRE(std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));

    // Saved, it is Windows-1251 with '?' for what that cannot hold. Read back,
    // it is what it was (for a Windows-1251 file, to the byte), unless the
    // saved bytes themselves now read as UTF-8: then it is those bytes read so.
    const QByteArray saved = EncodeRecord(record);
    REQUIRE(saved.count('\n') == layout);
    ApplicantRecord reloaded = RecordBefore();
    const Result<RecordLoad> again = DecodeRecord(saved, reloaded);
    REQUIRE(again.Ok());
    REQUIRE(again.Value().Complete());
    REQUIRE(again.Value().fromUtf8 == ReadsAsUtf8(saved));
    // Windows-1251 both ways: the record comes back itself (checked below),
    // which is what the model of a reload gives then too.
    if (load.fromUtf8 || again.Value().fromUtf8)
        REQUIRE(reloaded == RecordAfterReload(record, again.Value().fromUtf8));
    if (!again.Value().fromUtf8) {
        REQUIRE(EncodeRecord(reloaded) == saved);
        if (!load.fromUtf8)
            REQUIRE(reloaded == record);
        else
            REQUIRE(again.Value().unstorable.isEmpty());
    }
}
