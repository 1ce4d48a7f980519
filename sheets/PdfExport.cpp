#include "PdfExport.h"

#include "OutputFile.h"
#include "PageSetUp.h"
#include "PainterDevice.h"
#include "SheetJobs.h"

#include <QPdfWriter>

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    // A regular file is replaced only once the whole PDF is on disk; a device
    // or a named pipe is written as it is, never replaced by a file.
    OutputFile file(path);
    if (Result<> opened = file.Open(); !opened)
        return opened;

    Result<> drawn;
    {
        QPdfWriter writer(file.Device());
        writer.setCreator(QStringLiteral("Бланкир"));
        writer.setTitle(kJobName);
        PainterDevice device(&writer, PainterDevice::Mode::OneFile);
        SetUpPage(writer, PrintJobKind::Portrait, Paper::A4WithoutMargins);
        drawn = PrintApplicationSet(device, record, clock);
        if (drawn) {
            SetUpPage(writer, PrintJobKind::Landscape, Paper::A4WithoutMargins);
            drawn = PrintRequestSet(device, record, clock);
        }
        if (Result<> finished = device.Finish(); drawn && !finished)
            drawn = finished;
    }
    // The first failed write (a full disk, a size limit) counts, although
    // the PDF writer itself does not look at what its writes return.
    Result<> written = file.Finish();
    if (!drawn && written)
        return Failure{QStringLiteral("страницы не удалось нарисовать"), {}};
    return written;
}
