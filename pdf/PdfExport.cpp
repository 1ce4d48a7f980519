#include "pdf/PdfExport.h"

#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfDevice.h"
#include "record/OutputFile.h"

#include <new>

namespace {

Result<> DrawAll(PdfDevice &device, const ApplicantRecord &record, const Clock &clock)
{
    Result<> drawn;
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
template<class DrawOn> Result<> Draw(OutputFile &file, int resolution, DrawOn draw)
{
    try {
        PdfDevice device(file.Device(), kJobName, resolution);
        return draw(device);
    } catch (const std::bad_alloc &) {
        return Failure{QStringLiteral("не хватило памяти, чтобы составить PDF"), {}};
    }
}

// A regular file is replaced only once the whole PDF is on disk; a device or
// a named pipe is written as it is, never replaced by a file.
template<class DrawOn> Result<> WriteWhole(const QString &path, int resolution, DrawOn draw)
{
    OutputFile file(path);
    if (Result<> opened = file.Open(); !opened)
        return opened;
    Result<> drawn = Draw(file, resolution, draw);
    if (!drawn) {
        // Nothing is put in place. A write that failed is told in the
        // system's words; the device knows only that it failed.
        if (Result<> abandoned = file.Abandon(); !abandoned)
            return abandoned;
        return drawn;
    }
    return file.Finish();
}

} // namespace

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    return WriteWhole(path, PdfDevice::kResolution, [&](PdfDevice &device) { return DrawAll(device, record, clock); });
}

Result<> WritePrintJob(const ApplicantRecord &record, PrintJobKind job, const QPageLayout &layout, int resolution,
                       const QRect &printable, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    return WriteWhole(path, resolution, [&](PdfDevice &device) {
        device.SetPageLayout(layout, printable);
        Result<> drawn = DrawJob(device, job, record, clock);
        if (Result<> finished = device.Finish(); drawn && !finished)
            drawn = finished;
        return drawn;
    });
}
