#include "fitcheck/FitCheck.h"

#include "draw/SheetFonts.h"
#include "forms/PageScale.h"
#include "forms/SheetJobs.h"
#include "record/ApplicantRecord.h"

#include <QHash>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// The check draws at three device pixels per logical unit, a 300 dpi A4 sheet:
// fine enough that a pixel of rounding never decides what fits.
constexpr int kPerLogical = 3;

QSize MeasuredSheet(PrintJobKind job)
{
    return (LogicalSheet(job) * kPerLogical).toSize();
}

// A text on its sheet as it lands there: its opaque cell and the part that
// carries ink (the cell without leading and trailing spaces).
struct Cell {
    int page;
    int order; // in the drawing of the page: what comes later lies on top
    QRect cell;
    QRect ink;
    SheetText text;
    FontChoice font;
};

struct Stroke {
    int page;
    int order;
    QPoint from, to;
};

// The part of `text` that carries ink: without leading and trailing spaces.
std::pair<qsizetype, qsizetype> InkSpan(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].isSpace())
        ++first;
    while (last > first && text[last - 1].isSpace())
        --last;
    return {first, last};
}

// Where the ink of `text` lands when its cell starts at `topLeft`; null for a
// text of spaces only. Without `measure`, only where it starts. `cellWidth`,
// when known (not negative), is the whole text's width: the ink of a text
// without leading or trailing spaces is as wide.
QRect InkOf(SheetFonts &fonts, const FontChoice &font, QPoint topLeft, const QString &text, bool measure = true,
            int cellWidth = -1)
{
    const auto [first, last] = InkSpan(text);
    if (first == last)
        return {};
    const int before = first > 0 ? fonts.Width(font, text.first(first)) : 0;
    const bool whole = last - first == text.size();
    const int width = !measure ? 0
        : whole                ? (cellWidth >= 0 ? cellWidth : fonts.Width(font, text))
                               : fonts.Width(font, text.sliced(first, last - first));
    return QRect(topLeft + QPoint(before, 0), QSize(width, std::max(1, font.cellHeight)));
}

// Draws nothing: keeps where every text cell and every line on the sheets
// lands, measured with the face the paper is printed with. A text whose cell
// starts below the foot of its sheet is lost whatever else is drawn, and lies
// over nothing that could still be read; a record of thousands of entries
// draws tens of thousands of them, so they are only counted. Drawn again with
// `below`, the device hands each of them over in turn (unmeasured), with how
// many texts on the sheets came before it, and keeps nothing.
class MeasuringDevice : public DrawDevice {
public:
    using Below
        = std::function<void(int page, int textsBefore, const SheetText &text, QPoint topLeft, const FontChoice &font)>;

    using Counted = std::function<void(int page, const SheetText &text)>;

    explicit MeasuringDevice(SheetFonts &fonts, Below below = {}) : fonts_(fonts), below_(std::move(below)) { }
    // The first drawing, which keeps the texts on the sheets, shows each text
    // below them to `counted` (which keeps what it needs of it) and forgets it.
    MeasuringDevice(SheetFonts &fonts, Counted counted) : fonts_(fonts), counted_(std::move(counted)) { }

    void SetPrintable(QSize size) { size_ = size; }
    const std::vector<Cell> &Cells() const { return cells_; }
    const std::vector<Stroke> &Strokes() const { return strokes_; }
    const std::vector<QSize> &Pages() const { return pages_; }
    int TextsBelow() const { return textsBelow_; }

