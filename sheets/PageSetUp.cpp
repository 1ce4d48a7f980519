#include "PageSetUp.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

void SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper)
{
    const QPageLayout::Orientation orientation
        = job == PrintJobKind::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (paper == Paper::A4WithoutMargins) {
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        return;
    }
    // The margins count from the printable area, not the edge of the paper.
    if (QPageLayout layout = device.pageLayout(); layout.mode() != QPageLayout::StandardMode) {
        layout.setMode(QPageLayout::StandardMode);
        device.setPageLayout(layout);
    }
    // A portrait job keeps the orientation the dialog left.
    if (job == PrintJobKind::Landscape)
        device.setPageOrientation(orientation);
    // Qt keeps its own default margins otherwise; the sheet is meant to spread
    // over everything the printer can print.
    const QPageLayout layout = device.pageLayout();
    device.setPageMargins(layout.minimumMargins(), layout.units());
}
