#pragma once

#include "SheetTime.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

struct ApplicantRecord;

// What the program is asked to do:
//   blankir [FILE.vkt]
//   blankir --export-pdf OUT.pdf [--date YYYY-MM-DD] FILE.vkt
//   blankir --print QUEUE [--date YYYY-MM-DD] FILE.vkt
//   blankir --check [--date YYYY-MM-DD] FILE.vkt
struct CommandLine {
    enum class Action {
        RunWindow, // the main window, loading recordPath first when there is one
        ExportPdf, // recordPath to pdfPath, without any window
        Print,     // recordPath's two jobs to the CUPS queue `queue`, without any window or dialog
        Check,     // what of recordPath will not fit on paper, and the notes on it, to standard output
        Show,      // help or version: `text` for standard output, exit 0
        Refuse     // a mistake: `text` (the mistake, then the usage line) for standard error
    };
    Action action = Action::RunWindow;
    QString recordPath;
    QString pdfPath;
    QString queue;
    QDate date; // for the sheets; invalid means today
    QString text;
};

// Exit codes: 0 done, 1 the work failed, 2 the command line was wrong, 3 the
// check found something that will be lost on paper.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWillNotFit = 3;

QStringList ArgumentsOf(int argc, char *argv[]);
// The refusal (as CommandLine::text) for the first argument that is not valid
// UTF-8: decoding it would name another file than the one given.
std::optional<QString> NotUtf8Argument(int argc, char *argv[]);
// Needs no application object: help, version and mistakes must not need a display.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &version);

// Prints `text` as it is, in the terminal's encoding.
void WriteStdout(const QString &text);
void WriteStderr(const QString &text);

// The PDF export and printing from the command line never need a screen:
// they always use the platform that draws off screen, whatever the
// environment names. Call before the application object exists.
void PrepareHeadless();
// Loads the record file and writes the PDF; on failure writes one line to
// standard error and leaves no PDF. Needs a QGuiApplication. Returns the exit code.
int RunExport(const CommandLine &command);
// Loads the record file and sends both jobs to the queue; exit code 0 only when
// the spooler accepted both. Needs a QGuiApplication. It needs the printing
// libraries and CUPS, so it is in the window library (PrintCommand.cpp).
int RunPrint(const CommandLine &command);
// Loads the record file and prints what will not fit on paper, one a line,
// then the notes, each marked «замечание». Exit code 3 when something will not
// fit (notes never change it), 0 when everything fits. Needs a QGuiApplication.
// It needs only the record and the sheets, so it runs without the window library.
int RunCheck(const CommandLine &command);

// What the export and printing share, as work that nobody watches.
// The path as the user reads it in a message: «path».
QString QuotedPath(const QString &path);
// Every failure is one line on standard error: the program's name, then a
// sentence in lower case that names what failed and why, with a full stop.
// Returns the exit code.
int FailCommand(const QString &sentence);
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
