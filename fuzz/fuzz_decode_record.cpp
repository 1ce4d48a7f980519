// libFuzzer target: the record file reader on any bytes at all. Besides not
// crashing, every input must leave the record in a state the rest of the
// program can rely on; a broken rule aborts with the rule's text.
#include "RecordFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__);                            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace {

using Outcome = RecordReadResult::Outcome;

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
    for (const QString *t : {&r.surname, &r.formerSurname1, &r.formerSurname2, &r.givenName, &r.patronymic,
                             &r.clearance, &r.birthDate, &r.birthPlace, &r.residenceLine1, &r.residenceLine2,
                             &r.idSeries, &r.idNumber, &r.idIssuedOn, &r.idIssuedBy, &r.fpSeries, &r.fpNumber,
                             &r.fpIssuedOn, &r.fpIssuedBy})
        if (!Storable(*t))
            return false;
    for (const ChildEntry &c : r.children)
        if (!Storable(c.fullName) || !Storable(c.birthDateAndPlace))
            return false;
    for (const WorkPlaceEntry &w : r.workPlaces)
        if (!Storable(w.startedOn) || !Storable(w.leftOn) || !Storable(w.positionAndPlace) || !Storable(w.address))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ApplicantRecord record = Before();
    const RecordReadResult result = DecodeRecord(bytes, record);

    if (result.outcome == Outcome::Failed) {
        REQUIRE(record == Before());
        REQUIRE(!result.error.isEmpty());
        return 0;
    }

    const qsizetype lines = bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
    const qsizetype layout = 22 + 2 * qsizetype(record.children.size()) + 4 * qsizetype(record.workPlaces.size());
    REQUIRE(record.childCount() == qsizetype(record.children.size()));
    REQUIRE(record.workPlaceCount() == qsizetype(record.workPlaces.size()));
    if (result.outcome == Outcome::Loaded) {
        REQUIRE(result.firstMissingLine == 0);
        REQUIRE(lines >= layout);
    } else {
        REQUIRE(result.outcome == Outcome::Incomplete);
        REQUIRE(result.firstMissingLine == lines + 1);
        REQUIRE(!result.error.isEmpty());
    }
    REQUIRE(AllStorable(record));

    // What was loaded saves and loads back as itself, to the byte.
    const QByteArray saved = EncodeRecord(record);
    REQUIRE(saved.count('\n') == layout);
    ApplicantRecord reloaded = Before();
    REQUIRE(DecodeRecord(saved, reloaded).outcome == Outcome::Loaded);
    REQUIRE(reloaded == record);
    REQUIRE(EncodeRecord(reloaded) == saved);
    return 0;
}
