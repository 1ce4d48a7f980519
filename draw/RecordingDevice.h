#pragma once

#include "draw/DrawDevice.h"

#include <optional>
#include <vector>

// Keeps every call in order instead of drawing, for tests and benchmarks.
// Every measured character is half the cell height wide.
class RecordingDevice : public DrawDevice {
public:
    enum class Op {
        StartDoc,
        StartPage,
        EndPage,
        EndDoc,
        SelectFont,
        SelectPen,
        TextOut,
        BeginPart,
        EndPart,
        MoveTo,
        LineTo,
        SetViewportOrigin
    };

    struct Call {
        Op op;
        int x = 0;
        int y = 0;
        QString text;                       // TextOut, StartDoc
        FontChoice font;                    // SelectFont: the font selected; TextOut: the font in effect
        PenChoice pen;                      // SelectPen: the pen selected; LineTo: the pen in effect
        std::vector<SheetText::Span> spans; // TextOut: the fields the text shows
        TextPart part;                      // BeginPart: the part begun

        bool operator==(const Call &) const = default;
    };

    // A text as it lands on the page: device point (viewport origin added), font and page index.
    struct Text {
        int page;
        int x;
        int y;
        QString text;
        FontChoice font;
        std::vector<SheetText::Span> spans; // the fields the text shows
        bool operator==(const Text &) const = default;
    };
    // A line as it lands on the page, from the last MoveTo (or LineTo) to its end.
    struct Line {
        int page;
        int x1, y1, x2, y2;
        int penWidth;
        bool operator==(const Line &) const = default;
    };

    RecordingDevice(int printableWidth, int printableHeight);

    // Makes every later StartDoc fail with `failure`, as a device that will not take a job.
    void RefuseJobs(Failure failure) { refusal_ = std::move(failure); }

    const std::vector<Call> &Calls() const { return calls_; }
    std::vector<Text> Texts() const;
    std::vector<Line> Lines() const;
    int PageCount() const;
    const FontChoice &CurrentFont() const { return font_; }
    const PenChoice &CurrentPen() const { return pen_; }
    void Clear() { calls_.clear(); }

    int PrintableWidth() const override { return width_; }
    int PrintableHeight() const override { return height_; }
    Result<> StartDoc(const QString &documentName) override;
    void StartPage() override;
    void EndPage() override;
    Result<> EndDoc() override;
    FontChoice SelectFont(const FontChoice &font) override;
    PenChoice SelectPen(const PenChoice &pen) override;
    void TextOut(int x, int y, const SheetText &text) override;
    void BeginPart(const TextPart &part) override;
    void EndPart() override;
    int MeasureText(const QString &text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetViewportOrigin(int x, int y) override;

private:
    int width_;
    int height_;
    std::vector<Call> calls_;
    FontChoice font_;
    PenChoice pen_;
    std::optional<Failure> refusal_;
};
