#include "pdf/PdfExport.h"

#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfDevice.h"
#include "record/ApplicantRecord.h"
#include "record/CodePoints.h"
#include "record/OutputFile.h"

#include <QTextBoundaryFinder>

#include <new>
#include <optional>

namespace {

// The sheets' names, for the document's sections: every sheet, or those of one job.
std::vector<QString> SheetNames(const ApplicantRecord &record, std::optional<PrintJobKind> job = std::nullopt)
{
    std::vector<QString> names;
    for (SheetInfo &sheet : SheetsOf(record))
        if (!job || sheet.job == *job)
            names.push_back(std::move(sheet.name));
    return names;
}

Result<> DrawAll(PdfDevice &device, const ApplicantRecord &record, const Clock &clock)
{
    Result<> drawn;
    device.SetSheetNames(SheetNames(record));
    for (const PrintJobKind job : kJobs) {
        device.SetPageLayout(A4PageWithoutMargins(job));
        if (drawn = DrawJob(device, job, record, clock); !drawn)
            break;
    }
    if (Result<> finished = device.Finish(); drawn && !finished)
        drawn = finished;
    return drawn;
}

// Whatever a face makes the writer allocate, running short of memory is a
// failure like any other: the window keeps the clerk's typing.
template<class DrawOn> Result<> Draw(QIODevice *out, const QString &title, int resolution, DrawOn draw)
{
    try {
        PdfDevice device(out, title, resolution);
        return draw(device);
    } catch (const std::bad_alloc &) {
        return Failure{QStringLiteral("не хватило памяти, чтобы составить PDF"), {}};
    }
}

// Opens `file` and writes the whole PDF into it, or gives it up.
template<class DrawOn> Result<> WriteInto(OutputFile &file, const QString &title, int resolution, DrawOn draw)
{
    if (Result<> opened = file.Open(); !opened)
        return opened;
    Result<> drawn = Draw(file.Device(), title, resolution, draw);
    if (!drawn) {
        // Nothing is put in place. A write that failed is told in the
        // system's words; the device knows only that it failed.
        if (Result<> abandoned = file.Abandon(); !abandoned)
            return abandoned;
        return drawn;
    }
    return {};
}

// A regular file is replaced only once the whole PDF is on disk; a device or
// a named pipe is written as it is, never replaced by a file.
template<class DrawOn> Result<> WriteWhole(const QString &path, const QString &title, int resolution, DrawOn draw)
{
    OutputFile file(path);
    if (Result<> written = WriteInto(file, title, resolution, draw); !written)
        return written;
    return file.Finish();
}

} // namespace

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    OutputFile file(path);
    if (Result<> drawn = DrawPdf(record, file, clock); !drawn)
        return drawn;
    return file.Finish();
}

Result<> DrawPdf(const ApplicantRecord &record, OutputFile &file, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    return WriteInto(file, DocumentTitle(record), PdfDevice::kResolution,
                     [&](PdfDevice &device) { return DrawAll(device, record, clock); });
}

QString DocumentTitle(const ApplicantRecord &record)
{
    QString name;
    for (const QString *part : {&record.surname, &record.givenName, &record.patronymic}) {
        // A title is one line of readable text: controls and line breaks
        // the file may hold become spaces, invisible marks (the soft hyphen)
        // go (XML, where the title is written once more, takes no control
        // characters at all). Read by code point: a letter beyond the first
        // plane is two halves, and neither half alone is printable.
        for (const CodePoint c : CodePoints(*part)) {
            if (QChar::isPrint(c.value) && !QChar::isSpace(c.value))
                name.append(part->mid(c.at, c.units));
            else if (QChar::category(c.value) != QChar::Other_Format)
                name.append(u' ');
        }
        name.append(u' ');
    }
    name = name.simplified();
    if (name.isEmpty())
        return kJobName;
    QString title = kJobName + QStringLiteral(" — ") + name;
    if (title.size() <= kMostTitleUnits)
        return title;
    // A string in a PDF/A file holds at most 65,535 bytes, and the title is
    // written twice: in UTF-16 and in XMP, where one unit may take six bytes
    // ("&quot;"). A real name is a few dozen letters; a longer one is cut
    // where a letter ends, a base letter with its marks, or at least a
    // character whole, and says that it is cut.
    const qsizetype keep = kMostTitleUnits - 1;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, title);
    letters.setPosition(keep);
    qsizetype end = letters.isAtBoundary() ? keep : letters.toPreviousBoundary();
    if (end <= kJobName.size())
        end = title.at(keep - 1).isHighSurrogate() ? keep - 1 : keep;
    title.truncate(end);
    return title.trimmed() + u'…';
}

namespace {

auto DrawPrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, const QRectF &printable,
                  const Clock &clock)
{
    return [&record, job, &layout, &printable, &clock](PdfDevice &device) {
        device.SetPageLayout(layout, printable);
        device.SetSheetNames(SheetNames(record, job));
        Result<> drawn = DrawJob(device, job, record, clock);
        if (Result<> finished = device.Finish(); drawn && !finished)
            drawn = finished;
        return drawn;
    };
}

} // namespace

Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRectF &printable, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    return WriteWhole(path, DocumentTitle(record), resolution, DrawPrintJob(record, job, layout, printable, clock));
}

Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRectF &printable, QIODevice &out, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    return Draw(&out, DocumentTitle(record), resolution, DrawPrintJob(record, job, layout, printable, clock));
}
