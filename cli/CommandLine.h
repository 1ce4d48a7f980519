#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

struct ApplicantRecord;

// What the program is asked to do:
//   blankir [FILE.vkt]
//   blankir --export-pdf OUT.pdf [--date YYYY-MM-DD] FILE.vkt
//   blankir --export-pdf DIR [--date YYYY-MM-DD] [--files-from LIST] [--] FILE.vkt...
//   blankir --print QUEUE [--date YYYY-MM-DD] [--files-from LIST] [--] FILE.vkt...
//   blankir --check [--date YYYY-MM-DD] [--files-from LIST] [--] FILE.vkt...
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
    // Many records in one run (app/Batch.h): every record named on the
    // command line, in order, and where more names come from, one a line
    // ("-" for standard input). For the export, pdfPath is then the folder.
    bool batch = false;
    QStringList recordPaths;
    QString filesFrom;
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
