#pragma once

#include "draw/PageSetUp.h"
#include "forms/SheetJobs.h"
#include "forms/SheetTime.h"
#include "record/Failure.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

struct ApplicantRecord;
class QPrinter;

// Lets the clerk pick the printer for one job of `sheets` sheets, or cancel
// it. Each call returns a printer object of its own. A Print asks for the
// portrait job, then for the landscape job: a chooser that asks the clerk
// starts the second question from the answer to the first.
class PrinterChooser {
public:
    virtual ~PrinterChooser() = default;
    virtual std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job, int sheets) = 0;
};

// What the clerk calls a job: «сведения и заявление», «требование».
QString JobTitle(PrintJobKind job);

// How a job the clerk did not fail ended.
enum class JobEnd { Printed, Cancelled };

struct PrintOutcome {
    Result<JobEnd> portrait = JobEnd::Cancelled;
    Result<JobEnd> landscape = JobEnd::Cancelled;
    // What the clerk knows each chosen printer by: its name, or the file it
    // prints to; empty for a job that was cancelled.
    QString portraitPrinter;
    QString landscapePrinter;
};

// One job: asks for its printer and prints it.
struct JobReport {
    Result<JobEnd> result = JobEnd::Cancelled;
    // What the clerk knows the chosen printer by: its name, or the file it
    // prints to; empty when the job was cancelled.
    QString printer;
};
JobReport PrintJob(const ApplicantRecord &record, PrinterChooser &chooser, PrintJobKind job, const Clock &clock);

// Asks for a printer for the portrait job and prints it, then asks again, also
// when the first was cancelled, and prints the landscape job.
PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock);

// Both jobs to the CUPS queue `queue`, without dialogs. A queue that cannot
// take jobs (unknown, refusing, stopped, its scheduler not running or silent),
// a printable area that cannot hold a sheet (PrintableAreaProblem) and a
// missing font fail as a whole, before either job; nothing is sent anywhere
// else, and the jobs are named by `queue` whatever Qt's printer was left with.
// A job's PDF is made in a file without a name, so nothing of it is left
// behind, however the process ends. The whole of it ends within the scheduler's time
// (Spooler::SchedulerTimeoutSeconds): where Qt's own calls to CUPS still wait
// a moment past that, `stalled` is called from another thread, told whether
// the portrait job was sent, to say so before the process ends with exit code 1.
Result<PrintOutcome> PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock,
                                  const std::function<void(bool portraitSent)> &stalled = {});

// The page a job of `job`'s kind gets on the default printer, set up as for
// printing: its printable area in device pixels and the device's resolution.
// With no printer at all, an A4 page without margins, as the PDF export has.
struct PrintablePage {
    QSize pixels;
    int dpi = 0;
};
PrintablePage DefaultPrintablePage(PrintJobKind job);
