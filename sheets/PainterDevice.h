#pragma once

#include "DrawDevice.h"

#include <QHash>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include <optional>
#include <vector>

class QPagedPaintDevice;

// Draws with QPainter on a printer or a PDF writer. Device pixels are the
// paint device's own; the printable area is its paint rectangle.
//
// In "one file" mode several jobs go into the same output one after the
// other (the PDF export): a later StartDoc only begins a new page, EndDoc
// leaves the output open, and Finish() closes it.
//
// The job's title, page size, orientation and margins are the paint device's
// own: whoever made the device set them up before drawing.
class PainterDevice : public DrawDevice {
public:
    enum class Mode { OneJob, OneFile };

    explicit PainterDevice(QPagedPaintDevice *device, Mode mode = Mode::OneJob);
    ~PainterDevice() override;

    // Closes the output of a OneFile device; fails if it could not be written.
    Result<> Finish();

    // Draws inside `area` (device pixels) instead of the whole paint
    // rectangle: the printable area of a page set up without margins. An
    // empty area means the paint rectangle.
    void SetPrintableArea(const QRect &area);

    int PrintableWidth() const override;
    int PrintableHeight() const override;
    Result<> StartDoc(const QString &documentName) override;
    void StartPage() override;
    void EndPage() override;
    Result<> EndDoc() override;
    FontSpec SelectFont(const FontSpec &font) override;
    PenSpec SelectPen(const PenSpec &pen) override;
    void TextOut(int x, int y, const QString &text) override;
    int MeasureText(const QString &text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetViewportOrigin(int x, int y) override;

private:
    // A character's glyph in one font and size, and its advance in whole pixels.
    struct Glyph {
        quint32 index = 0;
        int advance = 0;
        bool known = false;
    };
    struct SizedFont {
        QRawFont font;
        double baseline; // from the top of the cell
        // Looked up once per character: the sheets draw the same few hundred
        // characters over and over. The common ones (Latin, Cyrillic) by index.
        std::vector<Glyph> common;
        QHash<char16_t, Glyph> others;
    };
    SizedFont &CurrentFont();
    const Glyph &GlyphOf(SizedFont &font, char16_t c) const;
    // Glyphs of `text` and their advances, each a whole pixel as printers lay text out.
    void Layout(SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances) const;
    // Whether any of a cell (in the sheet's device pixels) falls on the page.
    bool OnPage(const QRectF &cell) const;

    QPagedPaintDevice *device_;
    Mode mode_;
    QPainter painter_;
    QHash<quint64, SizedFont> fonts_;
    struct Face {
        QRawFont font;
        double cellPerPixel; // cell height per pixel of em size
        double ascentShare;  // of the cell
    };
    QHash<int, Face> faces_; // by weight
    FontSpec font_;
    PenSpec pen_;
    QPointF current_;
    QPointF origin_;
    QRect printableArea_;
    bool pageOpen_ = false;
    bool needNewPage_ = false;
    std::optional<Failure> failure_; // the first thing that went wrong in the job
};
