// libFuzzer target: the record file reader on any bytes at all. Besides not
// crashing, every input must leave the record in a state the rest of the
// program can rely on; a broken rule aborts with the rule's text.
#include "fuzz/FuzzChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ApplicantRecord record = RecordBefore();
    const Result<RecordLoad> result = DecodeRecord(bytes, record);
    CheckLoad(bytes, result, record);
    return 0;
}
