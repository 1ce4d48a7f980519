#include "print/PrintJobs.h"

#include "draw/PageSetUp.h"
#include "draw/PainterDevice.h"
#include "draw/SheetFonts.h"
#include "pdf/PdfExport.h"
#include "print/Alarm.h"
#include "print/Spooler.h"
#include "record/ApplicantRecord.h"
#include "record/FolderEntries.h"
#include "record/StopSignals.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace {

// The job's PDF holds the whole form: it is made in a file without a name in
// the temporary folder, which no way out of the process can leave behind (the
// watch's exit, a signal, a crash). Where the folder's file system cannot make
// one, the file is named for no longer than it takes to open it.
Result<std::unique_ptr<QFile>> UnnamedSpoolFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray name = folder + "/blankir-job-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0)
        return Failure{QStringLiteral("не удалось создать временный файл задания"),
                       QString::fromLocal8Bit(std::strerror(errno))};
    auto file = std::make_unique<QFile>();
    // Unbuffered: a write that fails (a full disk) fails where the writer checks it.
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure{QStringLiteral("не удалось создать временный файл задания"), file->errorString()};
    }
    return file;
}

// What the stop handler removes, and what each stop signal did before it was
// put in place (a batch's own handler, or the default), for one folder at a
// time: plain bytes, since a handler may call only async-signal-safe functions.
char stopFolder[4096];
struct sigaction beforeStop[kStopSignalCount];
bool stopTaken[kStopSignalCount];

void EmptyAndRemove(const char *folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ForEachFolderEntry(fd, [fd](const char *name) {
            if (::unlinkat(fd, name, 0) != 0)
                ::unlinkat(fd, name, AT_REMOVEDIR);
        });
        ::close(fd);
    }
    ::rmdir(folder);
}

// A stop while printing: the private folder goes, with whatever libcups was
// fetching into it, then the signal does what it did before.
void OnStopWhilePrinting(int signalNumber, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    EmptyAndRemove(stopFolder);
    errno = savedErrno;
    for (size_t i = 0; i < kStopSignalCount; ++i) {
        if (kStopSignals[i] != signalNumber)
            continue;
        const struct sigaction &before = beforeStop[i];
        if ((before.sa_flags & SA_SIGINFO) != 0) {
            before.sa_sigaction(signalNumber, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signalNumber);
        } else {
            // The process ends by the signal, as it would have: it is
            // delivered again once this handler returns.
            ::signal(signalNumber, SIG_DFL);
            ::raise(signalNumber);
        }
    }
}

// While it lives, the process's temporary files (TMPDIR) go to a folder of
// its own inside the usual one. libcups fetches a queue's driver file there
// for Qt's calls and removes it once read; a print the watch ends or a stop
// signal cuts short in between would leave it behind. The folder goes when
// this ends, or sooner by RemoveNow() from the watch or by a stop signal,
// files and all.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
        : previous_(qgetenv("TMPDIR")),
          hadPrevious_(qEnvironmentVariableIsSet("TMPDIR")),
          folder_(QDir(QDir::tempPath()).filePath(QStringLiteral("blankir-print-XXXXXX")))
    {
        if (!folder_.isValid())
            return;
        qputenv("TMPDIR", QFile::encodeName(folder_.path()));
        const QByteArray path = QFile::encodeName(folder_.path());
        if (path.size() >= qsizetype(sizeof stopFolder))
            return;
        Q_ASSERT(std::none_of(std::begin(stopTaken), std::end(stopTaken), [](bool taken) { return taken; }));
        std::memcpy(stopFolder, path.constData(), size_t(path.size()) + 1);
        struct sigaction action = {};
        action.sa_sigaction = OnStopWhilePrinting;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        action.sa_mask = StopSignals();
        TakeStopSignals(action, beforeStop, stopTaken);
    }
    ~PrivateTemporaryFolder()
    {
        // Gone before the signals go back to what they did: a stop in
        // between finds nothing left to remove.
        folder_.remove();
        GiveBackStopSignals(beforeStop, stopTaken);
        if (hadPrevious_)
            qputenv("TMPDIR", previous_);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder &) = delete;
    PrivateTemporaryFolder &operator=(const PrivateTemporaryFolder &) = delete;

    void RemoveNow() { folder_.remove(); }

private:
    QByteArray previous_;
    bool hadPrevious_;
    QTemporaryDir folder_;
};

Result<JobEnd> RunOnPrinter(QPrinter &printer, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    printer.setDocName(kJobName);
    // A driver file's nonsense area would put the sheet on paper as a dot,
    // upside down or cut off: nothing is drawn for it.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        if (const QString area = PrintableAreaProblem(printer.pageLayout()); !area.isEmpty())
            return Failure{area, {}};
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
        Result<std::unique_ptr<QFile>> spool = UnnamedSpoolFile();
        if (!spool)
            return spool.Error();
        QFile &spoolFile = *spool.Value();
        if (Result<> written
            = WritePrintJob(record, job, printer.pageLayout(), printer.resolution(), printable, spoolFile, clock);
            !written)
            return written.Error();
        if (!spoolFile.seek(0))
            return Failure{QStringLiteral("не удалось прочитать временный файл задания"), spoolFile.errorString()};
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

// A printer object for `queue`, without asking (the command line).
Result<std::unique_ptr<QPrinter>> QueuePrinter(const QString &queue)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(queue);
    // Qt quietly falls back to the default printer, or to none, for a name
    // it cannot find, as when the scheduler went away since it was asked:
    // a job meant for one queue must never come out of another.
    if (printer->printerName() != queue) {
        if (Result<> ready = Spooler::CheckQueue(queue); !ready)
            return ready.Error();
        return Failure{QStringLiteral("служба печати (CUPS) не дала сведений об этой очереди"), {}};
    }
    return printer;
}

Result<JobEnd> RunOnQueue(const QString &queue, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    Result<std::unique_ptr<QPrinter>> printer = QueuePrinter(queue);
    if (!printer)
        return printer.Error();
    return RunOnPrinter(*printer.Value(), job, record, clock);
}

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
    PrivateTemporaryFolder temporary;
    const Alarm watch(whole.End() + std::chrono::seconds(1),
                      [&stalled, &portraitSent, &temporary](const Alarm::WaitForOwner &) {
                          if (stalled)
                              stalled(portraitSent);
                          temporary.RemoveNow();
                          std::_Exit(1);
                      });
    // Qt quietly falls back to the default printer for a name it does not
    // know; a job meant for one queue must never come out of another.
    if (Result<> ready = Spooler::CheckQueue(queue); !ready)
        return ready.Error();
    // A printable area that cannot hold a sheet fails the whole print, before either job.
    Result<std::unique_ptr<QPrinter>> first = QueuePrinter(queue);
    if (!first)
        return first.Error();
    if (const QString area = PrintableAreaProblem(first.Value()->pageLayout()); !area.isEmpty())
        return Failure{area, {}};
    PrintOutcome outcome;
    // Named as asked, never by the name Qt's printer was left with.
    outcome.portraitPrinter = outcome.landscapePrinter = queue;
    outcome.portrait = RunOnPrinter(*first.Value(), PrintJobKind::Portrait, record, clock);
    portraitSent = outcome.portrait.Ok();
    // A scheduler that ran out the time once is not asked again.
    if (!outcome.portrait && Spooler::Clock::now() >= whole.End()) {
        outcome.landscape = outcome.portrait.Error();
        return outcome;
    }
    outcome.landscape = RunOnQueue(queue, PrintJobKind::Landscape, record, clock);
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