    int PrintableWidth() const override { return size_.width(); }
    int PrintableHeight() const override { return size_.height(); }
    Result<> StartDoc(const QString &) override
    {
        origin_ = {};
        return {};
    }
    void StartPage() override
    {
        pages_.push_back(size_);
        order_ = 0;
    }
    void EndPage() override { }
    Result<> EndDoc() override { return {}; }
    FontChoice SelectFont(const FontChoice &font) override { return std::exchange(font_, font); }
    PenChoice SelectPen(const PenChoice &pen) override { return std::exchange(pen_, pen); }
    void TextOut(int x, int y, const SheetText &shown) override
    {
        const QString &text = shown.Text();
        if (text.isEmpty())
            return;
        const QPoint topLeft = origin_ + QPoint(x, y);
        if (topLeft.y() >= pages_.back().height()) {
            ++textsBelow_;
            if (below_)
                below_(Page(), textsOnSheets_, shown, topLeft, font_);
            else if (counted_)
                counted_(Page(), shown);
            return;
        }
        ++textsOnSheets_;
        if (below_)
            return; // drawn again for the texts below: those on the sheets are known
        const int width = fonts_.Width(font_, text);
        const QRect cell(topLeft, QSize(width, std::max(1, font_.cellHeight)));
        cells_.push_back({Page(), order_++, cell, InkOf(fonts_, font_, topLeft, text, true, width), shown, font_});
    }
    int MeasureText(const QString &text) override { return fonts_.CaptionWidth(font_, text); }
    void MoveTo(int x, int y) override { current_ = origin_ + QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        const QPoint to = origin_ + QPoint(x, y);
        if (!below_)
            strokes_.push_back({Page(), order_++, current_, to});
        current_ = to;
    }
    void SetViewportOrigin(int x, int y) override { origin_ = QPoint(x, y); }

private:
    int Page() const { return static_cast<int>(pages_.size()) - 1; }

    SheetFonts &fonts_;
    Below below_;
    Counted counted_;
    QSize size_;
    FontChoice font_;
    PenChoice pen_;
    QPoint origin_;
    QPoint current_;
    int order_ = 0;
    int textsOnSheets_ = 0;
    int textsBelow_ = 0;
    std::vector<Cell> cells_;
    std::vector<Stroke> strokes_;
    std::vector<QSize> pages_;
};

void DrawBothJobs(MeasuringDevice &device, const ApplicantRecord &record, const Clock &clock)
{
    // The measuring device takes every job; there is no failure to pass on.
    for (const PrintJobKind job : kJobs) {
        device.SetPrintable(MeasuredSheet(job));
        (void)DrawJob(device, job, record, clock);
    }
}

// Whether the open spans (a0, a1) and (b0, b1) share a stretch.
bool Overlap(int a0, int a1, int b0, int b1)
{
    return std::max(a0, b0) < std::min(a1, b1);
}

bool Crosses(const Stroke &stroke, const QRect &ink)
{
    const int x0 = std::min(stroke.from.x(), stroke.to.x()), x1 = std::max(stroke.from.x(), stroke.to.x());
    const int y0 = std::min(stroke.from.y(), stroke.to.y()), y1 = std::max(stroke.from.y(), stroke.to.y());
    const int left = ink.x(), right = ink.x() + ink.width();
    const int top = ink.y(), bottom = ink.y() + ink.height();
    if (y0 == y1) // a rule across
        return y0 > top && y0 < bottom && Overlap(x0, x1, left, right);
    if (x0 == x1) // a rule down
        return x0 > left && x0 < right && Overlap(y0, y1, top, bottom);
    return false; // the sheets rule nothing slanted
}

bool Covers(const QRect &cell, const QRect &ink)
{
    return Overlap(cell.x(), cell.x() + cell.width(), ink.x(), ink.x() + ink.width())
        && Overlap(cell.y(), cell.y() + cell.height(), ink.y(), ink.y() + ink.height());
}

// One text that will not be readable, and the later text that covers it, if any.
struct Loss {
    FitFinding::Kind kind;
    int page;
    const SheetText *text;
    // Where its ink starts; as wide as it is, but for a text below the sheets:
    // that one is measured only when a finding shows where it lies.
    QRect ink;
    int victim; // index into the cells on the sheets, or -1 for a text below them
    int cause;  // index into the cells on the sheets, or -1
    // For a text below the sheets: where its cell starts and how to measure it.
    QPoint at = {};
    const FontChoice *font = nullptr;
    SheetFonts *fonts = nullptr;

