#include "PainterDevice.h"

#include <QFont>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

QFont ArialFont(int weight, int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

} // namespace

PainterDevice::PainterDevice(QPagedPaintDevice *device, Mode mode) : device_(device), mode_(mode)
{
}

PainterDevice::~PainterDevice()
{
    if (painter_.isActive())
        painter_.end();
}

void PainterDevice::SetPrintableArea(const QRect &area)
{
    printableArea_ = area;
    origin_ = printableArea_.topLeft();
}

int PainterDevice::PrintableWidth() const
{
    return printableArea_.isEmpty() ? device_->width() : printableArea_.width();
}

int PainterDevice::PrintableHeight() const
{
    return printableArea_.isEmpty() ? device_->height() : printableArea_.height();
}

Result<> PainterDevice::StartDoc(const QString &)
{
    origin_ = printableArea_.topLeft();
    if (painter_.isActive()) {
        // A further job in the same file starts on a fresh page.
        needNewPage_ = true;
        return {};
    }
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
    // QPainter opens the first page itself; every later page is asked for.
    if (needNewPage_ && painter_.isActive() && !device_->newPage() && !failure_)
        failure_ = Failure{QStringLiteral("не удалось начать новую страницу"), {}};
    needNewPage_ = false;
    pageOpen_ = true;
}

void PainterDevice::EndPage()
{
    pageOpen_ = false;
    needNewPage_ = true;
}

Result<> PainterDevice::EndDoc()
{
    if (mode_ == Mode::OneJob)
        return Finish();
    if (!painter_.isActive())
        return Failure{QStringLiteral("принтер не принял задание"), {}};
    if (failure_)
        return *failure_;
    return {};
}

Result<> PainterDevice::Finish()
{
    if (!painter_.isActive())
        return Failure{QStringLiteral("принтер не принял задание"), {}};
    const bool ended = painter_.end();
    if (!ended && !failure_)
        failure_ = Failure{QStringLiteral("задание не удалось завершить"), {}};
    if (failure_)
        return *failure_;
    return {};
}

FontSpec PainterDevice::SelectFont(const FontSpec &font)
{
    return std::exchange(font_, font);
}

PenSpec PainterDevice::SelectPen(const PenSpec &pen)
{
    return std::exchange(pen_, pen);
}

// The sheets ask for a font by the height of its character cell (ascent +
// descent), as printers have always been given it; Qt sizes a font by its em.
// The em is scaled so the cell comes out at the height asked for.
PainterDevice::SizedFont &PainterDevice::CurrentFont()
{
    const quint64 key
        = (static_cast<quint64>(static_cast<quint32>(font_.cellHeight)) << 32) | static_cast<quint32>(font_.weight);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return *it;

    // One face per weight is looked up through the font database; every size
    // is then a resized copy of it, which is far cheaper than a new lookup.
    auto face = faces_.find(font_.weight);
    if (face == faces_.end()) {
        constexpr int probeSize = 1000;
        Face loaded{QRawFont::fromFont(ArialFont(font_.weight, probeSize)), 1.0, 0.8};
        const double cell = loaded.font.ascent() + loaded.font.descent();
        if (cell > 0) {
            loaded.cellPerPixel = cell / probeSize;
            loaded.ascentShare = loaded.font.ascent() / cell;
        }
        face = faces_.insert(font_.weight, loaded);
    }
    const int cell = std::max(1, font_.cellHeight);
    SizedFont sized{face->font, cell * face->ascentShare, {}, {}};
    sized.font.setPixelSize(std::max(1.0, std::round(cell / face->cellPerPixel)));
    return *fonts_.insert(key, sized);
}

const PainterDevice::Glyph &PainterDevice::GlyphOf(SizedFont &font, char16_t c) const
{
    constexpr char16_t commonEnd = 0x0500; // Latin and Cyrillic
    Glyph *glyph = nullptr;
    if (c < commonEnd) {
        if (font.common.empty())
            font.common.resize(commonEnd);
        glyph = &font.common[c];
    } else {
        glyph = &font.others[c];
    }
    if (!glyph->known) {
        const QList<quint32> indexes = font.font.glyphIndexesForString(QString(QChar(c)));
        glyph->index = indexes.value(0);
        const QList<QPointF> design = font.font.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
        glyph->advance = design.isEmpty() ? 0 : static_cast<int>(std::lround(design[0].x()));
        glyph->known = true;
    }
    return *glyph;
}

