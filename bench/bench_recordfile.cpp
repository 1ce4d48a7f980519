// Cost of the record file for large lists: encoding, writing (with the flush
// to disk that every save does), reading and decoding.
//   bench_recordfile [N...]   records of N children and N work places (default: 1000 10000)
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The median of several runs, in milliseconds: a single run is at the mercy of
// whatever else the machine is doing.
template<typename Work> double MedianMs(Work work, int runs = 15)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<int> sizes;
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
        const QByteArray bytes = EncodeRecord(record);
        bool ok = true;
        ApplicantRecord read;
        const double encode = MedianMs([&] { ok = ok && EncodeRecord(record).size() == bytes.size(); });
        const double write = MedianMs([&] { ok = ok && WriteRecordFile(path, record).Ok(); });
        const double readMs = MedianMs([&] { ok = ok && ReadRecordFile(path, read).Ok(); });
        const double decode = MedianMs([&] { ok = ok && DecodeRecord(bytes, read).Ok(); });
        if (!ok || !(read == record)) {
            std::fprintf(stderr, "record with %d entries did not survive\n", n);
            return 1;
        }
        std::printf("%-24s %10lld %8.2f %8.2f %8.2f %8.2f\n", qPrintable(QStringLiteral("%1 + %1").arg(n)),
                    static_cast<long long>(bytes.size()), encode, write, readMs, decode);
    }
    return 0;
}