    QRect Ink() const { return fonts ? InkOf(*fonts, *font, at, text->Text()) : ink; }
};

// Texts and lines are sorted into bands of the page, so a text is compared
// only with what lies near it.
constexpr int kBand = 64;

// The losses among the texts on the sheets, in the order of the drawing.
std::vector<Loss> FindLosses(const MeasuringDevice &device)
{
    const std::vector<Cell> &cells = device.Cells();
    const std::vector<Stroke> &strokes = device.Strokes();
    // By page, by band of the sheet from its top: what lies in it, in the
    // order drawn. Only the bands on the sheet: a text whose ink leaves the
    // sheet is lost whatever lies near it, so nothing off the sheet is ever
    // looked for (a list of thousands of entries runs on far below).
    const std::vector<QSize> &pages = device.Pages();
    using Bands = std::vector<std::vector<std::vector<int>>>;
    Bands cellBands(pages.size()), strokeBands(pages.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        const size_t count = pages[page].height() > 0 ? size_t((pages[page].height() - 1) / kBand + 1) : 0;
        cellBands[page].resize(count);
        strokeBands[page].resize(count);
    }
    const auto put = [](Bands &into, int page, int top, int bottom, int index) {
        std::vector<std::vector<int>> &bands = into[size_t(page)];
        if (bottom < 0 || bands.empty())
            return;
        const size_t b0 = top < 0 ? 0 : size_t(top / kBand);
        const size_t b1 = std::min(size_t(bottom / kBand), bands.size() - 1);
        for (size_t b = b0; b <= b1; ++b)
            bands[b].push_back(index);
    };
    for (int i = 0; i < int(cells.size()); ++i)
        put(cellBands, cells[i].page, cells[i].cell.top(), cells[i].cell.bottom(), i);
    for (int i = 0; i < int(strokes.size()); ++i)
        put(strokeBands, strokes[i].page, std::min(strokes[i].from.y(), strokes[i].to.y()),
            std::max(strokes[i].from.y(), strokes[i].to.y()), i);
    const std::vector<int> none;
    const auto in = [&none](const Bands &bandsOf, int page, int band) -> const std::vector<int> & {
        const std::vector<std::vector<int>> &bands = bandsOf[size_t(page)];
        return band >= 0 && size_t(band) < bands.size() ? bands[size_t(band)] : none;
    };

    std::vector<Loss> losses;
    for (int i = 0; i < int(cells.size()); ++i) {
        const Cell &c = cells[i];
        if (c.ink.isNull())
            continue; // spaces only: nothing to lose
        const QSize page = device.Pages()[c.page];
        const QRect &ink = c.ink;
        const auto lose = [&](auto kind, int cause) { losses.push_back({kind, c.page, &c.text, ink, i, cause}); };
        if (ink.y() + ink.height() > page.height() || ink.x() >= page.width() || ink.y() < 0) {
            lose(FitFinding::Kind::OffSheet, -1);
            continue;
        }
        if (ink.x() + ink.width() > page.width())
            lose(FitFinding::Kind::CutAtEdge, -1);
        const int b0 = ink.top() / kBand, b1 = ink.bottom() / kBand; // the ink lies on the sheet
        int cover = -1;
        bool crossed = false;
        for (int b = b0; b <= b1; ++b) {
            for (int k : in(cellBands, c.page, b))
                if (cells[k].order > c.order && (cover < 0 || cells[k].order < cells[cover].order)
                    && Covers(cells[k].cell, ink))
                    cover = k;
            for (int k : in(strokeBands, c.page, b))
                crossed = crossed || (strokes[k].order > c.order && Crosses(strokes[k], ink));
        }
        if (cover >= 0)
            lose(FitFinding::Kind::Covered, cover);
        if (crossed)
            lose(FitFinding::Kind::Crossed, -1);
    }
    return losses;
}

