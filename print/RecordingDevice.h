#pragma once

#include "DrawDevice.h"

#include <functional>
#include <vector>

// Keeps every call in order instead of drawing, for tests and benchmarks.
// Text widths come from a deterministic function of the text and the font:
// by default every measured character is half the cell height wide.
class RecordingDevice : public DrawDevice {
public:
    enum class Op { StartDoc, StartPage, EndPage, EndDoc, SelectFont, SelectPen, TextOut, MoveTo, LineTo, SetViewportOrigin };

    struct Call {
        Op op;
        int x = 0;
        int y = 0;
        QString text;   // TextOut, StartDoc
        FontSpec font;  // SelectFont: the font selected; TextOut: the font in effect
        PenSpec pen;    // SelectPen: the pen selected; LineTo: the pen in effect

        bool operator==(const Call &) const = default;
    };

    // A text as it lands on the page: device point (viewport origin added), font and page index.
    struct Text {
        int page;
        int x;
        int y;
        QString text;
        FontSpec font;
        bool operator==(const Text &) const = default;
    };
    // A line as it lands on the page, from the last moveTo (or lineTo) to its end.
    struct Line {
        int page;
        int x1, y1, x2, y2;
        int penWidth;
        bool operator==(const Line &) const = default;
    };

    using WidthFunction = std::function<int(const QString &measured, const FontSpec &font)>;

    RecordingDevice(int printableWidth, int printableHeight);

    void setWidthFunction(WidthFunction fn) { width_ = std::move(fn); }
    void setStartDocResult(bool ok) { startDocResult_ = ok; }

    const std::vector<Call> &calls() const { return calls_; }
    std::vector<Text> texts() const;
    std::vector<Line> lines() const;
    int pageCount() const;
    const FontSpec &currentFont() const { return font_; }
    const PenSpec &currentPen() const { return pen_; }
    void clear() { calls_.clear(); }

    int printableWidth() const override { return width; }
    int printableHeight() const override { return height; }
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

    int width;
    int height;

private:
    std::vector<Call> calls_;
    WidthFunction width_;
    FontSpec font_;
    PenSpec pen_;
    bool startDocResult_ = true;
};
