#pragma once

#include "draw/DrawDevice.h"
#include "draw/SheetFonts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QPageLayout>
#include <QPointF>

#include <map>
#include <optional>
#include <vector>

class QIODevice;

// Writes the sheets straight into a PDF file: text as the printer's glyph
// runs, with the face embedded as a subset of the glyphs drawn, rules as
// strokes. It lays out exactly as PainterDevice does (same fonts, same
// glyph-by-glyph advances, same culling of cells wholly off the page), so the
// paper does not change; it only skips what a general-purpose PDF writer
// spends on text it can be told nothing about in advance.
//
// Every job goes into the same file; pages are written out as they end, so
// memory stays that of one page whatever the record's size.
//
// The file is PDF/A-1b, for archives: XMP metadata that repeats the document's
// information, a gray output intent (every colour on the sheets is DeviceGray)
// and each face's CIDSet. It is tagged, in Russian, for readers and screen
// readers: a section per sheet; in it the sheet's parts as the sheets name
// them (DrawDevice::BeginPart): its title a heading, a value or a sentence
// over several lines one paragraph, its lists tables of rows of header and
// data cells; every other text a paragraph of its own; all in the order
// drawn (the order the paper reads in). The form's rules and the white cells
// under the texts are marked as artifacts.
class PdfDevice : public DrawDevice {
public:
    // `out` must be open for writing; `title` goes into the document's
    // information; the sheets are laid out in device pixels of `resolution`
    // per inch, as on a printer of that resolution.
    PdfDevice(QIODevice *out, const QString &title, int resolution = kResolution);
    ~PdfDevice() override;

    // The paper of the pages begun from now on. The sheets are drawn inside
    // `printable` (device pixels from the top-left of the layout's paint
    // rectangle, as a printer's QPainter counts them); empty: all of the
    // paint rectangle.
    void SetPageLayout(const QPageLayout &layout, const QRectF &printable = {});
    // The names of the sheets drawn from now on, one per page in order: each
    // page's section carries its sheet's name.
    void SetSheetNames(std::vector<QString> names);
    // Writes the fonts and the document's tables; fails if anything could not
    // be written or a face could not be embedded.
    Result<> Finish();

    int PrintableWidth() const override;
    int PrintableHeight() const override;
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

    // Device pixels per inch, as a printer's PDF has them.
    static constexpr int kResolution = 1200;

private:
    struct Face {
        QRawFont font;
        QByteArray file;             // the file `font` is made from, its tables read in place
        int object = 0;              // the font dictionary's object number; named /F<object> on the pages
        QHash<quint64, quint16> ids; // by glyph and the character it shows
        std::vector<quint32> glyphs; // the face's glyph for each code
        std::vector<char32_t> text;  // what each code shows, for copying text out
    };

    int NewObject();
    void Write(const QByteArray &bytes);
    void Flush();
    void StartObject(int object);
    void WriteStream(int object, const QByteArray &data, const QByteArray &extra = {});
    Face &FaceFor(int weight, const QRawFont &font);
    Result<> WriteFace(const Face &face);
    void SetFill(int gray);
    int AddElement(const QByteArray &type, int parent, const TextPart &part = {});
    int TextElement();
    void WriteStructure(int page);
    void BeginArtifact();
    void EndArtifact();

    QIODevice *out_;
    QString title_;
    qint64 written_ = 0;                                 // including what waits in unwritten_
    QCryptographicHash digest_{QCryptographicHash::Md5}; // of every byte: the document's /ID
    static constexpr qsizetype kPiece = 32 * 1024;       // written to out_ at a time, at least
    QByteArray unwritten_;
    std::vector<qint64> offsets_; // by object number; 0 while not yet written
    std::vector<int> pageObjects_;
    std::optional<Failure> failure_;

    int resolution_;
    QPageLayout layout_;
    QSize pixels_;
    QPointF printableOrigin_; // device pixels from the paint rectangle's top-left, fractions included
    QSize paintPixels_;       // what a cell must touch to be drawn, as on a printer
    bool pageOpen_ = false;
    QByteArray content_;
    int fill_ = -1; // gray level of the open page's fill colour; -1 unknown
    int strokeWidth_ = -1;
    bool inArtifact_ = false;       // within the open page's artifact marked content
    int texts_ = 0;                 // marked texts on the open page: the next one's MCID
    std::map<int, QString> readAs_; // by MCID on the open page: a text that reads other than drawn

    // The open page's structure: its section (the first element) and the
    // elements of the parts texts were drawn in. A part becomes an element
    // only when a text of it is drawn, so the rows of a long list that runs
    // past the sheet's edge cost nothing.
    struct Element {
        QByteArray type;       // the standard structure type: Sect, H1, P, Table, TR, TH, TD
        int parent = -1;       // in elements_; none for the section
        std::vector<int> kids; // in reading order: elements by index, marked texts as -1 - MCID
        int columns = 1;       // a cell's span
        int rows = 1;
    };
    struct OpenPart {
        TextPart part;
        bool merged = false;              // a text part within a text part: the texts are the outer one's
        int element = -1;                 // once a text of it is drawn
        std::vector<TextPart> emptyCells; // a row's cells that ended empty before it had an element
    };
    std::vector<Element> elements_;
    std::vector<OpenPart> openParts_; // innermost last

    // The structure: the document's element holds a section per page.
    std::vector<QString> sheetNames_;
    size_t nextSheet_ = 0;
    std::vector<int> sections_;     // by page
    std::vector<int> parentArrays_; // by page: the elements of its marked texts, by MCID

    SheetFonts fonts_;
    std::map<int, Face> faces_; // by weight, in a fixed order: the same record gives the same bytes
    FontChoice font_;
    PenChoice pen_;
    QPointF current_;
    QPointF origin_;
};
