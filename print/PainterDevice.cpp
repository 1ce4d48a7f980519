#include "PainterDevice.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// The sheets ask for a font by the height of its character cell (ascent +
// descent), as printers have always been given it; Qt sizes a font by its em.
// Scale the em so the cell comes out at the height asked for.
QFont CellSizedFont(const FontSpec &spec, QPaintDevice *device, double *baseline)
{
    QFont font(QStringLiteral("Arial"));
    font.setKerning(false); // printer text is laid out glyph by glyph, unkerned
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight, 1, 1000)));
    const int cell = std::max(1, spec.cellHeight);
    font.setPixelSize(cell);
    QFontMetricsF probe(font, device);
    const double probeCell = probe.ascent() + probe.descent();
    const double ratio = probeCell > 0 ? cell / probeCell : 1.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell * ratio))));
    *baseline = probeCell > 0 ? cell * probe.ascent() / probeCell : cell;
    return font;
}

} // namespace

PainterDevice::PainterDevice(QPagedPaintDevice *device, Mode mode) : device_(device), mode_(mode) {}

PainterDevice::~PainterDevice()
{
    if (painter_.isActive())
        painter_.end();
}

int PainterDevice::printableWidth() const
{
    return device_->width();
}

int PainterDevice::printableHeight() const
{
    return device_->height();
}

bool PainterDevice::startDoc(const QString &documentName)
{
    origin_ = {};
    if (painter_.isActive()) {
        // A further job in the same file starts on a fresh page.
        needNewPage_ = true;
        return true;
    }
    if (auto *printer = dynamic_cast<QPrinter *>(device_))
        printer->setDocName(documentName);
    else if (auto *writer = dynamic_cast<QPdfWriter *>(device_))
        writer->setTitle(documentName);
    if (!painter_.begin(device_)) {
        error_ = QStringLiteral("не удалось начать печать");
        return false;
    }
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
    needNewPage_ = false;
    return true;
}

void PainterDevice::startPage()
{
    // QPainter opens the first page itself; every later page is asked for.
    if (needNewPage_ && painter_.isActive() && !device_->newPage())
        error_ = QStringLiteral("не удалось начать новую страницу");
    needNewPage_ = false;
    pageOpen_ = true;
}

void PainterDevice::endPage()
{
    pageOpen_ = false;
    needNewPage_ = true;
}

bool PainterDevice::endDoc()
{
    if (mode_ == Mode::OneFile)
        return painter_.isActive() && error_.isEmpty();
    return finish();
}

bool PainterDevice::finish()
{
    if (!painter_.isActive())
        return false;
    const bool ended = painter_.end();
    if (!ended && error_.isEmpty())
        error_ = QStringLiteral("задание не удалось завершить");
    return ended && error_.isEmpty();
}

FontSpec PainterDevice::selectFont(const FontSpec &font)
{
    return std::exchange(font_, font);
}

PenSpec PainterDevice::selectPen(const PenSpec &pen)
{
    return std::exchange(pen_, pen);
}

const PainterDevice::SizedFont &PainterDevice::currentFont()
{
    const quint64 key = (static_cast<quint64>(static_cast<quint32>(font_.cellHeight)) << 32)
        | static_cast<quint32>(font_.weight);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        SizedFont sized;
        sized.font = CellSizedFont(font_, device_, &sized.baseline);
        it = fonts_.insert(key, sized);
    }
    return *it;
}

void PainterDevice::textOut(int x, int y, const QString &text)
{
    if (!painter_.isActive() || text.isEmpty())
        return;
    const SizedFont &sized = currentFont();
    painter_.setFont(sized.font);
    const QPointF topLeft = origin_ + QPointF(x, y);
    // Text stands on an opaque white cell, so it hides what was drawn under it.
    const double advance = QFontMetricsF(sized.font, device_).horizontalAdvance(text);
    painter_.fillRect(QRectF(topLeft, QSizeF(advance, std::max(1, font_.cellHeight))), Qt::white);
    painter_.setPen(QPen(Qt::black));
    painter_.drawText(topLeft + QPointF(0, sized.baseline), text);
}

int PainterDevice::measureText(const QString &text)
{
    const SizedFont &sized = currentFont();
    return QFontMetrics(sized.font, device_).horizontalAdvance(MeasuredText(text));
}

void PainterDevice::moveTo(int x, int y)
{
    current_ = origin_ + QPointF(x, y);
}

void PainterDevice::lineTo(int x, int y)
{
    const QPointF to = origin_ + QPointF(x, y);
    if (painter_.isActive()) {
        painter_.setPen(QPen(Qt::black, pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.drawLine(current_, to);
    }
    current_ = to;
}

void PainterDevice::setViewportOrigin(int x, int y)
{
    origin_ = QPointF(x, y);
}
