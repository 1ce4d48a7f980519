#pragma once

#include "cli/CommandLine.h"
#include "forms/SheetTime.h"

#include "record/Failure.h"

#include <QString>

#include <functional>
#include <memory>

struct ApplicantRecord;
class OutputFile;

// The PDF export and printing from the command line never need a screen:
// they always use the platform that draws off screen, whatever the
// environment names. Call before the application object exists.
void PrepareHeadless();
// Loads the record file and writes the PDF; on failure writes one line to
// standard error and leaves no PDF. Needs a QGuiApplication. Returns the exit code.
int RunExport(const CommandLine &command);
// What puts a drawn PDF in place (OutputFile::Finish), at once or later on
// another thread: the exit code of the record, 0 when it is handed on.
using PutPdfInPlace = std::function<int(std::unique_ptr<OutputFile> file)>;
// RunExport with the last step, putting the PDF in place, left to `putInPlace`:
// it is called only when the whole PDF is written.
int ExportRecord(const CommandLine &command, const PutPdfInPlace &putInPlace);
// The line the export writes when its PDF could not be written or put in
// place: 1.
int ExportFailed(const CommandLine &command, const Failure &failure);
// Loads the record file and sends both jobs to the queue; exit code 0 only when
// the spooler accepted both. Needs a QGuiApplication. It needs the printing
// libraries and CUPS, so it is in the window library (PrintCommand.cpp).
int RunPrint(const CommandLine &command);
// RunPrint for each record of the command; the queue is asked once, before the first.
int RunPrintRecords(const CommandLine &command);
// Loads the record file and prints what will not fit on paper, one a line,
// then the notes, each marked «замечание». Exit code 3 when something will not
// fit (notes never change it), 0 when everything fits. Needs a QGuiApplication.
// It needs only the record and the sheets, so it runs without the window library.
int RunCheck(const CommandLine &command);

// What the export and printing share, as work that nobody watches.
// Loads the record; an empty string when it loaded whole, or the sentence
// that says why it may not be used.
QString LoadUnattended(const CommandLine &command, ApplicantRecord &record);
// The sheets' clock: noon of --date, or the system clock.
Clock ClockFor(const CommandLine &command);
// What the export and printing warn about before they do their work: the same
// losses as the check, each a line on standard error (the first ten, then how
// many more). A face that is not the sheets' own (which would measure
// wrongly) is left for the work itself to report.
void WarnAboutPaper(const CommandLine &command, const ApplicantRecord &record);