void PainterDevice::Layout(SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances) const
{
    // Laid out glyph by glyph, unkerned and unshaped, as printer text always
    // was; it is also far cheaper than shaping every label.
    const bool simple = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    if (!simple) {
        // A character beyond the first plane takes two code units: leave it to the font.
        *glyphs = font.font.glyphIndexesForString(text);
        const QList<QPointF> design = font.font.advancesForGlyphIndexes(*glyphs, QRawFont::UseDesignMetrics);
        advances->resize(design.size());
        for (qsizetype i = 0; i < design.size(); ++i)
            (*advances)[i] = static_cast<int>(std::lround(design[i].x()));
        return;
    }
    glyphs->resize(text.size());
    advances->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph &glyph = GlyphOf(font, text[i].unicode());
        (*glyphs)[i] = glyph.index;
        (*advances)[i] = glyph.advance;
    }
}

bool PainterDevice::OnPage(const QRectF &cell) const
{
    const QRectF page(painter_.window());
    const QRectF shown = painter_.worldTransform().mapRect(cell);
    return shown.left() < page.right() && shown.right() > page.left() && shown.top() < page.bottom()
        && shown.bottom() > page.top();
}

void PainterDevice::TextOut(int x, int y, const QString &text)
{
    if (!painter_.isActive() || text.isEmpty())
        return;
    // The sheets let a long list run on past the sheet's edge, where nothing
    // of it shows; it is left out of the output rather than drawn there. The
    // cell is widened by its height on every side, so that no part of a glyph
    // that reaches beyond its cell is lost. Whether the cell is wholly below,
    // above or right of the page is known before its text is laid out.
    const int cellHeight = std::max(1, font_.cellHeight);
    const QPointF topLeft = origin_ + QPointF(x, y);
    constexpr double unbounded = 1e9;
    if (!OnPage(QRectF(topLeft, QSizeF(unbounded, cellHeight)).adjusted(-cellHeight, -cellHeight, 0, cellHeight)))
        return;
    SizedFont &sized = CurrentFont();
    QList<quint32> glyphs;
    QList<int> advances;
    Layout(sized, text, &glyphs, &advances);
    QList<QPointF> positions(glyphs.size());
    int pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        positions[i] = QPointF(pen, sized.baseline);
        pen += advances[i];
    }
    const QRectF cell(topLeft, QSizeF(pen, cellHeight));
    if (!OnPage(cell.adjusted(-cellHeight, -cellHeight, cellHeight, cellHeight)))
        return;
    // Text stands on an opaque white cell, so it hides what was drawn under it.
    painter_.fillRect(cell, Qt::white);
    QGlyphRun run;
    run.setRawFont(sized.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter_.setPen(QPen(Qt::black));
    painter_.drawGlyphRun(topLeft, run);
}

int PainterDevice::MeasureText(const QString &text)
{
    SizedFont &font = CurrentFont();
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); })) {
        QList<quint32> glyphs;
        QList<int> advances;
        Layout(font, MeasuredText(text), &glyphs, &advances);
        return std::accumulate(advances.cbegin(), advances.cend(), 0);
    }
    // As MeasuredText() reads it, without making the copy: DrawWrapped
    // measures every word of every wrapped text.
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                width += GlyphOf(font, u'&').advance;
                ++i;
            }
            continue;
        }
        width += GlyphOf(font, text[i].unicode()).advance;
    }
    return width;
}

void PainterDevice::MoveTo(int x, int y)
{
    current_ = origin_ + QPointF(x, y);
}

void PainterDevice::LineTo(int x, int y)
{
    const QPointF to = origin_ + QPointF(x, y);
    if (painter_.isActive()) {
        painter_.setPen(QPen(Qt::black, pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.drawLine(current_, to);
    }
    current_ = to;
}

void PainterDevice::SetViewportOrigin(int x, int y)
{
    // The sheets count from the corner of the printable area.
    origin_ = printableArea_.topLeft() + QPointF(x, y);
}
