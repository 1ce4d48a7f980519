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
    device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Portrait));
    Result<> drawn = PrintApplicationSet(device, record, clock);
    if (drawn) {
        device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Landscape));
        drawn = PrintRequestSet(device, record, clock);
    }
    if (Result<> finished = device.Finish(); drawn && !finished)
        drawn = finished;
    return drawn;
}

Result<> Draw(OutputFile &file, const ApplicantRecord &record, const Clock &clock)
{
    // Whatever a face makes the writer allocate, running short of memory is
    // a failure like any other: the window keeps the clerk's typing.
    try {
        PdfDevice device(file.Device(), kJobName);
        return DrawAll(device, record, clock);
    } catch (const std::bad_alloc &) {
        return Failure{QStringLiteral("не хватило памяти, чтобы составить PDF"), {}};
    }
}

} // namespace

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    // A regular file is replaced only once the whole PDF is on disk; a device
    // or a named pipe is written as it is, never replaced by a file.
    OutputFile file(path);
    if (Result<> opened = file.Open(); !opened)
        return opened;

    Result<> drawn = Draw(file, record, clock);
    if (!drawn) {
        // Nothing is put in place. A write that failed is told in the
        // system's words; the device knows only that it failed.
        if (Result<> abandoned = file.Abandon(); !abandoned)
            return abandoned;
        return drawn;
    }
    return file.Finish();
}