// Every loss of `record` on paper, in the order of the drawing, to `visit`
// (which gets the loss and the texts on the sheets). Whatever lies below the
// sheets is lost in any case, and the texts on the sheets are enough to tell
// what else is: only when there are texts below does the record get drawn a
// second time, to hand them over in their place among the rest.
//
// Before any loss is visited, `ahead` may learn what is to come: it gets
// each text below the sheets that has ink (as `visit` will get it, in the
// same order) and then the losses on the sheets with the texts there.
struct NothingAhead {
    void Below(int, const SheetText &) { }
    void OnSheets(const std::vector<Loss> &, const std::vector<Cell> &) { }
};

template<class Visit, class Ahead = NothingAhead>
void ForEachLoss(SheetFonts &fonts, const ApplicantRecord &record, const Clock &clock, Visit visit, Ahead &&ahead = {})
{
    MeasuringDevice drawn(fonts, MeasuringDevice::Counted([&](int page, const SheetText &text) {
                              const auto [first, last] = InkSpan(text.Text());
                              if (first != last)
                                  ahead.Below(page, text);
                          }));
    DrawBothJobs(drawn, record, clock);
    const std::vector<Cell> &cells = drawn.Cells();
    const std::vector<Loss> losses = FindLosses(drawn);
    ahead.OnSheets(losses, cells);
    size_t next = 0;
    const auto visitUpTo = [&](int textsOnSheets) {
        for (; next < losses.size() && losses[next].victim < textsOnSheets; ++next)
            visit(losses[next], cells);
    };
    if (drawn.TextsBelow() > 0) {
        const auto below = [&](int page, int textsBefore, const SheetText &text, QPoint at, const FontChoice &font) {
            visitUpTo(textsBefore);
            if (const QRect ink = InkOf(fonts, font, at, text.Text(), false); !ink.isNull())
                visit(Loss{FitFinding::Kind::OffSheet, page, &text, ink, -1, -1, at, &font, &fonts}, cells);
        };
        MeasuringDevice again(fonts, below);
        DrawBothJobs(again, record, clock);
    }
    visitUpTo(std::numeric_limits<int>::max());
}

QString Shortened(const QString &text)
{
    constexpr qsizetype kMost = 40;
    const QString simple = text.simplified();
    return simple.size() <= kMost ? simple : simple.first(kMost - 1).trimmed() + u'…';
}

bool Worse(FitFinding::Kind a, FitFinding::Kind b)
{
    return int(a) < int(b);
}

// Whether a text of the form itself is lost by the form's own layout: its
// cell is a form text it was always crossed or covered by (kOwnLosses), not
// anything of the record's.
bool IsOwnLoss(const Loss &loss, const std::vector<Cell> &cells)
{
    const FormTextId id = loss.text->FormId();
    if (id == FormTextId::None || !loss.text->Fields().empty())
        return false;
    for (const OwnLoss &own : kOwnLosses) {
        if (own.text != id)
            continue;
        if (own.how == OwnLoss::How::Crossed && loss.kind == FitFinding::Kind::Crossed)
            return true;
        if (own.how == OwnLoss::How::Covered && loss.kind == FitFinding::Kind::Covered && loss.cause >= 0
            && cells[loss.cause].text.Fields().empty())
            return true;
    }
    return false;
}

// The finding each loss of a sheet is gathered into, by number: one per entry
// of a list, per field of the applicant, and one for the texts that show no
// field. A text that shows several is gathered by the first.
class Groups {
public:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    Groups(const ApplicantRecord &record, int pages) : record_(record), applicant_(pages), entries_(pages)
    {
        for (auto &fields : applicant_)
            fields.fill(kNone);
    }

    // The number of the finding of texts showing `fields` on `page`, kNone until it has one.
    size_t &Of(int page, const std::vector<FieldRef> &fields)
    {
        if (fields.empty())
            return applicant_[page].back();
        const FieldRef &first = fields.front();
        if (first.list == FieldRef::List::Applicant)
            return applicant_[page][ApplicantSlot(first)];
        const bool child = first.list == FieldRef::List::Child;
        std::vector<size_t> &entries = entries_[page][child ? 0 : 1];
        if (entries.empty())
            entries.assign(child ? record_.children.size() : record_.workPlaces.size(), kNone);
        return entries[first.entry];
    }

