#include "draw/PainterDevice.h"

#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>

PainterDevice::PainterDevice(QPagedPaintDevice *device) : device_(device)
{
}

PainterDevice::PainterDevice(PageCanvas *canvas) : canvas_(canvas)
{
}

QPainter *PainterDevice::Painter()
{
    if (canvas_)
        return canvasPainter_;
    return painter_.isActive() ? &painter_ : nullptr;
}

PainterDevice::~PainterDevice()
{
    if (painter_.isActive())
        painter_.end();
}

void PainterDevice::SetPrintableArea(const QRectF &area)
{
    printableArea_ = area;
    origin_ = printableArea_.topLeft();
}

int PainterDevice::PrintableWidth() const
{
    if (canvas_)
        return canvas_->PrintableSize().width();
    return printableArea_.isEmpty() ? device_->width() : int(printableArea_.width());
}

int PainterDevice::PrintableHeight() const
{
    if (canvas_)
        return canvas_->PrintableSize().height();
    return printableArea_.isEmpty() ? device_->height() : int(printableArea_.height());
}

Result<> PainterDevice::StartDoc(const QString &)
{
    origin_ = printableArea_.topLeft();
    if (canvas_)
        return {};
    if (!painter_.begin(device_)) {
        failure_ = Failure{QStringLiteral("не удалось начать печать"), {}};
        return *failure_;
    }
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
    needNewPage_ = false;
    return {};
}

void PainterDevice::StartPage()
{
    if (canvas_) {
        canvasPainter_ = canvas_->BeginPage(canvasPage_);
        pageOpen_ = true;
        return;
    }
    // QPainter opens the first page itself; every later page is asked for.
    if (needNewPage_ && painter_.isActive() && !device_->newPage() && !failure_)
        failure_ = Failure{QStringLiteral("не удалось начать новую страницу"), {}};
    needNewPage_ = false;
    pageOpen_ = true;
}

void PainterDevice::EndPage()
{
    if (canvas_ && pageOpen_) {
        canvasPainter_ = nullptr;
        canvas_->EndPage(canvasPage_++);
    }
    pageOpen_ = false;
    needNewPage_ = true;
}

Result<> PainterDevice::EndDoc()
{
    if (canvas_)
        return {};
    if (!painter_.isActive())
        return Failure{QStringLiteral("принтер не принял задание"), {}};
    const bool ended = painter_.end();
    if (!ended && !failure_)
        failure_ = Failure{QStringLiteral("задание не удалось завершить"), {}};
    if (failure_)
        return *failure_;
    return {};
}

FontChoice PainterDevice::SelectFont(const FontChoice &font)
{
    return std::exchange(font_, font);
}

PenChoice PainterDevice::SelectPen(const PenChoice &pen)
{
    return std::exchange(pen_, pen);
}

// The culling works in the painter's own terms, so a page of the preview,
// scaled onto an image, is culled as a printer's page is.
bool PainterDevice::OnPage(const QPainter &painter, const QRectF &cell)
{
    return QRectF(painter.window()).intersects(painter.worldTransform().mapRect(cell));
}

void PainterDevice::TextOut(int x, int y, const SheetText &shown)
{
    const QString &text = shown.Text();
    QPainter *painter = Painter();
    if (!painter || text.isEmpty())
        return;
    // The sheets let a long list run on past the sheet's edge, where nothing
    // of it shows; it is left out of the output rather than drawn there.
    // Whether the cell is wholly below, above or right of the page is known
    // before its text is laid out.
    const int cellHeight = std::max(1, font_.cellHeight);
    const QPointF topLeft = origin_ + QPointF(x, y);
    if (!OnPage(*painter, InkReach(topLeft, kUnknownWidth, cellHeight)))
        return;
    SheetFonts::SizedFont &sized = fonts_.Font(font_);
    QList<quint32> glyphs;
    QList<int> advances;
    SheetFonts::Layout(sized, text, &glyphs, &advances);
    QList<QPointF> positions(glyphs.size());
    int pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        positions[i] = QPointF(pen, sized.baseline);
        pen += advances[i];
    }
    if (!OnPage(*painter, InkReach(topLeft, pen, cellHeight)))
        return;
    const QRectF cell(topLeft, QSizeF(pen, cellHeight));
    // Text stands on an opaque white cell, so it hides what was drawn under it.
    painter->fillRect(cell, Qt::white);
    QGlyphRun run;
    run.setRawFont(sized.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter->setPen(QPen(Qt::black));
    painter->drawGlyphRun(topLeft, run);
}

int PainterDevice::MeasureText(const QString &text)
{
    return fonts_.CaptionWidth(font_, text);
}

void PainterDevice::MoveTo(int x, int y)
{
    current_ = origin_ + QPointF(x, y);
}

void PainterDevice::LineTo(int x, int y)
{
    const QPointF to = origin_ + QPointF(x, y);
    if (QPainter *painter = Painter()) {
        painter->setPen(QPen(Qt::black, pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawLine(current_, to);
    }
    current_ = to;
}

void PainterDevice::SetViewportOrigin(int x, int y)
{
    // The sheets count from the corner of the printable area.
    origin_ = printableArea_.topLeft() + QPointF(x, y);
}
