#pragma once

#include "cli/CommandLine.h"

#include <QString>

#include <functional>

// Many records in one run: the export into a folder, the check and printing
// over a list of files. Each record is done by the same function that does a
// single one (RunExport, RunCheck, RunPrint), with a command of its own; the
// run only chooses the names, keeps going past a record that fails, and
// reports how it went. The export's records go through ExportRecord, which
// RunExport uses too: while the next records are read, checked and drawn,
// up to 15 PDFs before them are flushed to disk and put in place, each on a
// thread of its own, and their folder flushed once for the names put in it
// meanwhile. A PDF counts as done only once it is in place for good; what a
// record says is held until then, so that the lines keep the records' order.
//
// A record that cannot be read or written is named on standard error in one
// line (by the per-record function) and skipped; the others are done; the
// exit code is then 1, and the last line says how many of how many were done.
// The check's exit code is 1 when any record failed, else 3 when any loses
// text on paper. On a terminal, standard error shows which record is in hand
// («12/200 a.vkt») on one line, rewritten.
//
// SIGINT, SIGTERM and SIGHUP stop the run: the PDFs being written are removed
// (the PDFs done are complete), the last line says how many were done, and
// the exit code is 128 plus the signal's number. A PDF whose name was put in
// place and whose folder was still being flushed stays, whole, uncounted.

// One record's work, for a command naming one record: its exit code.
using RecordCommand = int (*)(const CommandLine &command);
// What must hold before the first record (the face is always checked): empty,
// or the sentence that says why nothing can be done.
using BatchCheck = std::function<QString()>;

// Runs `command` as one record (perRecord itself) or, when command.batch is
// set, as many. Needs a QGuiApplication.
int RunRecords(const CommandLine &command, RecordCommand perRecord, const BatchCheck &before = {});

// The name of the PDF the export into a folder writes for a record: its base
// name with ".pdf", never any folder of its path; empty when the path names
// no file.
QString PdfNameFor(const QString &recordPath);

// While a batch runs, its last line as it stands («напечатано 3 из 5 анкет»):
// for a record's work that must end the process at once (a print whose
// scheduler stopped answering), so that the clerk still learns how many were
// done. Empty when no batch runs.
QString BatchSummaryNow();
