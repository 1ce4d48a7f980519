#pragma once

#include "Failure.h"
#include "SheetJobs.h"
#include "SheetTime.h"

#include <QSize>
#include <QString>
#include <memory>

struct ApplicantRecord;
class QPrinter;

enum class PrintJobKind { Portrait, Landscape };

// Lets the clerk pick the printer for one job, or cancel it. Every call starts
// afresh with a new printer object: nothing is carried over from the first
// job to the second.
class PrinterChooser {
public:
    virtual ~PrinterChooser() = default;
    virtual std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job) = 0;
};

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

// Asks for a printer for the portrait job and prints it, then asks again, also
// when the first was cancelled, and prints the landscape job.
PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock);

// Both jobs to the CUPS queue `queue`, without dialogs. An unknown queue fails
// as a whole, before either job; nothing is sent anywhere else.
Result<PrintOutcome> PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock);

// Both jobs into one A4 PDF without margins: the three portrait pages, then the
// landscape pages. The file is written whole or not at all; a failure caused
// by the file carries the system's words in its detail.
Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock);

// The page a job of `job`'s kind gets on the default printer, set up as for
// printing: its printable area in device pixels and the device's resolution.
// With no printer at all, an A4 page without margins, as the PDF export has.
struct PrintablePage {
    QSize pixels;
    int dpi = 0;
};
PrintablePage DefaultPrintablePage(PrintJobKind job);
