#pragma once

#include "draw/PageSetUp.h"
#include "forms/SheetTime.h"
#include "record/Failure.h"

#include <QString>

class QIODevice;
struct ApplicantRecord;
class OutputFile;

// Both jobs into one A4 PDF without margins: the three portrait pages, then the
// landscape pages, as PDF/A-1b, tagged, titled with the applicant's name
// (DocumentTitle). The file is written whole or not at all; a failure caused
// by the file carries the system's words in its detail. Needs only Qt Gui: the
// export runs without printers, widgets or a display.
Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock);
// ExportPdf but for the last step: the PDF is drawn and written into `file`,
// opened here; `file.Finish()` then puts it in place. On failure the file is
// given up (nothing is put in place).
Result<> DrawPdf(const ApplicantRecord &record, OutputFile &file, const Clock &clock);

// The document's title: the job's name and the applicant's full name,
// «Загран-паспорт — Фамилия Имя Отчество», so that an archive of them tells
// one applicant from the next; the job's name alone for a record without a name.
// A title longer than kMostTitleUnits UTF-16 units is cut and ends with «…».
QString DocumentTitle(const ApplicantRecord &record);
inline constexpr qsizetype kMostTitleUnits = 1000;

// One print job as a PDF for the spooler at `path`, by the export's writer, as
// the export is made:
// on `layout` at `resolution` pixels per inch, the sheets inside `printable`
// (device pixels within the paint rectangle; empty: all of it), as on the
// printer whose page set-up these are. Written whole or not at all.
Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRectF &printable, const QString &path, const Clock &clock);
// The same job into `out`, open for writing, as it is drawn: a failed write is
// the device's to tell (the spooler's unnamed file checks its own).
Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRectF &printable, QIODevice &out, const Clock &clock);