    // The same without making room: kNone where nothing was ever put.
    size_t Find(int page, const std::vector<FieldRef> &fields) const
    {
        if (fields.empty())
            return applicant_[page].back();
        const FieldRef &first = fields.front();
        if (first.list == FieldRef::List::Applicant)
            return applicant_[page][ApplicantSlot(first)];
        const std::vector<size_t> &entries = entries_[page][first.list == FieldRef::List::Child ? 0 : 1];
        return size_t(first.entry) < entries.size() ? entries[first.entry] : kNone;
    }

private:
    static constexpr size_t kApplicantFields = std::size(kApplicantTexts) + std::size(kApplicantIntegers);

    static size_t ApplicantSlot(const FieldRef &field)
    {
        // Not a field: gathered with the texts that show none.
        return field.field >= 0 && size_t(field.field) < kApplicantFields ? size_t(field.field) : kApplicantFields;
    }

    const ApplicantRecord &record_;
    // By page: each of the applicant's fields, then the texts that show no field.
    std::vector<std::array<size_t, kApplicantFields + 1>> applicant_;
    // By page: the children's entries, the work places', made when first needed.
    std::vector<std::array<std::vector<size_t>, 2>> entries_;
};

// What a finding names: the applicant's fields by name, an entry with its one
// field or as a whole, several entries of a list (a wrapped line that joins
// them) as a range.
QString Describe(const std::vector<FieldRef> &fields)
{
    QStringList parts;
    for (size_t i = 0; i < fields.size();) {
        const FieldRef::List list = fields[i].list;
        size_t end = i;
        while (end < fields.size() && fields[end].list == list)
            ++end;
        if (list == FieldRef::List::Applicant) {
            for (; i < end; ++i)
                parts << fields[i].Describe();
            continue;
        }
        std::vector<int> entries;
        for (size_t k = i; k < end; ++k)
            if (std::find(entries.begin(), entries.end(), fields[k].entry) == entries.end())
                entries.push_back(fields[k].entry);
        if (entries.size() == 1) {
            parts << (end - i == 1 ? fields[i] : FieldRef{list, entries.front()}).Describe();
        } else {
            const auto [lowest, highest] = std::minmax_element(entries.begin(), entries.end());
            if (*highest - *lowest + 1 == int(entries.size())) {
                const QString many
                    = list == FieldRef::List::Child ? QStringLiteral("дети") : QStringLiteral("места работы");
                parts << QStringLiteral("%1 %2–%3").arg(many).arg(*lowest + 1).arg(*highest + 1);
            } else {
                for (int entry : entries)
                    parts << FieldRef{list, entry}.Describe();
            }
        }
        i = end;
    }
    return parts.join(QStringLiteral(", "));
}

// The fields a loss is told by, and the text to quote: its own; for a text of
// the form pushed aside by the record's, the record's text that covers it.
std::pair<std::vector<FieldRef>, const SheetText *> SourcesOf(const Loss &loss, const std::vector<Cell> &cells)
{
    std::vector<FieldRef> from = loss.text->Fields();
    const SheetText *excerpt = loss.text;
    if (from.empty() && loss.cause >= 0) {
        from = cells[loss.cause].text.Fields();
        if (!from.empty())
            excerpt = &cells[loss.cause].text;
    }
    return {std::move(from), excerpt};
}

// Gathers the losses of a record, in the order visited, into findings: one
// per entry of a list, or per field of the applicant, and sheet; a text lost
// in more than one way stays in one finding. The findings are numbered in the
// order they begin; `Keep` holds those it wants:
//   void Begin(size_t number, Make make)   make() builds the finding
//   FitFinding *At(size_t number)          the finding to add to, or nullptr
class Gathering {
public:
    explicit Gathering(const ApplicantRecord &record) : sheets_(SheetsOf(record)), groups_(record, int(sheets_.size()))
    {
    }

