#pragma once

#include "draw/SheetText.h"
#include "record/Failure.h"

#include <QPointF>
#include <QRectF>
#include <QString>

// A text font as the sheets ask for it: the height of the character cell in
// device pixels (ascent + descent, not the em size) and a weight, 400 or 700.
// The face is always "Arial".
struct FontChoice {
    int cellHeight = 0;
    int weight = 400;

    bool operator==(const FontChoice &) const = default;
};

// A solid black pen; width 0 draws the thinnest line the device has.
struct PenChoice {
    int width = 0;

    bool operator==(const PenChoice &) const = default;
};

// What a run of drawn texts is to a reader, where it is more than a text of
// its own: a heading, a paragraph of several lines (one value wrapped, or one
// sentence of the form over two lines), or a table with its rows and its
// header and data cells. The sheets open and close parts around what they
// draw; parts nest as opened, a table holding rows and a row holding cells.
// A text drawn outside a heading, paragraph or cell is a paragraph of its
// own; a paragraph opened inside a heading, paragraph or cell is part of it.
struct TextPart {
    enum class Kind { Paragraph, Heading, Table, Row, HeaderCell, Cell };

    Kind kind = Kind::Paragraph;
    // A cell's span, in the table's columns and rows.
    int columns = 1;
    int rows = 1;

    bool operator==(const TextPart &) const = default;
};

// What the sheets need of a printer: select a font or a pen (getting back the
// one that was selected, so it can be put back), put text by the top-left
// corner of its cell on an opaque white cell (knowing which fields of the
// record it shows and which part of the sheet it belongs to), measure text,
// draw lines, move the viewport origin, and bracket pages and documents. All
// coordinates are device pixels.
class DrawDevice {
public:
    virtual ~DrawDevice() = default;

    // The printable area in device pixels (the original's HORZRES/VERTRES).
    virtual int PrintableWidth() const = 0;
    virtual int PrintableHeight() const = 0;

    // Fails when the job could not be opened (no printer, file not writable).
    virtual Result<> StartDoc(const QString &documentName) = 0;
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    // Fails when the finished job could not be handed over.
    virtual Result<> EndDoc() = 0;

    virtual FontChoice SelectFont(const FontChoice &font) = 0;
    virtual PenChoice SelectPen(const PenChoice &pen) = 0;

    // The text carries the fields it shows; a device that only draws ignores them.
    virtual void TextOut(int x, int y, const SheetText &text) = 0;
    // The texts drawn until the matching EndPart make up `part`. Nothing is
    // drawn for it: a device that only draws ignores both, a device that keeps
    // the sheet's structure for readers (the tagged PDF) makes an element of it.
    virtual void BeginPart(const TextPart &part);
    virtual void EndPart();
    // The width of a text in the selected font, measured as a menu caption is:
    // a single '&' is a mnemonic prefix and takes no room, "&&" is one '&'.
    // Text is measured character by character, without kerning: a text split
    // before a space measures the sum of its two parts (DrawWrapped counts on it).
    virtual int MeasureText(const QString &text) = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;

    // Every later device point is shifted by this origin (until it is set again).
    virtual void SetViewportOrigin(int x, int y) = 0;
};

// The text that measuring takes into account, with mnemonic prefixes removed.
QString MeasuredText(const QString &text);

// Where a text cell drawn at `topLeft` may leave ink: the cell widened by its
// height on every side, as glyphs reach beyond their cell. A device that
// leaves out the texts a long list runs on with past the sheet's edge judges
// each by this, first with kUnknownWidth (before its text is laid out).
QRectF InkReach(QPointF topLeft, double width, int cellHeight);
inline constexpr double kUnknownWidth = 1e9;
