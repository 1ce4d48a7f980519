// Drawing cost of all sheets on the recording device, and a whole PDF export.
//   bench_print draw [iterations]   CPU time per full set of sheets
//   bench_print export OUT.pdf [N]  one export (N children and N work places,
//                                   20 unless given), for timing the whole
//                                   process without the paper check
//   bench_print subset [iterations]  CPU time to cut the regular and the bold
//                                   face down to the glyphs of a full record
#include "draw/RecordingDevice.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "pdf/FontSubset.h"
#include "pdf/PdfExport.h"
#include "tests/RecordFixtures.h"

#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>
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
    if (mode == QStringLiteral("subset")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const int iterations = argc > 2 ? std::atoi(argv[2]) : 200;
        // Every letter a full record and the sheets' own texts draw, near enough.
        const QString text = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                                            "0123456789.,:;-()«»№/ ");
        for (int weight : {400, 700}) {
            const QRawFont face = SheetFonts::LoadedFace(weight);
            // As the export subsets: the tables read in place from the face's file.
            const QByteArray file = SheetFonts::LoadedFaceFile(weight);
            std::vector<quint32> glyphs{0};
            for (quint32 g : face.glyphIndexesForString(text))
                if (std::find(glyphs.begin(), glyphs.end(), g) == glyphs.end())
                    glyphs.push_back(g);
            const double start = CpuSeconds();
            qsizetype bytes = 0;
            for (int i = 0; i < iterations; ++i) {
                const Result<FontSubset> subset = SubsetTrueType(face, glyphs, file);
                if (!subset) {
                    std::fprintf(stderr, "%s\n", qPrintable(subset.Error().Text()));
                    return 1;
                }
                bytes = subset.Value().program.size();
            }
            std::printf("subset of %s, %zu glyphs: %.2f ms CPU each, %lld bytes\n", qPrintable(face.styleName()),
                        glyphs.size(), (CpuSeconds() - start) / iterations * 1e3, static_cast<long long>(bytes));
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
        (void)DrawJob(portrait, PrintJobKind::Portrait, record, Fixed);
        (void)DrawJob(landscape, PrintJobKind::Landscape, record, Fixed);
    }
    const double perSet = (CpuSeconds() - start) / iterations;
    std::printf("draw all sheets, 20 children + 20 work places: %.1f us CPU per set (%d sets)\n", perSet * 1e6,
                iterations);
    return 0;
}
