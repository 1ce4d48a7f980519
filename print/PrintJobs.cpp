#include "print/PrintJobs.h"

#include "draw/PageSetUp.h"
#include "draw/PainterDevice.h"
#include "draw/SheetFonts.h"
#include "pdf/PdfExport.h"
#include "print/Alarm.h"
#include "print/Spooler.h"
#include "record/ApplicantRecord.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

namespace {

Result<JobEnd> RunOnPrinter(QPrinter &printer, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    printer.setDocName(kJobName);
    const QRectF printable = SetUpPage(printer, job, Paper::Chosen);
    // A PDF file chosen in the dialog is kept as the export is (PDF/A-1b,
    // tagged, titled with the applicant): the export's writer makes it, on
    // the dialog's page set-up.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (Result<> written = WritePrintJob(record, job, printer.pageLayout(), printer.resolution(), printable,
                                             printer.outputFileName(), clock);
            !written)
            return written.Error();
        return JobEnd::Printed;
    }
    // A real printer: the export's own writer makes the job's PDF on the
    // printer's page set-up, and we hand it to the spooler ourselves so that
    // a refusal reaches the clerk.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // Nothing is drawn for a queue that would not take the job.
        if (Result<> ready = Spooler::CheckQueue(printer.printerName()); !ready)
            return ready.Error();
        QTemporaryDir spoolDir;
        if (!spoolDir.isValid())
            return Failure{QStringLiteral("не удалось создать временный файл задания"), {}};
        const QString spoolFile = spoolDir.filePath(QStringLiteral("job.pdf"));
        if (Result<> written
            = WritePrintJob(record, job, printer.pageLayout(), printer.resolution(), printable, spoolFile, clock);
            !written)
            return written.Error();
        if (Result<> sent = Spooler::Submit(printer.printerName(), spoolFile, kJobName,
                                            Spooler::JobOptions(Spooler::SettingsOf(printer)));
            !sent)
            return sent.Error();
        return JobEnd::Printed;
    }

    PainterDevice device(&printer);
    device.SetPrintableArea(printable);
    const Result<> drawn = DrawJob(device, job, record, clock);
    if (!drawn)
        return drawn.Error();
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
    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind, int) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(queue_);
        return printer;
    }

private:
    QString queue_;
};

} // namespace

QString JobTitle(PrintJobKind job)
{
    return job == PrintJobKind::Portrait ? QStringLiteral("сведения и заявление") : QStringLiteral("требование");
}

JobReport PrintJob(const ApplicantRecord &record, PrinterChooser &chooser, PrintJobKind job, const Clock &clock)
{
    JobReport report;
    if (std::unique_ptr<QPrinter> printer = chooser.ChoosePrinter(job, SheetCount(record, job))) {
        report.printer = PrinterShownAs(*printer);
        report.result = RunOnPrinter(*printer, job, record, clock);
    }
    return report;
}

PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock)
{
    PrintOutcome outcome;
    JobReport portrait = PrintJob(record, chooser, PrintJobKind::Portrait, clock);
    outcome.portrait = std::move(portrait.result);
    outcome.portraitPrinter = portrait.printer;
    JobReport landscape = PrintJob(record, chooser, PrintJobKind::Landscape, clock);
    outcome.landscape = std::move(landscape.result);
    outcome.landscapePrinter = landscape.printer;
    return outcome;
}

Result<PrintOutcome> PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock,
                                  const std::function<void(bool portraitSent)> &stalled)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    // Our own exchanges end by the whole print's end; Qt's own calls to CUPS
    // (a printer object looks up the default printer, setPrinterName the
    // queue and its driver file) wait a minute and more on a scheduler that
    // stopped answering, and cannot be cut short: past the end, and a moment
    // for our own exchanges to give up first, the watch ends the process.
    const Spooler::WholePrint whole;
    std::atomic<bool> portraitSent = false;
    const Alarm watch(whole.End() + std::chrono::seconds(1), [&stalled, &portraitSent](const Alarm::WaitForOwner &) {
        if (stalled)
            stalled(portraitSent);
        std::_Exit(1);
    });
    // Qt quietly falls back to the default printer for a name it does not
    // know; a job meant for one queue must never come out of another.
    if (Result<> ready = Spooler::CheckQueue(queue); !ready)
        return ready.Error();
    QueueChooser chooser(queue);
    PrintOutcome outcome;
    JobReport portrait = PrintJob(record, chooser, PrintJobKind::Portrait, clock);
    portraitSent = portrait.result.Ok();
    outcome.portrait = std::move(portrait.result);
    outcome.portraitPrinter = portrait.printer;
    // A scheduler that ran out the time once is not asked again.
    if (!outcome.portrait && Spooler::Clock::now() >= whole.End()) {
        outcome.landscape = outcome.portrait.Error();
        outcome.landscapePrinter = queue;
        return outcome;
    }
    JobReport landscape = PrintJob(record, chooser, PrintJobKind::Landscape, clock);
    outcome.landscape = std::move(landscape.result);
    outcome.landscapePrinter = landscape.printer;
    return outcome;
}

PrintablePage DefaultPrintablePage(PrintJobKind job)
{
    QPrinter printer(QPrinter::HighResolution);
    const bool noPrinter = QPrinterInfo::defaultPrinter().isNull();
    if (noPrinter)
        printer.setOutputFormat(QPrinter::PdfFormat);
    // The job is drawn inside the area the set-up returns, or the whole paint rectangle.
    const QRectF area = SetUpPage(printer, job, noPrinter ? Paper::A4WithoutMargins : Paper::Chosen);
    const QSize pixels = area.isEmpty() ? QSize(printer.width(), printer.height()) : area.size().toSize();
    return {pixels, printer.resolution()};
}
