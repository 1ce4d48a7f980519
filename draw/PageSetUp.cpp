#include "draw/PageSetUp.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

#include <cmath>

QPageLayout A4PageWithoutMargins(PrintJobKind job)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       job == PrintJobKind::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

QRectF SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper)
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
    // The size in whole pixels, as the portrait job's paint rectangle has
    // it; the corner where the margins are, not rounded to a pixel, so that
    // a printable area of fractional points places both jobs alike.
    const int dpi = device.logicalDpiX();
    const QMarginsF margins = turned.margins(QPageLayout::Point);
    return QRectF(QPointF(margins.left(), margins.top()) * (dpi / 72.0), QSizeF(turned.paintRectPixels(dpi).size()));
}

namespace {

// Millimetres to a tenth, with the decimal comma: «209,9», «-17,6», «0».
QString Millimetres(qreal points)
{
    const qreal mm = std::round(points * 25.4 / 72.0 * 10.0) / 10.0;
    return QString::number(mm == 0 ? 0.0 : mm, 'f', mm == std::trunc(mm) ? 0 : 1).replace(u'.', u',');
}

} // namespace

QString PrintableAreaProblem(const QPageLayout &layout)
{
    // In points of the upright paper, as a driver file gives them.
    const QSizeF paper = layout.pageSize().size(QPageSize::Point);
    QPageLayout inPoints = layout;
    inPoints.setUnits(QPageLayout::Point);
    const QMarginsF edges = inPoints.minimumMargins();
    const qreal width = paper.width() - edges.left() - edges.right();
    const qreal height = paper.height() - edges.top() - edges.bottom();
    QString why;
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(edges.left() + edges.top())
        || paper.isEmpty())
        why = QStringLiteral("её размеры не числа");
    else if (width < 0 || height < 0)
        why = QStringLiteral("она вывернута наизнанку");
    else if (width < 1 || height < 1)
        why = QStringLiteral("она пустая");
    else if (edges.left() < 0 || edges.top() < 0 || edges.right() < 0 || edges.bottom() < 0)
        why = QStringLiteral("она выходит за край бумаги");
    else if (width < paper.width() / 2 || height < paper.height() / 2)
        why = QStringLiteral("она меньше половины листа");
    else
        return {};
    return QStringLiteral("область печати принтера %1 × %2 мм на бумаге %3 × %4 мм (поля: слева %5, сверху %6, "
                          "справа %7, снизу %8 мм): %9, бланк на ней не поместится; проверьте драйвер (PPD) принтера")
        .arg(Millimetres(width), Millimetres(height), Millimetres(paper.width()), Millimetres(paper.height()),
             Millimetres(edges.left()), Millimetres(edges.top()), Millimetres(edges.right()),
             Millimetres(edges.bottom()), why);
}
