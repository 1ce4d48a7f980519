#pragma once

#include "draw/DrawDevice.h"
#include "record/Failure.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

// The face the sheets print with, sized and measured as printers size and
// measure it. Whatever draws the sheets for paper and whatever checks what
// fits on paper measure through this, so both see the same widths.
class SheetFonts {
public:
    // Where the face comes from: the copy read into memory (LoadedFace), or,
    // for a QPainter on Qt's own PDF writer, which embeds only a face it can
    // find by its file and draws any other as outlines, Qt's font database,
    // asked only once the face check has passed (with no face at all, Qt's
    // stand-in crashes when asked about itself).
    enum class FaceSource { Memory, QtDatabase };
    explicit SheetFonts(FaceSource source = FaceSource::Memory) : source_(source) { }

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
        // characters over and over. The common ones (ASCII, Russian) by index.
        std::vector<Glyph> common;
        QHash<char16_t, Glyph> others;
        // The face's advances in font units, by glyph (its horizontal metrics),
        // and the scale FreeType lays them out at for this size (16.16): a
        // glyph's advance is then worked out as FreeType works it out, without
        // loading the glyph. Empty: asked of the font, glyph by glyph.
        std::shared_ptr<const std::vector<quint16>> designAdvances = {};
        qint64 scale = 0;
    };

    // The face the sheets print with at a weight (400 or 700), at kProbeSize
    // pixels to the em: the one fontconfig picks for "Arial", read from its
    // file once per process and kept in memory, and made into a face once per
    // thread, for that thread only. Invalid when there is none.
    static QRawFont LoadedFace(int weight);
    // The file LoadedFace is made from, as read (of a collection, the face
    // fontconfig picked in it, as a file of its own); empty when there is none.
    static QByteArray LoadedFaceFile(int weight);
    // The same face as Qt's font database finds it, for FaceSource::QtDatabase.
    static QRawFont QtDatabaseFace(int weight);
    static constexpr int kProbeSize = 1000;
    static constexpr char16_t kStandIn = u'?';

    // The face at the size of `wanted`'s cell (ascent + descent, not the em).
    // The sizes of the Memory source, with the glyphs looked up in them, are
    // kept once per thread and shared by every SheetFonts of it: the paper
    // check, the drawing and every record of a batch measure the same letters.
    // The reference holds as long as the thread (or this SheetFonts).
    SizedFont &Font(const FontChoice &wanted);
    // Glyphs of `text` and their advances, each a whole pixel as printers lay text out.
    // A character the face lacks is laid out as kStandIn, as saving the record
    // writes a character Windows-1251 lacks: the face's missing-glyph box is
    // no letter, and a PDF for the archive must not draw it.
    static void Layout(SizedFont &font, const QString &text, QList<quint32> *glyphs, QList<int> *advances);
    // The width of `text` as it is laid out, every character as it stands.
    int Width(const FontChoice &wanted, const QString &text);
    // The width of `text` measured as a menu caption is (DrawDevice::MeasureText).
    int CaptionWidth(const FontChoice &wanted, const QString &text);

private:
    struct ThreadOwn { };
    // The one of this thread that the others of the Memory source share.
    explicit SheetFonts(ThreadOwn) : source_(FaceSource::Memory), shares_(false) { }
    static SheetFonts &OfThisThread();
    static const Glyph &GlyphOf(SizedFont &font, char16_t c);

    struct Face {
        QRawFont font;
        double cellPerPixel;                                          // cell height per pixel of em size
        double ascentShare;                                           // of the cell
        std::shared_ptr<const std::vector<quint16>> designAdvances{}; // see SizedFont; none for Qt's font database
    };
    // The design advance of glyph `index` at `font`'s size, in whole pixels,
    // as QRawFont::advancesForGlyphIndexes with design metrics gives it.
    static int DesignAdvance(const SizedFont &font, quint32 index);
    FaceSource source_;
    bool shares_ = source_ == FaceSource::Memory;  // the thread's sizes instead of fonts_
    std::unordered_map<quint64, SizedFont> fonts_; // references stay valid as it grows
    QHash<int, Face> faces_;                       // by weight
};

// The sheets are laid out for Arial's letter widths, and the face must draw
// what they measure. Fails, saying what is wrong with each face and naming
// the package that provides the right ones, when there is no face at all,
// when the regular face or the bold one is missing, unreadable, of another
// family or slanted, or when, whatever its name, one character the sheets can
// print (kArialAdvances) is missing from it, of another width than in Arial
// or Arial Bold, or without an outline (a face cut short or damaged). Checked
// once per process.
Result<> CheckSheetFace();

// The Debian package that holds Liberation Sans 2 on this system:
// fonts-liberation2 up to Debian 12, fonts-liberation from Debian 13 on (where
// fonts-liberation2 is an empty package that brings it in). Decided from the
// release (/etc/os-release); elsewhere the name that brings Liberation 2 on both.
QString LiberationPackage();
// The same from the text of /etc/os-release.
QString LiberationPackageFor(const QString &osRelease);
