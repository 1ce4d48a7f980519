#pragma once

#include "DrawDevice.h"
#include "SheetTime.h"

#include <QString>
#include <memory>

struct ApplicantRecord;
class QPrinter;

// Both jobs go to the spooler under this name.
inline const QString kJobName = QStringLiteral("Загран-паспорт");

// The portrait job: departure sheet and the two application sheets, one page
// each. The landscape job: the certificate request pages. Each returns false
// when the device would not take the job.
bool PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);
bool PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);

enum class PrintJobKind { Portrait, Landscape };

// Lets the clerk pick the printer for one job, or cancel it. Every call starts
// afresh with a new printer object: nothing is carried over from the first
// job to the second.
class PrinterChooser {
public:
    virtual ~PrinterChooser() = default;
    virtual std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job) = 0;
};

struct JobOutcome {
    enum class State { Cancelled, Printed, Failed };
    State state = State::Cancelled;
    QString error; // when Failed: why, in words for the clerk
};

struct PrintOutcome {
    JobOutcome portrait;
    JobOutcome landscape;
};

// Asks for a printer for the portrait job and prints it, then asks again, also
// when the first was cancelled, and prints the landscape job.
PrintOutcome PrintAllForms(const ApplicantRecord &record, PrinterChooser &chooser, const Clock &clock);

// Both jobs to the CUPS queue `queue`, without dialogs. An unknown queue fails
// both jobs; nothing is sent anywhere else.
PrintOutcome PrintToQueue(const ApplicantRecord &record, const QString &queue, const Clock &clock);

// Sets a chosen printer up for a job: the printable area is all the printer
// can print (its minimum margins), the landscape job is turned.
void PreparePrinter(QPrinter &printer, PrintJobKind job);

// Both jobs into one A4 PDF without margins: the three portrait pages, then the
// landscape pages. The file is written whole or not at all.
bool ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock,
               QString *error = nullptr);
