// What one record of a batch export costs inside the process, split as the
// export spends it:
//   bench_batch FILE.vkt...
// For each record: reading the file, the paper check the export warns from
// (the first ten findings and a count), drawing both jobs into a PDF in
// memory, and writing that PDF to a file as the export does (a new file
// beside the final name, flushed to disk, put in place). Prints the median
// and the mean of each part in microseconds, the first record apart (it
// pays for looking the face up).
#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfDevice.h"
#include "record/OutputFile.h"
#include "record/RecordFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

SheetTime Fixed()
{
    return 1709629200;
}

double Now()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Part {
    const char *name;
    std::vector<double> micros;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_batch FILE.vkt...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir out;
    const double faceStart = Now();
    if (const Result<> face = CheckSheetFace(); !face) {
        std::fprintf(stderr, "%s\n", qPrintable(face.Error().Text()));
        return 1;
    }
    const double faceMicros = Now() - faceStart;

    Part parts[] = {{"reading", {}}, {"paper check", {}}, {"drawing", {}}, {"writing", {}}};
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        // As the export: a fresh record for each file, nothing kept after it.
        ApplicantRecord record;
        double at = Now();
        if (const Result<RecordLoad> read = ReadRecordFile(path, record); !read) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(read.Error().Text()));
            return 1;
        }
        double next = Now();
        parts[0].micros.push_back(next - at);
        at = next;
        const FitFindings findings = CheckFitFirst(record, Fixed, 10);
        next = Now();
        parts[1].micros.push_back(next - at);
        at = next;
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            PdfDevice device(&pdf, kJobName);
            device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Portrait));
            Result<> drawn = DrawJob(device, PrintJobKind::Portrait, record, Fixed);
            device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Landscape));
            if (drawn)
                drawn = DrawJob(device, PrintJobKind::Landscape, record, Fixed);
            if (Result<> finished = device.Finish(); !drawn || !finished) {
                std::fprintf(stderr, "%s: not drawn\n", argv[i]);
                return 1;
            }
        }
        next = Now();
        parts[2].micros.push_back(next - at);
        at = next;
        const QString target = QDir(out.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
        if (const Result<> written = WriteWholeFile(target, pdf.data()); !written) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(written.Error().Text()));
            return 1;
        }
        parts[3].micros.push_back(Now() - at);
        (void)findings;
    }

    std::printf("face looked up once: %.0f us\n", faceMicros);
    std::printf("| part | first record us | median us | mean us |\n|---|---:|---:|---:|\n");
    double medianSum = 0, meanSum = 0, firstSum = 0;
    for (Part &part : parts) {
        const double first = part.micros.front();
        std::vector<double> rest(part.micros.begin() + (part.micros.size() > 1 ? 1 : 0), part.micros.end());
        const double median = Median(rest);
        const double mean = std::accumulate(rest.begin(), rest.end(), 0.0) / static_cast<double>(rest.size());
        std::printf("| %s | %.0f | %.0f | %.0f |\n", part.name, first, median, mean);
        firstSum += first;
        medianSum += median;
        meanSum += mean;
    }
    std::printf("| whole record | %.0f | %.0f | %.0f |\n", firstSum, medianSum, meanSum);
    std::printf("records: %d\n", argc - 1);
    return 0;
}