    size_t Count() const { return count_; }

    template<class Keep> void Take(const Loss &loss, const std::vector<Cell> &cells, Keep &keep)
    {
        if (IsOwnLoss(loss, cells))
            return;
        // Every text names the fields it shows: the check reads them rather than guessing.
        std::pair<std::vector<FieldRef>, const SheetText *> sources = SourcesOf(loss, cells);
        std::vector<FieldRef> &from = sources.first;
        const SheetText *const excerpt = sources.second;
        const auto area = [&] {
            const SheetInfo &sheet = sheets_[loss.page];
            const QSize measured = MeasuredSheet(sheet.job);
            const double sx = measured.width() / sheet.size.width();
            const double sy = measured.height() / sheet.size.height();
            const QRect ink = loss.Ink();
            return QRectF(ink.x() / sx, ink.y() / sy, ink.width() / sx, ink.height() / sy);
        };
        if (loss.victim >= 0 && groupOfCell_.size() < cells.size())
            groupOfCell_.resize(cells.size(), Groups::kNone);
        size_t &ofField = groups_.Of(loss.page, from);
        size_t &group
            = loss.victim >= 0 && groupOfCell_[loss.victim] != Groups::kNone ? groupOfCell_[loss.victim] : ofField;
        if (loss.victim >= 0)
            groupOfCell_[loss.victim] = group == Groups::kNone ? count_ : group;
        if (group != Groups::kNone) {
            FitFinding *f = keep.At(group);
            if (!f)
                return; // counted already
            f->area = f->area.united(area());
            if (Worse(loss.kind, f->kind))
                f->kind = loss.kind;
            for (const FieldRef &field : from)
                if (std::find(f->sources.begin(), f->sources.end(), field) == f->sources.end())
                    f->sources.push_back(field);
            return;
        }
        group = count_++;
        keep.Begin(group, [&] {
            return FitFinding{loss.kind,       loss.page, sheets_[loss.page].name, Shortened(excerpt->Text()),
                              std::move(from), area()};
        });
    }

private:
    std::vector<SheetInfo> sheets_;
    Groups groups_;
    std::vector<size_t> groupOfCell_; // by text on the sheets: the finding it is in
    size_t count_ = 0;
};

// Keeps the first `most` findings.
struct FirstFindings {
    std::vector<FitFinding> &first;
    size_t most;

    void Begin(size_t, const auto &make)
    {
        if (first.size() < most)
            first.push_back(make());
    }
    FitFinding *At(size_t number) { return number < first.size() ? &first[number] : nullptr; }
};

// Keeps the findings begun and not yet complete, in order, the first of them numbered `first`.
struct OpenFindings {
    std::deque<FitFinding> open;
    size_t first = 0;

    void Begin(size_t, const auto &make) { open.push_back(make()); }
    FitFinding *At(size_t number)
    {
        Q_ASSERT(number >= first); // a finding is handed over only once nothing joins it
        return number >= first ? &open[number - first] : nullptr;
    }
};

// The form and the record are drawn more than once: all at the same moment.
Clock Frozen(const Clock &clock)
{
    const SheetTime now = clock();
    return [now] { return now; };
}

// Where each field or entry of each sheet is lost for the last time, learnt
// before the losses are visited: the loss on the sheets (numbered in their
// order) and the text below them (numbered as visited). A finding is complete
// once both are behind.
class LastLosses {
public:
    explicit LastLosses(const ApplicantRecord &record)
        : onSheets_(record, int(SheetsOf(record).size())), below_(onSheets_)
    {
    }

    void Below(int page, const SheetText &text) { below_.Of(page, text.Fields()) = belowCount_++; }
    void OnSheets(const std::vector<Loss> &losses, const std::vector<Cell> &cells)
    {
        // The losses of one text go into one finding, whichever fields tell
        // each: every field of them is lost last with the run's last loss.
        for (size_t start = 0; start < losses.size();) {
            size_t end = start + 1;
            while (end < losses.size() && losses[end].victim == losses[start].victim)
                ++end;
            for (size_t i = start; i < end; ++i)
                onSheets_.Of(losses[i].page, SourcesOf(losses[i], cells).first) = end - 1;
            start = end;
        }
    }

