#include "PageSetUp.h"

#include "TextMetrics.h"

#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QRawFont>

#include <algorithm>
#include <iterator>

QPageLayout A4PageWithoutMargins(PrintJobKind job)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       job == PrintJobKind::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

QRect SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper)
{
    if (paper == Paper::A4WithoutMargins) {
        device.setPageLayout(A4PageWithoutMargins(job));
        return {};
    }
    if (job == PrintJobKind::Portrait) {
        // The margins count from the printable area, not the edge of the paper.
        if (QPageLayout layout = device.pageLayout(); layout.mode() != QPageLayout::StandardMode) {
            layout.setMode(QPageLayout::StandardMode);
            device.setPageLayout(layout);
        }
        // A portrait job keeps the orientation the dialog left. Qt keeps its
        // own default margins otherwise; the sheet is meant to spread over
        // everything the printer can print.
        const QPageLayout layout = device.pageLayout();
        device.setPageMargins(layout.minimumMargins(), layout.units());
        return {};
    }

    // Turned, the printer can print what it can upright, a quarter turn
    // round. Qt's CUPS printing reports the upright minimum margins whatever
    // the orientation and refuses turned margins below them, so the page is
    // set up without margins and the job drawn inside the turned area.
    device.setPageOrientation(QPageLayout::Portrait);
    const QPageLayout upright = device.pageLayout();
    const QMarginsF edges = upright.minimumMargins();
    // Which way the paper turns depends on the printer; with unequal pairs,
    // the larger of each keeps the job printable whichever way it is.
    const qreal across = std::max(edges.top(), edges.bottom());
    const qreal down = std::max(edges.left(), edges.right());
    QPageLayout full = upright;
    full.setMode(QPageLayout::FullPageMode);
    full.setOrientation(QPageLayout::Landscape);
    device.setPageLayout(full);
    // A plain layout of the same paper, which takes any margins.
    const QPageLayout turned(upright.pageSize(), QPageLayout::Landscape, QMarginsF(across, down, across, down),
                             upright.units());
    return turned.paintRectPixels(device.logicalDpiX());
}

const QLatin1String kArialWidths[] = {QLatin1String("Arial"), QLatin1String("Liberation Sans"), QLatin1String("Arimo")};

namespace {

Result<> FindSheetFace()
{
    // Looked up as the sheets look it up, so the face is found once for both.
    const QRawFont face = QRawFont::fromFont(SheetFonts::FaceFont(400, SheetFonts::kProbeSize));
    const QString family = face.familyName();
    const QString needed = QStringLiteral("нужен шрифт Arial или равный ему по ширине букв Liberation Sans "
                                          "из пакета fonts-liberation2");
    if (!face.isValid())
        return Failure{QStringLiteral("не найден ни один шрифт, %1").arg(needed), {}};
    // Faces with Arial's letter widths; any other moves the line breaks and
    // pushes text off the paper.
    const bool sameWidths
        = std::any_of(std::begin(kArialWidths), std::end(kArialWidths),
                      [&family](QLatin1String same) { return family.compare(same, Qt::CaseInsensitive) == 0; });
    if (!sameWidths)
        return Failure{QStringLiteral("нет шрифта Arial или равного ему по ширине букв Liberation Sans, "
                                      "установите пакет fonts-liberation2"),
                       QStringLiteral("вместо него нашёлся «%1»").arg(family)};
    // A display platform without fonts of its own names the face but cannot
    // draw it: every letter would come out as a black box.
    if (!face.supportsCharacter(u'Ж') || !face.supportsCharacter(u'я'))
        return Failure{QStringLiteral("шрифт «%1» не может нарисовать русские буквы, %2").arg(family, needed), {}};
    return {};
}

} // namespace

Result<> CheckSheetFace()
{
    // The font database a process starts with stays as it is, so the answer
    // does not change; the export, printing and the check all ask first.
    static const Result<> answer = FindSheetFace();
    return answer;
}
