// Cost of the paper check for large lists: CPU time and the memory it takes on
// top of what the process held before it, for the whole list of findings
// (CheckFit: the window), for the first ten and a count (CheckFitFirst: the
// export's warnings) and for each finding handed over as it is complete
// (CheckFitEach: --check).
//   bench_fitcheck [--runs R] [N | longN | FILE.vkt ...]
//       records of N children and N work places, records whose eighteen
//       applicant texts are N characters long each (longN), or records read
//       from files (default: 0 1000 10000 100000 long8000 long32000); R timed
//       runs each (default: a few, fewer for larger records; --runs 1 suits
//       valgrind --tool=callgrind). The cost per entry is per child and work
//       place, or per thousand characters of a long record.
#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "record/RecordFields.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <tuple>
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

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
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
    int runsAsked = 0;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runsAsked = std::max(1, std::atoi(argv[++i]));
        else
            records << QString::fromLocal8Bit(argv[i]);
    }
    if (records.isEmpty())
        records = {QStringLiteral("0"),      QStringLiteral("1000"),     QStringLiteral("10000"),
                   QStringLiteral("100000"), QStringLiteral("long8000"), QStringLiteral("long32000")};

    std::printf("CPU time of the process, median of a few runs (steadier than the wall clock on a busy machine)\n");
    std::printf("%-24s %9s | %10s %10s %10s | %10s %10s | %10s %10s\n", "record", "findings", "all: ms", "us/entry",
                "peak +KiB", "ten: ms", "peak +KiB", "each: ms", "peak +KiB");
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
        } else if (name.startsWith(QStringLiteral("long"))) {
            // Alike texts of one field after another, as a pasted document makes them.
            const int length = name.sliced(4).toInt();
            record = FullRecord(1, 1);
            QString text;
            while (text.size() < length)
                text += QStringLiteral("Тестович 14.10.2009, г. Город 70, Ре ");
            text.truncate(length);
            for (const auto &field : kApplicantTexts)
                record.*field.member = text;
            entries = length / 1000;
        } else {
            entries = name.toInt();
            record = FullRecord(entries, entries);
        }
        // A first run for the peak, then the median of a few: one run is at
        // the mercy of whatever else the machine is doing.
        const int runs = runsAsked > 0 ? runsAsked : entries >= 100000 ? 3 : entries >= 10000 ? 5 : 15;
        const auto measure = [&](const auto &check) {
            ResetPeak();
            const long before = StatusKib("VmRSS");
            size_t findings = check();
            const long peak = StatusKib("VmHWM") - before;
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                const double start = CpuMs();
                findings = check();
                times.push_back(CpuMs() - start);
            }
            return std::tuple(findings, Median(times), peak);
        };
        const auto first = [&](size_t most) { return [&, most] { return CheckFitFirst(record, Noon, most).count; }; };
        const auto [findings, all, allPeak] = measure(first(std::numeric_limits<size_t>::max()));
        const auto [counted, ten, tenPeak] = measure(first(10));
        // What --check does: each finding made into its line and let go.
        size_t textBytes = 0;
        const auto [handed, each, eachPeak] = measure([&] {
            return CheckFitEach(record, Noon, [&](const FitFinding &f) { textBytes += size_t(f.Text().size()); });
        });
        if (counted != findings || handed != findings) {
            std::fprintf(stderr, "%s: %zu findings in all, but %zu counted and %zu handed over\n", qPrintable(name),
                         findings, counted, handed);
            return 1;
        }
        std::printf("%-24s %9zu | %10.2f %10.2f %10ld | %10.2f %10ld | %10.2f %10ld\n", qPrintable(name), findings, all,
                    entries > 0 ? all * 1000 / entries : 0.0, allPeak, ten, tenPeak, each, eachPeak);
    }
    return 0;
}
