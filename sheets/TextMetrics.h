#pragma once

#include "DrawDevice.h"

#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

// The face the sheets print with, sized and measured as printers size and
// measure it. Whatever draws the sheets for paper and whatever checks what
// fits on paper measure through this, so both see the same widths.
class SheetFonts {
public:
    struct SizedFont {
        QRawFont font;
        double baseline; // from the top of the cell
    };

    // The face at the size of `spec`'s cell (ascent + descent, not the em).
    const SizedFont &Font(const FontSpec &spec);
    // Glyphs of `text` and their advances, each a whole pixel as printers lay text out.
    static void Layout(const SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances);
    // The width of `text` as it is laid out (mnemonic prefixes are the caller's business).
    int Width(const FontSpec &spec, const QString &text);

private:
    struct Face {
        QRawFont font;
        double cellPerPixel; // cell height per pixel of em size
        double ascentShare;  // of the cell
    };
    QHash<quint64, SizedFont> fonts_;
    QHash<int, Face> faces_; // by weight
};
