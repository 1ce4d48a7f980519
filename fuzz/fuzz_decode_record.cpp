// libFuzzer target: the record file reader on any bytes at all. Besides not
// crashing, every input must leave the record in a state the rest of the
// program can rely on; a broken rule aborts with the rule's text.
#include "RecordFields.h"
#include "RecordFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define REQUIRE(condition)                                                                                             \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__);                                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace {

// What the record held before the load: a failed load must leave exactly this.
const ApplicantRecord &Before()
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

// A loaded text is one the file can hold again unchanged.
bool Storable(const QString &t)
{
    return t.size() <= kMaxRecordLineBytes && !t.contains(u'\n') && !t.contains(QChar(0)) && !t.startsWith(u' ')
        && !t.endsWith(u' ');
}

bool AllStorable(const ApplicantRecord &r)
{
    bool all = true;
    ForEachText(r, [&](const QString &t) { all = all && Storable(t); });
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ApplicantRecord record = Before();
    const Result<RecordLoad> result = DecodeRecord(bytes, record);

    if (!result) {
        REQUIRE(record == Before());
        REQUIRE(!result.Error().cause.isEmpty());
        return 0;
    }

    const qsizetype lines = bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
    const qsizetype layout = 22 + 2 * qsizetype(record.children.size()) + 4 * qsizetype(record.workPlaces.size());
    REQUIRE(record.ChildCount() == qsizetype(record.children.size()));
    REQUIRE(record.WorkPlaceCount() == qsizetype(record.workPlaces.size()));
    if (result.Value().Complete()) {
        REQUIRE(result.Value().firstMissingLine == 0);
        REQUIRE(lines >= layout);
    } else {
        REQUIRE(result.Value().firstMissingLine == lines + 1);
    }
    REQUIRE(AllStorable(record));

    // What was loaded saves and loads back as itself, to the byte.
    const QByteArray saved = EncodeRecord(record);
    REQUIRE(saved.count('\n') == layout);
    ApplicantRecord reloaded = Before();
    REQUIRE(DecodeRecord(saved, reloaded).Ok());
    REQUIRE(reloaded == record);
    REQUIRE(EncodeRecord(reloaded) == saved);
    return 0;
}
