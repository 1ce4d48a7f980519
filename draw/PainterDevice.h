#pragma once

#include "draw/DrawDevice.h"
#include "draw/SheetFonts.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

class QPagedPaintDevice;

// Pages painted one at a time on whatever the owner provides for each (the
// preview's images), instead of a printer's pages.
class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // The printable area in device pixels, read when a job starts.
    virtual QSize PrintableSize() const = 0;
    // The painter for page `index` (counted over all jobs drawn through the
    // device), already mapping device pixels onto its surface; nullptr skips
    // the page's drawing, though it is still laid out.
    virtual QPainter *BeginPage(int index) = 0;
    virtual void EndPage(int index) = 0;
};

// Draws with QPainter on a printer, one job per device. Device pixels are
// the paint device's own; the printable area is its paint rectangle.
//
// The job's title, page size, orientation and margins are the paint device's
// own: whoever made the device set them up before drawing.
class PainterDevice : public DrawDevice {
public:
    explicit PainterDevice(QPagedPaintDevice *device);
    // Every page of every job on the canvas; nothing to finish.
    explicit PainterDevice(PageCanvas *canvas);
    ~PainterDevice() override;

    // Draws inside `area` (device pixels) instead of the whole paint
    // rectangle: the printable area of a page set up without margins. An
    // empty area means the paint rectangle.
    void SetPrintableArea(const QRectF &area);

    int PrintableWidth() const override;
    int PrintableHeight() const override;
    Result<> StartDoc(const QString &documentName) override;
    void StartPage() override;
    void EndPage() override;
    Result<> EndDoc() override;
    FontChoice SelectFont(const FontChoice &font) override;
    PenChoice SelectPen(const PenChoice &pen) override;
    void TextOut(int x, int y, const SheetText &text) override;
    int MeasureText(const QString &text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetViewportOrigin(int x, int y) override;

private:
    // The painter of the page being drawn, or nullptr when nothing is painted.
    QPainter *Painter();
    // Whether any of a cell (in the sheet's device pixels) falls on the page
    // `painter` paints.
    static bool OnPage(const QPainter &painter, const QRectF &cell);

    QPagedPaintDevice *device_ = nullptr;
    PageCanvas *canvas_ = nullptr;
    QPainter painter_;
    QPainter *canvasPainter_ = nullptr;
    int canvasPage_ = 0;
    // Qt's own PDF writer (a PDF file chosen in the print dialog) keeps text
    // as text only in a face it can find by its file.
    SheetFonts fonts_{SheetFonts::FaceSource::QtDatabase};
    FontChoice font_;
    PenChoice pen_;
    QPointF current_;
    QPointF origin_;
    QRectF printableArea_; // a corner of fractional pixels, a size of whole ones
    bool pageOpen_ = false;
    bool needNewPage_ = false;
    std::optional<Failure> failure_; // the first thing that went wrong in the job
};
