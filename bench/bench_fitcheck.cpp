// Cost of the paper check (CheckFit) for large lists: time and the memory it
// takes on top of what the process held before it.
//   bench_fitcheck [N | FILE.vkt ...]   records of N children and N work places,
//                                       or records read from files (default: 0 1000 10000 100000)
#include "FitCheck.h"
#include "PageSetUp.h"
#include "RecordFile.h"
#include "RecordFixtures.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

SheetTime Noon()
{
    return QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
}

// A line of /proc/self/status, in KiB.
long StatusKib(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Lets VmHWM start again from the present size, so each record's peak is its own.
void ResetPeak()
{
    // What an earlier record freed would otherwise be counted as used.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const Result<> face = CheckSheetFace(); !face) {
        std::fprintf(stderr, "%s\n", qPrintable(face.Error().Text()));
        return 1;
    }
    QStringList records;
    for (int i = 1; i < argc; ++i)
        records << QString::fromLocal8Bit(argv[i]);
    if (records.isEmpty())
        records = {QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("10000"), QStringLiteral("100000")};

    std::printf("%-24s %10s %12s %10s %14s\n", "record", "findings", "median ms", "us/entry", "peak +KiB");
    for (const QString &name : records) {
        ApplicantRecord record;
        int entries = 0;
        if (name.endsWith(QStringLiteral(".vkt"))) {
            ResetRecord(record);
            if (const auto read = ReadRecordFile(name, record); !read) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(read.Error().Text()));
                return 1;
            }
            entries = int(std::max(record.children.size(), record.workPlaces.size()));
        } else {
            entries = name.toInt();
            record = FullRecord(entries, entries);
        }
        // A warm-up run, then the median of a few: one run is at the mercy of
        // whatever else the machine is doing.
        const int runs = entries >= 100000 ? 3 : entries >= 10000 ? 5 : 15;
        size_t findings = 0;
        ResetPeak();
        const long before = StatusKib("VmRSS");
        findings = CheckFit(record, Noon).size();
        const long peak = StatusKib("VmHWM") - before;
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            findings = CheckFit(record, Noon).size();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
        const double median = times[runs / 2];
        std::printf("%-24s %10zu %12.2f %10.2f %14ld\n", qPrintable(name), findings, median,
                    entries > 0 ? median * 1000 / entries : 0.0, peak);
    }
    return 0;
}
