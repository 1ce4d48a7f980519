#include "pdf/PdfDevice.h"

#include "pdf/FontSubset.h"
#include "pdf/OutputProfile.h"
#include "pdf/SourceDateEpoch.h"

#include <libdeflate.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QIODevice>
#include <QPageSize>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Numbers are formatted into a small buffer and appended in one piece: a
// page holds tens of thousands of them.
int FormatInt(char *out, qint64 value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(-(value + 1)) + 1 : quint64(value);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    int length = 0;
    if (negative)
        out[length++] = '-';
    while (n)
        out[length++] = digits[--n];
    return length;
}

void AppendInt(QByteArray &out, qint64 value)
{
    char buffer[24];
    out.append(buffer, FormatInt(buffer, value));
}

// Nine significant digits at most, the fraction cut rather than rounded, and
// no exponent: the way printer PDFs have always written coordinates, so a
// text's position reads back to the same figures it always did.
void AppendReal(QByteArray &out, double value)
{
    char buffer[48];
    int length = 0;
    if (!std::isfinite(value)) {
        out.append('0');
        return;
    }
    if (value < 0) {
        buffer[length++] = '-';
        value = -value;
    }
    if (value >= 4e9) {
        length += FormatInt(buffer + length, qint64(value));
        out.append(buffer, length);
        return;
    }
    quint64 whole = quint64(value);
    qint64 fraction = qint64((value - double(whole)) * 1000000000);
    if (fraction == 1000000000) {
        ++whole;
        fraction = 0;
    }
    int scale = 100000000;
    if (whole == 0) {
        buffer[length++] = '0';
    } else {
        length += FormatInt(buffer + length, qint64(whole));
        for (quint64 w = whole; w; w /= 10) {
            scale /= 10;
            fraction /= 10;
        }
    }
    if (fraction) {
        buffer[length++] = '.';
        for (; scale; scale /= 10)
            buffer[length++] = char('0' + (fraction / scale) % 10);
    }
    out.append(buffer, length);
}

void AppendHex(QByteArray &out, quint32 value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(hex[(value >> shift) & 0xf]);
}

// A text string that holds any character: UTF-16 with its byte-order mark, in hex.
QByteArray TextString(const QString &text)
{
    QByteArray out("<FEFF");
    for (QChar c : text)
        AppendHex(out, c.unicode(), 4);
    out.append('>');
    return out;
}

void AppendUtf16(QByteArray &out, char32_t c)
{
    if (c > 0xffff) {
        AppendHex(out, QChar::highSurrogate(c), 4);
        AppendHex(out, QChar::lowSurrogate(c), 4);
    } else {
        AppendHex(out, c, 4);
    }
}

// What a code gives when its text is copied out: the character drawn, but a
// space for a control character (a line break or a bell in the middle of a
// name) and for a non-character, which is no text anywhere; so the title
// reads them too (DocumentTitle).
char32_t CopiedOut(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control || QChar::isNonCharacter(c) ? U' ' : c;
}

QByteArray Deflated(const QByteArray &data)
{
    // The quickest level: a few hundred bytes more on a page of the forms,
    // a fraction of the time of the others.
    constexpr int kLevel = 1;
    static const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(kLevel), &libdeflate_free_compressor);
    if (!compressor) // out of memory: zlib needs less
        return qCompress(data).sliced(4);
    QByteArray packed(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(data.size()))),
                      Qt::Uninitialized);
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.constData(), size_t(data.size()), packed.data(),
                                                 size_t(packed.size()));
    packed.truncate(qsizetype(size));
    return packed;
}

// When the file was made; SOURCE_DATE_EPOCH (seconds since 1970, the
// reproducible-builds convention) fixes it, so one record and one date give
// the same file.
QDateTime CreationTime()
{
    // A malformed value reaches here only from the window: the command line
    // has refused it before any PDF.
    if (const Result<std::optional<qint64>> epoch = SourceDateEpoch(); epoch && epoch.Value())
        return QDateTime::fromSecsSinceEpoch(*epoch.Value(), QTimeZone::utc());
    return QDateTime::currentDateTimeUtc();
}

