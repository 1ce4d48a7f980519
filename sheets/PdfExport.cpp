#include "PdfExport.h"

#include "PageSetUp.h"
#include "PainterDevice.h"
#include "SheetJobs.h"

#include <QPdfWriter>
#include <QSaveFile>

Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock)
{
    if (Result<> face = CheckSheetFace(); !face)
        return face.Error();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{QStringLiteral("не удалось открыть файл"), file.errorString()};

    Result<> drawn;
    {
        QPdfWriter writer(&file);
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
    if (!drawn) {
        file.cancelWriting();
        return Failure{QStringLiteral("страницы не удалось нарисовать"), {}};
    }
    // QSaveFile::commit() does not notice when its own final flush fails (a
    // full disk, a size limit), so flush first and let that failure count.
    if (!file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Failure{QStringLiteral("ошибка записи"), reason};
    }
    return {};
}
