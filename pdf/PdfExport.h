#pragma once

#include "draw/PageSetUp.h"
#include "forms/SheetTime.h"
#include "record/Failure.h"

#include <QString>

struct ApplicantRecord;

// Both jobs into one A4 PDF without margins: the three portrait pages, then the
// landscape pages. The file is written whole or not at all; a failure caused
// by the file carries the system's words in its detail. Needs only Qt Gui: the
// export runs without printers, widgets or a display.
Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock);

// One print job as a PDF for the spooler at `path`, by the export's writer:
// on `layout` at `resolution` pixels per inch, the sheets inside `printable`
// (device pixels within the paint rectangle; empty: all of it), as on the
// printer whose page set-up these are. Written whole or not at all.
Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRect &printable, const QString &path, const Clock &clock);
