#include "PrintJobs.h"

#include "ApplicantRecord.h"
#include "PageScale.h"
#include "PainterDevice.h"
#include "Sheets.h"
#include "Spooler.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using SheetFunction = void (*)(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &);

JobOutcome Failed(const QPrinter &printer, const QString &reason)
{
    QString where = printer.printerName();
    if (where.isEmpty())
        where = printer.outputFileName();
    QString sentence = reason.trimmed();
    if (!sentence.endsWith(u'.'))
        sentence += u'.';
    return {JobOutcome::State::Failed, QStringLiteral("Не удалось напечатать на «%1»: %2").arg(where, sentence)};
}

JobOutcome RunOnPrinter(QPrinter &printer, PrintJobKind job, const ApplicantRecord &record,
                        const Clock &clock)
{
    PreparePrinter(printer, job);
    // A real printer: Qt's engine renders the job, we hand it to the spooler
    // ourselves so that a refusal reaches the clerk. The file name must not
    // end in ".pdf", or Qt would stop treating the printer as a CUPS printer.
    const bool toSpooler = printer.outputFormat() == QPrinter::NativeFormat;
    QTemporaryDir spoolDir;
    const QString spoolFile = spoolDir.filePath(QStringLiteral("job.prn"));
    if (toSpooler) {
        if (!spoolDir.isValid())
            return Failed(printer, QStringLiteral("не удалось создать временный файл задания"));
        printer.setOutputFileName(spoolFile);
    }

    PainterDevice device(&printer);
    const bool drawn = job == PrintJobKind::Portrait ? PrintApplicationSet(device, record, clock)
                                                     : PrintRequestSet(device, record, clock);
    if (!drawn) {
        const QString reason = device.lastError();
        return Failed(printer, reason.isEmpty() ? QStringLiteral("принтер не принял задание") : reason);
    }
    if (toSpooler) {
        const Spooler::Result sent =
            Spooler::Submit(printer.printerName(), spoolFile, kJobName, Spooler::JobOptions(printer));
        if (!sent.ok)
            return Failed(printer, QStringLiteral("очередь печати отказала: ") + sent.error);
    }
    return {JobOutcome::State::Printed, {}};
}

// Both jobs straight to one queue, without asking (the command line).
class QueueChooser : public PrinterChooser {
public:
    explicit QueueChooser(const QString &queue) : queue_(queue) {}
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

bool PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    const PageScale scale = PageScale::Portrait(dc.printableWidth(), dc.printableHeight());
    if (!dc.startDoc(kJobName))
        return false;
    for (SheetFunction sheet : {&DrawDepartureSheet, &DrawApplicationSheet1, &DrawApplicationSheet2}) {
        dc.startPage();
        sheet(dc, scale, record, clock);
        dc.endPage();
    }
    return dc.endDoc();
}

bool PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    const PageScale scale = PageScale::Landscape(dc.printableWidth(), dc.printableHeight());
    if (!dc.startDoc(kJobName))
        return false;
    dc.startPage();
    DrawRequestPages(dc, scale, record, clock);
    dc.endPage();
    return dc.endDoc();
}

void PreparePrinter(QPrinter &printer, PrintJobKind job)
{
    printer.setFullPage(false);
    printer.setDocName(kJobName);
    if (job == PrintJobKind::Landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    // Qt keeps its own default margins otherwise; the sheet is meant to spread
    // over everything the printer can print.
    QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock)
{
    PrintOutcome outcome;
    if (std::unique_ptr<QPrinter> printer = chooser.ChoosePrinter(PrintJobKind::Portrait))
        outcome.portrait = RunOnPrinter(*printer, PrintJobKind::Portrait, record, clock);
    if (std::unique_ptr<QPrinter> printer = chooser.ChoosePrinter(PrintJobKind::Landscape))
        outcome.landscape = RunOnPrinter(*printer, PrintJobKind::Landscape, record, clock);
    return outcome;
}

PrintOutcome PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock)
{
    // Qt quietly falls back to the default printer for a name it does not
    // know; a job meant for one queue must never come out of another.
    if (!Spooler::QueueExists(queue)) {
        const JobOutcome missing{JobOutcome::State::Failed,
                                 QStringLiteral("Очередь печати «%1» не найдена.").arg(queue)};
        return {missing, missing};
    }
    QueueChooser chooser(queue);
    return PrintAllForms(record, chooser, clock);
}

bool ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Не удалось записать PDF «%1»: %2.").arg(path, reason);
        return false;
    };

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    bool drawn = false;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Бланкир"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        PainterDevice device(&writer, PainterDevice::Mode::OneFile);
        drawn = PrintApplicationSet(device, record, clock);
        if (drawn) {
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
            drawn = PrintRequestSet(device, record, clock);
        }
        drawn = device.finish() && drawn;
    }
    if (!drawn) {
        file.cancelWriting();
        return fail(QStringLiteral("страницы не удалось нарисовать"));
    }
    // QSaveFile::commit() does not notice when its own final flush fails (a
    // full disk, a size limit), so flush first and let that failure count.
    if (!file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    return true;
}