bool HoldsText(TextPart::Kind kind)
{
    return kind == TextPart::Kind::Paragraph || kind == TextPart::Kind::Heading || kind == TextPart::Kind::HeaderCell
        || kind == TextPart::Kind::Cell;
}

bool IsCell(TextPart::Kind kind)
{
    return kind == TextPart::Kind::HeaderCell || kind == TextPart::Kind::Cell;
}

// Standard structure types of PDF 1.4, which PDF/A-1 allows without a role
// map. A sheet has one title, so its heading needs no level below it.
QByteArray StructureType(TextPart::Kind kind)
{
    switch (kind) {
    case TextPart::Kind::Paragraph: break;
    case TextPart::Kind::Heading: return QByteArrayLiteral("H1");
    case TextPart::Kind::Table: return QByteArrayLiteral("Table");
    case TextPart::Kind::Row: return QByteArrayLiteral("TR");
    case TextPart::Kind::HeaderCell: return QByteArrayLiteral("TH");
    case TextPart::Kind::Cell: return QByteArrayLiteral("TD");
    }
    return QByteArrayLiteral("P");
}

// The objects every file has, by number.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kInformation = 3;
constexpr int kStructureRoot = 4;
constexpr int kDocumentElement = 5;

void AppendRef(QByteArray &out, int object)
{
    AppendInt(out, object);
    out.append(" 0 R");
}

// Text for XMP, which is XML: the title is the only text from outside, and it
// holds no control characters (DocumentTitle).
QByteArray XmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

