#pragma once

#include "DrawDevice.h"

#include <QHash>
#include <QPainter>
#include <QPointF>
#include <QRawFont>

class QPagedPaintDevice;

// Draws with QPainter on a printer or a PDF writer. Device pixels are the
// paint device's own; the printable area is its paint rectangle.
//
// In "one file" mode several jobs go into the same output one after the
// other (the PDF export): a later startDoc only begins a new page, endDoc
// leaves the output open, and finish() closes it.
class PainterDevice : public DrawDevice {
public:
    enum class Mode { OneJob, OneFile };

    explicit PainterDevice(QPagedPaintDevice *device, Mode mode = Mode::OneJob);
    ~PainterDevice() override;

    // Closes the output of a OneFile device; false if it could not be written.
    bool finish();
    QString lastError() const { return error_; }

    int printableWidth() const override;
    int printableHeight() const override;
    bool startDoc(const QString &documentName) override;
    void startPage() override;
    void endPage() override;
    bool endDoc() override;
    FontSpec selectFont(const FontSpec &font) override;
    PenSpec selectPen(const PenSpec &pen) override;
    void textOut(int x, int y, const QString &text) override;
    int measureText(const QString &text) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void setViewportOrigin(int x, int y) override;

private:
    struct SizedFont {
        QRawFont font;
        double baseline; // from the top of the cell
    };
    const SizedFont &currentFont();
    // Glyphs of `text` and their advances, each a whole pixel as printers lay text out.
    void Layout(const SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances) const;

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
    bool pageOpen_ = false;
    bool needNewPage_ = false;
    QString error_;
};
