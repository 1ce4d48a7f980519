// Drawing cost of all sheets on the recording device, and a whole PDF export.
//   bench_print draw [iterations]   CPU time per full set of sheets
//   bench_print export OUT.pdf [N]  one export (N children and N work places,
//                                   20 unless given), for timing the whole
//                                   process without the paper check
#include "draw/RecordingDevice.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfExport.h"
#include "tests/RecordFixtures.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

SheetTime Fixed()
{
    return 1709629200;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("draw");
    if (mode == QStringLiteral("export") && argc > 2) {
        const int entries = argc > 3 ? std::atoi(argv[3]) : 20;
        const ApplicantRecord record = FullRecord(entries, entries);
        // The export's own platform, which needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (const Result<> exported = ExportPdf(record, QString::fromLocal8Bit(argv[2]), Fixed); !exported) {
            std::fprintf(stderr, "%s\n", qPrintable(exported.Error().Text()));
            return 1;
        }
        return 0;
    }
    const ApplicantRecord record = FullRecord(20, 20);
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 2000;
    RecordingDevice portrait(4960, 7016), landscape(7016, 4960);
    const double start = CpuSeconds();
    for (int i = 0; i < iterations; ++i) {
        portrait.Clear();
        landscape.Clear();
        (void)PrintApplicationSet(portrait, record, Fixed);
        (void)PrintRequestSet(landscape, record, Fixed);
    }
    const double perSet = (CpuSeconds() - start) / iterations;
    std::printf("draw all sheets, 20 children + 20 work places: %.1f us CPU per set (%d sets)\n", perSet * 1e6,
                iterations);
    return 0;
}
