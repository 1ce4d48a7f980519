#include "PrintJobs.h"

#include "ApplicantRecord.h"
#include "PainterDevice.h"
#include "Spooler.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Where a job is drawn.
enum class Paper {
    Chosen,           // a printer: the paper its dialog left, all it can print
    A4WithoutMargins, // the PDF export: the sheet spans the whole A4 page
};

// The one place a page is set up for a job: size, orientation and margins.
void SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper)
{
    const QPageLayout::Orientation orientation
        = job == PrintJobKind::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (paper == Paper::A4WithoutMargins) {
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        return;
    }
    // The margins count from the printable area, not the edge of the paper.
    if (QPageLayout layout = device.pageLayout(); layout.mode() != QPageLayout::StandardMode) {
        layout.setMode(QPageLayout::StandardMode);
        device.setPageLayout(layout);
    }
    // A portrait job keeps the orientation the dialog left.
    if (job == PrintJobKind::Landscape)
        device.setPageOrientation(orientation);
    // Qt keeps its own default margins otherwise; the sheet is meant to spread
    // over everything the printer can print.
    const QPageLayout layout = device.pageLayout();
    device.setPageMargins(layout.minimumMargins(), layout.units());
}

Result<JobEnd> RunOnPrinter(QPrinter &printer, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    printer.setDocName(kJobName);
    SetUpPage(printer, job, Paper::Chosen);
    // A real printer: Qt's engine renders the job, we hand it to the spooler
    // ourselves so that a refusal reaches the clerk. The file name must not
    // end in ".pdf", or Qt would stop treating the printer as a CUPS printer.
    const bool toSpooler = printer.outputFormat() == QPrinter::NativeFormat;
    QTemporaryDir spoolDir;
    const QString spoolFile = spoolDir.filePath(QStringLiteral("job.prn"));
    if (toSpooler) {
        if (!spoolDir.isValid())
            return Failure{QStringLiteral("не удалось создать временный файл задания"), {}};
        printer.setOutputFileName(spoolFile);
    }

    PainterDevice device(&printer);
    const Result<> drawn = job == PrintJobKind::Portrait ? PrintApplicationSet(device, record, clock)
                                                         : PrintRequestSet(device, record, clock);
    if (!drawn)
        return drawn.Error();
    if (toSpooler) {
        if (Result<> sent = Spooler::Submit(printer.printerName(), spoolFile, kJobName,
                                            Spooler::JobOptions(Spooler::SettingsOf(printer)));
            !sent)
            return sent.Error();
    }
    return JobEnd::Printed;
}

QString PrinterShownAs(const QPrinter &printer)
{
    const QString name = printer.printerName();
    return name.isEmpty() ? printer.outputFileName() : name;
}

// Both jobs straight to one queue, without asking (the command line).
class QueueChooser : public PrinterChooser {
public:
    explicit QueueChooser(const QString &queue) : queue_(queue) { }
    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(queue_);
        return printer;
    }

private:
    QString queue_;
};

} // namespace

PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock)
{
    PrintOutcome outcome;
    if (std::unique_ptr<QPrinter> printer = chooser.ChoosePrinter(PrintJobKind::Portrait)) {
        outcome.portraitPrinter = PrinterShownAs(*printer);
        outcome.portrait = RunOnPrinter(*printer, PrintJobKind::Portrait, record, clock);
    }
    if (std::unique_ptr<QPrinter> printer = chooser.ChoosePrinter(PrintJobKind::Landscape)) {
        outcome.landscapePrinter = PrinterShownAs(*printer);
        outcome.landscape = RunOnPrinter(*printer, PrintJobKind::Landscape, record, clock);
    }
    return outcome;
}

Result<PrintOutcome> PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock)
{
    // Qt quietly falls back to the default printer for a name it does not
    // know; a job meant for one queue must never come out of another.
    if (!Spooler::QueueExists(queue))
        return Failure{QStringLiteral("очередь печати не найдена"), {}};
    QueueChooser chooser(queue);
    return PrintAllForms(record, chooser, clock);
}

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{QStringLiteral("не удалось открыть файл"), file.errorString()};

    Result<> drawn;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Бланкир"));
        writer.setTitle(kJobName);
        PainterDevice device(&writer, PainterDevice::Mode::OneFile);
        SetUpPage(writer, PrintJobKind::Portrait, Paper::A4WithoutMargins);
        drawn = PrintApplicationSet(device, record, clock);
        if (drawn) {
            SetUpPage(writer, PrintJobKind::Landscape, Paper::A4WithoutMargins);
            drawn = PrintRequestSet(device, record, clock);
        }
        if (Result<> finished = device.Finish(); drawn && !finished)
            drawn = finished;
    }
    if (!drawn) {
        file.cancelWriting();
        return Failure{QStringLiteral("страницы не удалось нарисовать"), {}};
    }
    // QSaveFile::commit() does not notice when its own final flush fails (a
    // full disk, a size limit), so flush first and let that failure count.
    if (!file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Failure{QStringLiteral("ошибка записи"), reason};
    }
    return {};
}

PrintablePage DefaultPrintablePage(PrintJobKind job)
{
    QPrinter printer(QPrinter::HighResolution);
    const bool noPrinter = QPrinterInfo::defaultPrinter().isNull();
    if (noPrinter)
        printer.setOutputFormat(QPrinter::PdfFormat);
    SetUpPage(printer, job, noPrinter ? Paper::A4WithoutMargins : Paper::Chosen);
    return {QSize(printer.width(), printer.height()), printer.resolution()};
}
