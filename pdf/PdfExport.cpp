#include "pdf/PdfExport.h"

#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfDevice.h"
#include "record/OutputFile.h"

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    // A regular file is replaced only once the whole PDF is on disk; a device
    // or a named pipe is written as it is, never replaced by a file.
    OutputFile file(path);
    if (Result<> opened = file.Open(); !opened)
        return opened;

    PdfDevice device(file.Device(), kJobName);
    device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Portrait));
    Result<> drawn = PrintApplicationSet(device, record, clock);
    if (drawn) {
        device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Landscape));
        drawn = PrintRequestSet(device, record, clock);
    }
    if (Result<> finished = device.Finish(); drawn && !finished)
        drawn = finished;
    // A failed write is told in the system's words; the device knows only that it failed.
    Result<> written = file.Finish();
    if (!written)
        return written;
    return drawn;
}