PdfDevice::PdfDevice(QIODevice *out, const QString &title, int resolution)
    : out_(out),
      title_(title),
      resolution_(std::max(1, resolution)),
      layout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
{
    SetPageLayout(layout_);
    offsets_.assign(kDocumentElement + 1, 0);
    // The binary comment tells transfer programs the file is not text.
    Write(QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
}

PdfDevice::~PdfDevice() = default;

void PdfDevice::SetPageLayout(const QPageLayout &layout, const QRectF &printable)
{
    layout_ = layout;
    paintPixels_ = layout_.paintRectPixels(resolution_).size();
    pixels_ = printable.isEmpty() ? paintPixels_ : printable.size().toSize();
    printableOrigin_ = printable.isEmpty() ? QPointF() : printable.topLeft();
}

void PdfDevice::SetSheetNames(std::vector<QString> names)
{
    sheetNames_ = std::move(names);
    nextSheet_ = 0;
}

int PdfDevice::NewObject()
{
    offsets_.push_back(0);
    return int(offsets_.size()) - 1;
}

void PdfDevice::Write(const QByteArray &bytes)
{
    // Gathered into pieces: the file is written in a few calls, not one for
    // every object. One piece's room is kept and used again: a whole record
    // gathered at once would be the largest thing in the export's memory.
    written_ += bytes.size();
    digest_.addData(bytes);
    if (unwritten_.capacity() < kPiece)
        unwritten_.reserve(kPiece);
    unwritten_.append(bytes);
    if (unwritten_.size() >= kPiece)
        Flush();
}

void PdfDevice::Flush()
{
    if (!failure_ && !unwritten_.isEmpty() && out_->write(unwritten_) != unwritten_.size())
        failure_ = Failure{QStringLiteral("PDF не удалось записать"), out_->errorString()};
    unwritten_.truncate(0); // the room stays
}

void PdfDevice::StartObject(int object)
{
    offsets_[size_t(object)] = written_;
    QByteArray line;
    AppendInt(line, object);
    line.append(" 0 obj\n");
    Write(line);
}

void PdfDevice::WriteStream(int object, const QByteArray &data, const QByteArray &extra)
{
    const QByteArray packed = Deflated(data);
    StartObject(object);
    QByteArray head("<<\n/Length ");
    AppendInt(head, packed.size());
    head.append("\n/Filter /FlateDecode\n");
    head.append(extra);
    head.append(">>\nstream\n");
    Write(head);
    Write(packed);
    Write(QByteArrayLiteral("\nendstream\nendobj\n"));
}

int PdfDevice::PrintableWidth() const
{
    return pixels_.width();
}

int PdfDevice::PrintableHeight() const
{
    return pixels_.height();
}

Result<> PdfDevice::StartDoc(const QString &)
{
    origin_ = printableOrigin_;
    if (failure_)
        return *failure_;
    return {};
}

void PdfDevice::StartPage()
{
    if (pageOpen_)
        EndPage();
    pageOpen_ = true;
    content_.clear();
    // Device pixels from the top-left corner of the paint rectangle, as the
    // sheets count them.
    const QRectF paint = layout_.paintRect(QPageLayout::Point);
    AppendReal(content_, 72.0 / resolution_);
    content_.append(" 0 0 ");
    AppendReal(content_, -72.0 / resolution_);
    content_.append(' ');
    AppendReal(content_, paint.left());
    content_.append(' ');
    AppendReal(content_, layout_.fullRectPoints().height() - paint.top());
    content_.append(" cm\n1 J 1 j\n");
    fill_ = 0;
    strokeWidth_ = -1;
    inArtifact_ = false;
    texts_ = 0;
    readAs_.clear();
    elements_.clear();
    openParts_.clear();
    AddElement("Sect", -1);
}

void PdfDevice::EndPage()
{
    if (!pageOpen_)
        return;
    pageOpen_ = false;
    EndArtifact();
    const int contents = NewObject();
    WriteStream(contents, content_);
    content_ = QByteArray();

    const int page = NewObject();
    const int pageIndex = int(pageObjects_.size());
    pageObjects_.push_back(page);
    const QRect box = layout_.fullRectPoints();
    QByteArray dict("<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 ");
    AppendInt(dict, box.width());
    dict.append(' ');
    AppendInt(dict, box.height());
    dict.append("]\n/Resources << /Font <<");
    // Every face so far, under its object's number: a page may name faces it
    // does not use.
    for (const auto &[weight, face] : faces_) {
        dict.append(" /F");
        AppendInt(dict, face.object);
        dict.append(' ');
        AppendRef(dict, face.object);
    }
    dict.append(" >> >>\n/Contents ");
    AppendRef(dict, contents);
    dict.append("\n/StructParents ");
    AppendInt(dict, pageIndex);
    dict.append("\n>>\nendobj\n");
    StartObject(page);
    Write(dict);

    WriteStructure(page);
}

// The page's section and its elements, and which element each marked text
// belongs to, for a reader that starts from the page.
void PdfDevice::WriteStructure(int page)
{
    std::vector<int> objects(elements_.size());
    for (int &object : objects)
        object = NewObject();
    std::vector<int> parentOf(size_t(texts_), 0);
    for (size_t i = 0; i < elements_.size(); ++i) {
        const Element &element = elements_[i];
        QByteArray dict("<<\n/Type /StructElem\n/S /" + element.type + "\n/P ");
        AppendRef(dict, element.parent < 0 ? kDocumentElement : objects[size_t(element.parent)]);
        if (i == 0 && nextSheet_ < sheetNames_.size())
            dict.append("\n/T " + TextString(sheetNames_[nextSheet_]));
        dict.append("\n/Pg ");
        AppendRef(dict, page);
        // A cell's column is named by its head: every head here heads a column.
        if (element.type == "TH" || element.type == "TD") {
            QByteArray table;
            if (element.type == "TH")
                table.append(" /Scope /Column");
            for (const auto &[key, span] : {std::pair("ColSpan", element.columns), std::pair("RowSpan", element.rows)})
                if (span > 1) {
                    table.append(" /");
                    table.append(key);
                    table.append(' ');
                    AppendInt(table, span);
                }
            if (!table.isEmpty())
                dict.append("\n/A << /O /Table" + table + " >>");
        }
        // A letter-spaced word is read, and copied, as the word, not letter
        // by letter: the element says so when the word is all of it, a span
        // of its own within it when it is not.
        QByteArray kids;
        std::vector<std::pair<int, int>> spans; // object and MCID
        for (int kid : element.kids) {
            kids.append(' ');
            if (kid >= 0) {
                AppendRef(kids, objects[size_t(kid)]);
                continue;
            }
            const int mcid = -1 - kid;
            parentOf[size_t(mcid)] = objects[i];
            if (element.kids.size() > 1 && readAs_.count(mcid)) {
                spans.push_back({NewObject(), mcid});
                parentOf[size_t(mcid)] = spans.back().first;
                AppendRef(kids, spans.back().first);
            } else {
                AppendInt(kids, mcid);
            }
        }
        if (element.kids.size() == 1)
            dict.append("\n/K" + kids);
        else if (!element.kids.empty())
            dict.append("\n/K [" + kids.mid(1) + ']');
        if (element.kids.size() == 1 && element.kids.front() < 0)
            if (const auto readAs = readAs_.find(-1 - element.kids.front()); readAs != readAs_.end())
                dict.append("\n/ActualText " + TextString(readAs->second));
        dict.append("\n>>\nendobj\n");
        StartObject(objects[i]);
        Write(dict);
        for (const auto &[span, mcid] : spans) {
            QByteArray spanDict("<<\n/Type /StructElem\n/S /Span\n/P ");
            AppendRef(spanDict, objects[i]);
            spanDict.append("\n/Pg ");
            AppendRef(spanDict, page);
            spanDict.append("\n/K ");
            AppendInt(spanDict, mcid);
            spanDict.append("\n/ActualText " + TextString(readAs_.at(mcid)) + "\n>>\nendobj\n");
            StartObject(span);
            Write(spanDict);
        }
    }
    sections_.push_back(objects.front());
    ++nextSheet_;

    const int parents = NewObject();
    parentArrays_.push_back(parents);
    QByteArray array("[");
    for (int parent : parentOf) {
        AppendRef(array, parent);
        array.append(' ');
    }
    array.append("]\nendobj\n");
    StartObject(parents);
    Write(array);
    elements_.clear();
    openParts_.clear();
}

Result<> PdfDevice::EndDoc()
{
    if (pageOpen_)
        EndPage();
    if (failure_)
        return *failure_;
    return {};
}

FontChoice PdfDevice::SelectFont(const FontChoice &font)
{
    return std::exchange(font_, font);
}

PenChoice PdfDevice::SelectPen(const PenChoice &pen)
{
    return std::exchange(pen_, pen);
}

PdfDevice::Face &PdfDevice::FaceFor(int weight, const QRawFont &font)
{
    auto it = faces_.find(weight);
    if (it == faces_.end()) {
        Face face;
        face.font = font;
        face.file = SheetFonts::LoadedFaceFile(weight);
        face.object = NewObject();
        // The missing-glyph box comes first, as in every TrueType face.
        face.ids.insert(0, 0);
        face.glyphs.push_back(0);
        face.text.push_back(0);
        it = faces_.emplace(weight, std::move(face)).first;
    }
    return it->second;
}

// The form's rules and the white cells under the texts are not content a
// reader reads: one artifact runs over each stretch of them.
void PdfDevice::BeginArtifact()
{
    if (!inArtifact_)
        content_.append("/Artifact BMC\n");
    inArtifact_ = true;
}

void PdfDevice::EndArtifact()
{
    if (inArtifact_)
        content_.append("EMC\n");
    inArtifact_ = false;
}

void PdfDevice::SetFill(int gray)
{
    if (fill_ == gray)
        return;
    fill_ = gray;
    content_.append(gray ? "1 g\n" : "0 g\n");
}

void PdfDevice::TextOut(int x, int y, const SheetText &shown)
{
    const QString &text = shown.Text();
    if (!pageOpen_ || text.isEmpty())
        return;
    // As on a printer: a cell wholly off the page is left out.
    const int cellHeight = std::max(1, font_.cellHeight);
    const QPointF topLeft = origin_ + QPointF(x, y);
    const QRectF page(QPointF(0, 0), QSizeF(paintPixels_));
    if (!page.intersects(InkReach(topLeft, kUnknownWidth, cellHeight)))
        return;
    SheetFonts::SizedFont &sized = fonts_.Font(font_);
    QList<quint32> glyphs;
    QList<int> advances;
    SheetFonts::Layout(sized, text, &glyphs, &advances);
    int width = 0;
    for (int advance : advances)
        width += advance;
    if (!page.intersects(InkReach(topLeft, width, cellHeight)))
        return;

    // Text stands on an opaque white cell, so it hides what was drawn under it.
    BeginArtifact();
    SetFill(1);
    AppendReal(content_, topLeft.x());
    content_.append(' ');
    AppendReal(content_, topLeft.y());
    content_.append(' ');
    AppendInt(content_, width);
    content_.append(' ');
    AppendInt(content_, cellHeight);
    content_.append(" re\nf\n");
    EndArtifact();
    SetFill(0);

    Face &face = FaceFor(font_.weight, sized.font);
    if (!shown.ReadAs().isEmpty())
        readAs_[texts_] = shown.ReadAs();
    Element &element = elements_[size_t(TextElement())];
    element.kids.push_back(-1 - texts_);
    content_.append('/' + element.type + " <</MCID ");
    AppendInt(content_, texts_++);
    content_.append(">> BDC\nBT\n/F");
    AppendInt(content_, face.object);
    content_.append(' ');
    AppendReal(content_, sized.font.pixelSize());
    content_.append(" Tf 1 0 0 -1 0 0 Tm\n");
    AppendReal(content_, topLeft.x());
    content_.append(' ');
    // Glyph positions are kept in 64ths of a pixel, as a printer's glyph runs are.
    AppendReal(content_, -(topLeft.y() + std::trunc(sized.baseline * 64) / 64));
    content_.append(" Td ");
    // What each glyph shows, for copying the text out of the PDF.
    const QList<uint> characters = text.toUcs4();
    const bool oneEach = characters.size() == glyphs.size();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Several characters may share one glyph (the hyphen and the soft
        // hyphen, the space and the no-break space): each pair gets a code
        // of its own, drawing the same glyph, so the text copied out of the
        // PDF is the text typed. The codes are two bytes, so 65,536 of them;
        // past the last one a glyph shows as the missing-glyph box. Their
        // widths are not bound by that: an archive's reader takes arrays of
        // at most 8,191 elements, and WriteFace splits them.
        const quint64 key = (quint64(glyphs[i]) << 32) | (oneEach ? characters[i] : 0);
        auto id = face.ids.constFind(key);
        if (id == face.ids.constEnd()) {
            const bool roomLeft = face.glyphs.size() <= 0xffff;
            id = face.ids.insert(key, roomLeft ? quint16(face.glyphs.size()) : quint16(0));
            if (roomLeft) {
                face.glyphs.push_back(glyphs[i]);
                face.text.push_back(oneEach ? characters[i] : 0);
            }
        }
        char op[48];
        int length = 0;
        if (i > 0) {
            length = FormatInt(op, advances[i - 1]);
            std::memcpy(op + length, " 0 Td ", 6);
            length += 6;
        }
        static const char hex[] = "0123456789ABCDEF";
        const char glyph[] = {'<',
                              hex[(*id >> 12) & 0xf],
                              hex[(*id >> 8) & 0xf],
                              hex[(*id >> 4) & 0xf],
                              hex[*id & 0xf],
                              '>',
                              ' ',
                              'T',
                              'j',
                              '\n'};
        std::memcpy(op + length, glyph, sizeof glyph);
        content_.append(op, length + int(sizeof glyph));
    }
    content_.append("ET\nEMC\n");
}

void PdfDevice::BeginPart(const TextPart &part)
{
    bool merged = false;
    for (auto open = openParts_.rbegin(); open != openParts_.rend(); ++open)
        if (!open->merged) {
            merged = HoldsText(open->part.kind) && HoldsText(part.kind);
            break;
        }
    openParts_.push_back({part, merged, -1, {}});
}

void PdfDevice::EndPart()
{
    if (openParts_.empty())
        return;
    const OpenPart ended = std::move(openParts_.back());
    openParts_.pop_back();
    // A cell left empty still stands in its row, so the cells after it stay
    // under their columns' heads; a row with no text at all is left out.
    if (ended.merged || ended.element >= 0 || !IsCell(ended.part.kind))
        return;
    for (auto open = openParts_.rbegin(); open != openParts_.rend(); ++open)
        if (!open->merged) {
            if (open->element >= 0)
                AddElement(StructureType(ended.part.kind), open->element, ended.part);
            else
                open->emptyCells.push_back(ended.part);
            return;
        }
}

int PdfDevice::AddElement(const QByteArray &type, int parent, const TextPart &part)
{
    const int index = int(elements_.size());
    elements_.push_back({type, parent, {}, part.columns, part.rows});
    if (parent >= 0)
        elements_[size_t(parent)].kids.push_back(index);
    return index;
}

// The element a text drawn now belongs to: the innermost open part that
// holds texts, made an element with the parts around it if it is not one
// yet; or a paragraph of its own.
int PdfDevice::TextElement()
{
    int element = 0;
    bool holdsText = false;
    OpenPart *outer = nullptr;
    for (OpenPart &open : openParts_) {
        if (open.merged)
            continue;
        if (open.element < 0) {
            // The cells of the row that ended empty come before this one.
            if (outer)
                for (const TextPart &cell : std::exchange(outer->emptyCells, {}))
                    AddElement(StructureType(cell.kind), element, cell);
            open.element = AddElement(StructureType(open.part.kind), element, open.part);
        }
        element = open.element;
        holdsText = HoldsText(open.part.kind);
        outer = &open;
    }
    return holdsText ? element : AddElement("P", element);
}

int PdfDevice::MeasureText(const QString &text)
{
    return fonts_.CaptionWidth(font_, text);
}

void PdfDevice::MoveTo(int x, int y)
{
    current_ = origin_ + QPointF(x, y);
}

void PdfDevice::LineTo(int x, int y)
{
    const QPointF to = origin_ + QPointF(x, y);
    if (pageOpen_) {
        BeginArtifact();
        if (strokeWidth_ != pen_.width) {
            strokeWidth_ = pen_.width;
            AppendInt(content_, std::max(0, pen_.width));
            content_.append(" w\n");
        }
        AppendReal(content_, current_.x());
        content_.append(' ');
        AppendReal(content_, current_.y());
        content_.append(" m\n");
        AppendReal(content_, to.x());
        content_.append(' ');
        AppendReal(content_, to.y());
        content_.append(" l\nS\n");
    }
    current_ = to;
}

void PdfDevice::SetViewportOrigin(int x, int y)
{
    origin_ = printableOrigin_ + QPointF(x, y);
}

Result<> PdfDevice::WriteFace(const Face &face)
{
    Result<FontSubset> made = SubsetTrueType(face.font, face.glyphs, face.file);
    if (!made)
        return made.Error();
    const FontSubset &subset = made.Value();
    const double perEm = 1000.0 / subset.unitsPerEm;
    // Six capitals and a plus mark a subset; they are drawn from the glyphs
    // it holds, so two different subsets of one face are told apart and the
    // same record gives the same name.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(subset.postScriptName);
    QByteArray set;
    for (quint32 glyph : face.glyphs)
        AppendHex(set, glyph, 8);
    hash.addData(set);
    const QByteArray digest = hash.result();
    QByteArray name;
    for (int i = 0; i < 6; ++i)
        name.append(char('A' + quint8(digest[i]) % 26));
    name += '+' + subset.postScriptName;

    const int program = NewObject();
    QByteArray length("/Length1 ");
    AppendInt(length, subset.program.size());
    length.append('\n');
    WriteStream(program, subset.program, length);

    // Every code the pages use is a CID of the subset, 0 to the last: an
    // archive's checker reads which from this set, one bit each, first the
    // highest bit.
    const size_t codes = face.glyphs.size();
    QByteArray bits(qsizetype((codes + 7) / 8), char(0xff));
    if (codes % 8)
        bits.back() = char(0xff << (8 - codes % 8));
    const int cidSet = NewObject();
    WriteStream(cidSet, bits);

    const int descriptor = NewObject();
    QByteArray dict("<<\n/Type /FontDescriptor\n/FontName /" + name + "\n/Flags 4\n/FontBBox [");
    for (double v : {subset.box.left(), subset.box.top(), subset.box.right(), subset.box.bottom()}) {
        AppendReal(dict, v * perEm);
        dict.append(' ');
    }
    dict.append("]\n/ItalicAngle 0\n/Ascent ");
    AppendReal(dict, subset.ascender * perEm);
    dict.append("\n/Descent ");
    AppendReal(dict, subset.descender * perEm);
    dict.append("\n/CapHeight ");
    AppendReal(dict, subset.capHeight * perEm);
    dict.append("\n/StemV 80\n/FontFile2 ");
    AppendRef(dict, program);
    dict.append("\n/CIDSet ");
    AppendRef(dict, cidSet);
    dict.append("\n>>\nendobj\n");
    StartObject(descriptor);
    Write(dict);

    // The page numbers glyphs in the order it first drew them; the subset
    // numbers them as HarfBuzz does.
    QByteArray toGlyph;
    toGlyph.reserve(qsizetype(subset.subsetGlyphs.size()) * 2);
    for (quint16 glyph : subset.subsetGlyphs) {
        toGlyph.append(char(glyph >> 8));
        toGlyph.append(char(glyph & 0xff));
    }
    const int glyphMap = NewObject();
    WriteStream(glyphMap, toGlyph);

    const int cidFont = NewObject();
    dict = "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + name
        + "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n/FontDescriptor ";
    AppendInt(dict, descriptor);
    dict.append(" 0 R\n/CIDToGIDMap ");
    AppendInt(dict, glyphMap);
    dict.append(" 0 R\n/W [");
    // PDF 1.4 readers take no array of more than 8,191 elements (PDF/A-1
    // holds a file to that), and a record can make far more codes: one of
    // its own for each character the face lacks. The widths go in runs.
    constexpr qsizetype kMostInArray = 8191;
    const qsizetype widths = subset.advances.size();
    for (qsizetype from = 0; from < widths; from += kMostInArray) {
        if (from > 0)
            dict.append(' ');
        AppendInt(dict, from);
        dict.append(" [");
        for (qsizetype i = from; i < std::min(widths, from + kMostInArray); ++i) {
            AppendInt(dict, std::lround(subset.advances[i] * perEm));
            dict.append(' ');
        }
        dict.append(']');
    }
    dict.append("]\n>>\nendobj\n");
    StartObject(cidFont);
    Write(dict);

    QByteArray map("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::vector<size_t> mapped;
    for (size_t i = 1; i < face.text.size(); ++i)
        if (face.text[i])
            mapped.push_back(i);
    constexpr size_t kPerSection = 100; // the most one section may hold
    for (size_t from = 0; from < mapped.size(); from += kPerSection) {
        const size_t to = std::min(mapped.size(), from + kPerSection);
        AppendInt(map, qint64(to - from));
        map.append(" beginbfchar\n");
        for (size_t k = from; k < to; ++k) {
            map.append('<');
            AppendHex(map, quint32(mapped[k]), 4);
            map.append("> <");
            AppendUtf16(map, CopiedOut(face.text[mapped[k]]));
            map.append(">\n");
        }
        map.append("endbfchar\n");
    }
    map.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const int toUnicode = NewObject();
    WriteStream(toUnicode, map);

    dict = "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + name + "\n/Encoding /Identity-H\n/DescendantFonts [";
    AppendInt(dict, cidFont);
    dict.append(" 0 R]\n/ToUnicode ");
    AppendInt(dict, toUnicode);
    dict.append(" 0 R\n>>\nendobj\n");
    StartObject(face.object);
    Write(dict);
    return {};
}

Result<> PdfDevice::Finish()
{
    if (pageOpen_)
        EndPage();
    for (const auto &[weight, face] : faces_)
        if (Result<> written = WriteFace(face); !written && !failure_)
            failure_ = written.Error();

    // The structure's top: the document, its sections in the order printed.
    QByteArray document("<<\n/Type /StructElem\n/S /Document\n/P ");
    AppendRef(document, kStructureRoot);
    document.append("\n/K [");
    for (int section : sections_) {
        AppendRef(document, section);
        document.append(' ');
    }
    document.append("]\n>>\nendobj\n");
    StartObject(kDocumentElement);
    Write(document);
    QByteArray root("<<\n/Type /StructTreeRoot\n/K ");
    AppendRef(root, kDocumentElement);
    root.append("\n/ParentTree << /Nums [");
    for (size_t page = 0; page < parentArrays_.size(); ++page) {
        AppendInt(root, qint64(page));
        root.append(' ');
        AppendRef(root, parentArrays_[page]);
        root.append(' ');
    }
    root.append("] >>\n/ParentTreeNextKey ");
    AppendInt(root, qint64(parentArrays_.size()));
    root.append("\n>>\nendobj\n");
    StartObject(kStructureRoot);
    Write(root);

    // The information and its XMP copy must say the same, to the second.
    const QDateTime createdAt = CreationTime();
    const QByteArray created = createdAt.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const QString program = QStringLiteral("Бланкир");
    const QByteArray xmp = "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        + XmlText(title_)
        + "</rdf:li></rdf:Alt></dc:title>\n"
          "<dc:language><rdf:Bag><rdf:li>ru-RU</rdf:li></rdf:Bag></dc:language>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
          "<xmp:CreatorTool>"
        + XmlText(program) + "</xmp:CreatorTool>\n<xmp:CreateDate>"
        + createdAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1()
        + "</xmp:CreateDate>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
          "<pdf:Producer>"
        + XmlText(program)
        + "</pdf:Producer>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
          "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
          "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    // Not packed: PDF/A-1 wants the metadata readable without the PDF's filters.
    const int metadata = NewObject();
    StartObject(metadata);
    QByteArray head("<<\n/Type /Metadata\n/Subtype /XML\n/Length ");
    AppendInt(head, xmp.size());
    head.append("\n>>\nstream\n");
    Write(head + xmp + "\nendstream\nendobj\n");
    const int profile = NewObject();
    WriteStream(profile, QByteArray::fromRawData(OutputProfile().data(), OutputProfile().size()),
                QByteArrayLiteral("/N 1\n"));

    QByteArray catalog("<<\n/Type /Catalog\n/Pages 2 0 R\n/Metadata ");
    AppendRef(catalog, metadata);
    catalog.append("\n/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (Gray)"
                   " /Info (Gray, linear) /DestOutputProfile ");
    AppendRef(catalog, profile);
    catalog.append(" >>]\n/MarkInfo << /Marked true >>\n/StructTreeRoot ");
    AppendRef(catalog, kStructureRoot);
    catalog.append("\n/Lang (ru-RU)\n/ViewerPreferences << /DisplayDocTitle true >>\n>>\nendobj\n");
    StartObject(kCatalog);
    Write(catalog);
    QByteArray pages("<<\n/Type /Pages\n/Kids [");
    for (int page : pageObjects_) {
        AppendRef(pages, page);
        pages.append(' ');
    }
    pages.append("]\n/Count ");
    AppendInt(pages, qint64(pageObjects_.size()));
    pages.append("\n>>\nendobj\n");
    StartObject(kPageTree);
    Write(pages);
    StartObject(kInformation);
    Write("<<\n/Title " + TextString(title_) + "\n/Creator " + TextString(program) + "\n/Producer "
          + TextString(program) + "\n/CreationDate (D:" + created + "Z)\n>>\nendobj\n");

    const qint64 table = written_;
    QByteArray xref("xref\n0 ");
    AppendInt(xref, qint64(offsets_.size()));
    xref.append("\n0000000000 65535 f \n");
    for (size_t i = 1; i < offsets_.size(); ++i) {
        const QByteArray offset = QByteArray::number(offsets_[i]);
        xref.append(QByteArray(10 - offset.size(), '0') + offset + " 00000 n \n");
    }
    xref.append("trailer\n<<\n/Size ");
    AppendInt(xref, qint64(offsets_.size()));
    // The document's identity is drawn from its bytes: the same record gives the same file.
    QByteArray id("<");
    for (char c : digest_.result())
        AppendHex(id, quint8(c), 2);
    id.append('>');
    xref.append("\n/Root 1 0 R\n/Info 3 0 R\n/ID [" + id + ' ' + id + "]\n>>\nstartxref\n");
    AppendInt(xref, table);
    xref.append("\n%%EOF\n");
    Write(xref);
    Flush();
    if (failure_)
        return *failure_;
    return {};
}
