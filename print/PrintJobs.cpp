#include "PrintJobs.h"

#include "ApplicantRecord.h"
#include "PageSetUp.h"
#include "PainterDevice.h"
#include "Spooler.h"

#include <QPrinter>
#include <QTemporaryDir>

namespace {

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
