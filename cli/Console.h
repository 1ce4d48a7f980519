#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Everything the program writes to its two streams, in the terminal's
// encoding: one-line messages, names quoted and escaped, warnings that name
// their record, the lines of a record among many, and a batch's progress line.
// A failed write to standard output is kept and reported at exit.

// Prints `text` as it is (the progress line is cleared first).
void WriteStdout(const QString &text);
void WriteStderr(const QString &text);
// Registered with atexit at the start: when a write to standard output failed
// (a full disk, a closed descriptor), says so in one line on standard error
// and ends the program with exit code 1, whatever it was going to return.
void ReportFailedStdout();

// A text that may hold a line break or another control character (a file can
// be named so), with each written as an escape (\n, \t, \x1b, \u202e for the
// controls of text direction), so that a message stays on its one line and
// reads in the order it was written.
QString OneLine(const QString &text);
// The path as the user reads it in a message: «path», escaped as OneLine.
QString QuotedPath(const QString &path);
// Every failure is one line on standard error: the program's name, then a
// sentence in lower case that names what failed and why, with a full stop.
// Returns the exit code 1.
int FailCommand(const QString &sentence);
// FailCommand for a failure of the record at `recordPath`, naming the record
// first while a batch runs («a.vkt»: sentence), as Warn does.
int FailRecord(const QString &recordPath, const QString &sentence);
// A warning about the record at `recordPath`: one line on standard error,
// naming the record while a batch runs (a batch of one too).
void Warn(const QString &recordPath, const QString &warning);
// Lines about the record at `recordPath` for standard output, each ending in
// a line break: while a batch of several records runs, each starts with the
// record's name.
void WriteRecordLines(const QString &recordPath, const QString &lines);

// What a record of a batch said while lines were held: a batch puts a
// record's PDF in place while it draws the records after it, and tells each
// record only once its PDF is in place, in the records' order.
class HeldLines {
public:
    // Writes them out as they were said, across both streams.
    void Release();

    struct Line {
        bool toStdout;
        QByteArray bytes;
    };

private:
    friend HeldLines TakeHeldLines();
    std::vector<Line> lines_;
};
// From now on, what WriteStdout and WriteStderr (and all that use them) are
// given is kept, not written, until TakeHeldLines.
void HoldLines();
HeldLines TakeHeldLines();

// While a batch runs: which record is in hand. On a terminal, standard error
// shows it («12/200 a.vkt») on one line, rewritten, and cleared before
// anything else is written and when the batch ends.
class BatchConsole {
public:
    BatchConsole(qsizetype total, bool showProgress);
    ~BatchConsole();
    BatchConsole(const BatchConsole &) = delete;
    BatchConsole &operator=(const BatchConsole &) = delete;

    // Record `at` (from 1) of the batch, at `path`, is in hand.
    void Begin(qsizetype at, const QString &path);
};