    // Whether nothing after `onSheets` losses on the sheets and `below` texts
    // below them joins the finding of `fields` on `page`.
    bool Behind(int page, const std::vector<FieldRef> &fields, size_t onSheets, size_t below) const
    {
        const size_t lastOnSheets = onSheets_.Find(page, fields);
        const size_t lastBelow = below_.Find(page, fields);
        return (lastOnSheets == Groups::kNone || lastOnSheets < onSheets)
            && (lastBelow == Groups::kNone || lastBelow < below);
    }

private:
    Groups onSheets_;
    Groups below_;
    size_t belowCount_ = 0;
};

} // namespace

QString FitFinding::Text() const
{
    QString what;
    switch (kind) {
    case Kind::OffSheet: what = QStringLiteral("не помещается на лист"); break;
    case Kind::CutAtEdge: what = QStringLiteral("обрезается краем листа"); break;
    case Kind::Covered: what = QStringLiteral("закрыт другим текстом"); break;
    case Kind::Crossed: what = QStringLiteral("перечёркнут линией бланка"); break;
    }
    QString line = sheet + QStringLiteral(": ");
    if (!sources.empty())
        line += Describe(sources) + QStringLiteral(" ");
    return line + u'«' + excerpt + QStringLiteral("» ") + what;
}

FitFindings CheckFitFirst(const ApplicantRecord &record, const Clock &clock, size_t most)
{
    const Clock at = Frozen(clock);
    SheetFonts fonts;
    Gathering gathering(record);
    FitFindings findings;
    FirstFindings keep{findings.first, most};
    ForEachLoss(fonts, record, at,
                [&](const Loss &loss, const std::vector<Cell> &cells) { gathering.Take(loss, cells, keep); });
    findings.count = gathering.Count();
    return findings;
}

std::vector<FitFinding> CheckFit(const ApplicantRecord &record, const Clock &clock)
{
    return CheckFitFirst(record, clock, std::numeric_limits<size_t>::max()).first;
}

size_t CheckFitEach(const ApplicantRecord &record, const Clock &clock,
                    const std::function<void(const FitFinding &)> &found)
{
    const Clock at = Frozen(clock);
    SheetFonts fonts;
    Gathering gathering(record);
    LastLosses last(record);
    OpenFindings keep;
    size_t onSheets = 0, below = 0;
    const auto handOver = [&](int page) {
        for (; !keep.open.empty(); ++keep.first, keep.open.pop_front()) {
            const FitFinding &f = keep.open.front();
            if (f.page >= page && !last.Behind(f.page, f.sources, onSheets, below))
                break;
            found(f);
        }
    };
    ForEachLoss(
        fonts, record, at,
        [&](const Loss &loss, const std::vector<Cell> &cells) {
            gathering.Take(loss, cells, keep);
            ++(loss.victim >= 0 ? onSheets : below);
            // The sheets are drawn in turn: a finding of an earlier sheet is complete.
            handOver(loss.page);
        },
        last);
    handOver(std::numeric_limits<int>::max());
    return gathering.Count();
}

std::vector<FormLoss> FormTextLosses(const ApplicantRecord &record, const Clock &clock)
{
    const Clock at = Frozen(clock);
    SheetFonts fonts;
    const std::vector<SheetInfo> sheets = SheetsOf(record);
    std::vector<FormLoss> found;
    ForEachLoss(fonts, record, at, [&](const Loss &loss, const std::vector<Cell> &cells) {
        const bool byRecord = loss.cause >= 0 && !cells[loss.cause].text.Fields().empty();
        if (loss.text->Fields().empty() && !byRecord)
            found.push_back({loss.text->FormId(), loss.kind, sheets[loss.page].name, loss.text->Text()});
    });
    return found;
}
