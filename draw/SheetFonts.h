#pragma once

#include "draw/DrawDevice.h"
#include "record/Failure.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <vector>

// The face the sheets print with, sized and measured as printers size and
// measure it. Whatever draws the sheets for paper and whatever checks what
// fits on paper measure through this, so both see the same widths.
class SheetFonts {
public:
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

    // The face as it is looked up for the sheets, at a weight and an em size in
    // pixels. Each weight is looked up once, at kProbeSize, and resized from there.
    static QFont FaceFont(int weight, int pixelSize);
    static constexpr int kProbeSize = 1000;

    // The face at the size of `wanted`'s cell (ascent + descent, not the em).
    // The reference holds until another size is asked for.
    SizedFont &Font(const FontChoice &wanted);
    // Glyphs of `text` and their advances, each a whole pixel as printers lay text out.
    static void Layout(SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances);
    // The width of `text` as it is laid out, every character as it stands.
    int Width(const FontChoice &wanted, const QString &text);
    // The width of `text` measured as a menu caption is (DrawDevice::MeasureText).
    int CaptionWidth(const FontChoice &wanted, const QString &text);

private:
    static const Glyph &GlyphOf(SizedFont &font, char16_t c);

    struct Face {
        QRawFont font;
        double cellPerPixel; // cell height per pixel of em size
        double ascentShare;  // of the cell
    };
    QHash<quint64, SizedFont> fonts_;
    QHash<int, Face> faces_; // by weight
};

// The sheets are laid out for Arial's letter widths. Fails, naming the missing
// font and the package that provides it, when "Arial" resolves to a face of
// other widths, or to no face that can draw Cyrillic letters at all (a display
// platform without fonts would print every letter as a black box); fails as
// well when the bold face is not Arial Bold or a bold of its widths.
Result<> CheckSheetFace();
