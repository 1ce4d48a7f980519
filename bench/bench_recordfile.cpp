// Cost of the record file for large lists: encoding, writing (with the flush
// to disk that every save does), reading and decoding.
//   bench_recordfile [N...]   records of N children and N work places (default: 1000 10000)
#include "bench/BenchSupport.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Takes each size through a round trip: a record is built, encoded, saved to a temporary file,
// read back and decoded, each stage timed on its own. The stages share one success flag, and the
// write must come before the read, which opens the file it left. The first size that fails ends
// the run with exit code 1.
int main(int argc, char *argv[])
{
    std::vector<int> sizes;
    // An argument that is no number becomes 0 through atoi.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};

    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = temp.filePath(QStringLiteral("big.vkt"));

    std::printf("median of 15 runs, ms; write = encode + save through QSaveFile with fsync,\n"
                "read = read from disk + decode\n");
    std::printf("%-24s %10s %8s %8s %8s %8s\n", "children + work places", "bytes", "encode", "write", "read", "decode");
    for (const int n : sizes) {
        const ApplicantRecord record = FullRecord(n, n);
        // Encoded once untimed: the expected size for the encode runs and the input of the decode
        // runs.
        const QByteArray bytes = EncodeRecord(record);
        bool ok = true;
        ApplicantRecord read;
        // Once ok is false, && skips the work in later runs, so the timings mean nothing; the
        // check below returns before they are printed.
        const double encode = MedianMs([&] { ok = ok && EncodeRecord(record).size() == bytes.size(); });
        const double write = MedianMs([&] { ok = ok && WriteRecordFile(path, record).Ok(); });
        const double readMs = MedianMs([&] { ok = ok && ReadRecordFile(path, read).Ok(); });
        const double decode = MedianMs([&] { ok = ok && DecodeRecord(bytes, read).Ok(); });
        if (!ok || !(read == record)) {
            std::fprintf(stderr, "record with %d entries did not survive\n", n);
            return 1;
        }
        // One arg() fills both marks: 1000 gives "1000 + 1000".
        std::printf("%-24s %10lld %8.2f %8.2f %8.2f %8.2f\n", qPrintable(QStringLiteral("%1 + %1").arg(n)),
                    static_cast<long long>(bytes.size()), encode, write, readMs, decode);
    }
    return 0;
}
