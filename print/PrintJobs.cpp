#include "PrintJobs.h"

#include "ApplicantRecord.h"
#include "PainterDevice.h"
#include "Spooler.h"

#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

namespace {

// Where a job is drawn.
enum class Paper {
    Chosen,           // a printer: the paper its dialog left, all it can print
    A4WithoutMargins, // the PDF export: the sheet spans the whole A4 page
};

// The one place a page is set up for a job: size, orientation and margins.
// Returns the printable area in device pixels when the job is to be drawn
// inside part of the paint rectangle, an empty rectangle when it fills it.
QRect SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper)
{
    const QPageLayout::Orientation orientation
        = job == PrintJobKind::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (paper == Paper::A4WithoutMargins) {
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        return {};
    }
    if (job == PrintJobKind::Portrait) {
        // The margins count from the printable area, not the edge of the paper.
        if (QPageLayout layout = device.pageLayout(); layout.mode() != QPageLayout::StandardMode) {
            layout.setMode(QPageLayout::StandardMode);
            device.setPageLayout(layout);
        }
        // A portrait job keeps the orientation the dialog left. Qt keeps its
        // own default margins otherwise; the sheet is meant to spread over
        // everything the printer can print.
        const QPageLayout layout = device.pageLayout();
        device.setPageMargins(layout.minimumMargins(), layout.units());
        return {};
    }

    // Turned, the printer can print what it can upright, a quarter turn
    // round. Qt's CUPS printing reports the upright minimum margins whatever
    // the orientation and refuses turned margins below them, so the page is
    // set up without margins and the job drawn inside the turned area.
    device.setPageOrientation(QPageLayout::Portrait);
    const QPageLayout upright = device.pageLayout();
    const QMarginsF edges = upright.minimumMargins();
    // Which way the paper turns depends on the printer; with unequal pairs,
    // the larger of each keeps the job printable whichever way it is.
    const qreal across = std::max(edges.top(), edges.bottom());
    const qreal down = std::max(edges.left(), edges.right());
    QPageLayout full = upright;
    full.setMode(QPageLayout::FullPageMode);
    full.setOrientation(QPageLayout::Landscape);
    device.setPageLayout(full);
    // A plain layout of the same paper, which takes any margins.
    const QPageLayout turned(upright.pageSize(), QPageLayout::Landscape, QMarginsF(across, down, across, down),
                             upright.units());
    return turned.paintRectPixels(device.logicalDpiX());
}

Result<JobEnd> RunOnPrinter(QPrinter &printer, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    printer.setDocName(kJobName);
    const QRect printable = SetUpPage(printer, job, Paper::Chosen);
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

    // Nothing is drawn for a queue that would not take the job.
    if (toSpooler) {
        if (Result<> ready = Spooler::CheckQueue(printer.printerName()); !ready)
            return ready.Error();
    }
    PainterDevice device(&printer);
    device.SetPrintableArea(printable);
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

int SheetCount(const ApplicantRecord &record, PrintJobKind job)
{
    return job == PrintJobKind::Portrait ? kApplicationSetSheets : RequestSetSheets(record);
}

const QLatin1String kArialWidths[] = {QLatin1String("Arial"), QLatin1String("Liberation Sans"), QLatin1String("Arimo")};

Result<> CheckSheetFace()
{
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleStrategy(QFont::PreferOutline);
    const QRawFont face = QRawFont::fromFont(arial);
    const QString family = face.familyName();
    const QString needed = QStringLiteral("нужен шрифт Arial или равный ему по ширине букв Liberation Sans "
                                          "из пакета fonts-liberation2");
    if (!face.isValid())
        return Failure{QStringLiteral("не найден ни один шрифт, %1").arg(needed), {}};
    // Faces with Arial's letter widths; any other moves the line breaks and
    // pushes text off the paper.
    const bool sameWidths
        = std::any_of(std::begin(kArialWidths), std::end(kArialWidths),
                      [&family](QLatin1String same) { return family.compare(same, Qt::CaseInsensitive) == 0; });
    if (!sameWidths)
        return Failure{QStringLiteral("нет шрифта Arial или равного ему по ширине букв Liberation Sans, "
                                      "установите пакет fonts-liberation2"),
                       QStringLiteral("вместо него нашёлся «%1»").arg(family)};
    // A display platform without fonts of its own names the face but cannot
    // draw it: every letter would come out as a black box.
    if (!face.supportsCharacter(u'Ж') || !face.supportsCharacter(u'я'))
        return Failure{QStringLiteral("шрифт «%1» не может нарисовать русские буквы, %2").arg(family, needed), {}};
    return {};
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

Result<PrintOutcome> PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    // Qt quietly falls back to the default printer for a name it does not
    // know; a job meant for one queue must never come out of another.
    if (Result<> ready = Spooler::CheckQueue(queue); !ready)
        return ready.Error();
    QueueChooser chooser(queue);
    return PrintAllForms(record, chooser, clock);
}

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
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
