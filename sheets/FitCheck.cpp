#include "FitCheck.h"

#include "ApplicantRecord.h"
#include "PageScale.h"
#include "SheetJobs.h"
#include "TextMetrics.h"

#include <QHash>
#include <QRect>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace {

// The check draws at three device pixels per logical unit, a 300 dpi A4 sheet:
// fine enough that a pixel of rounding never decides what fits.
constexpr int kPerLogical = 3;
const QSize kPortrait(800 * kPerLogical, 1131 * kPerLogical);
const QSize kLandscape(1131 * kPerLogical, 800 * kPerLogical);

// A text as it lands on the page: its opaque cell and the part that carries
// ink (the cell without leading and trailing spaces).
struct Cell {
    int page;
    int order; // in the drawing of the page: what comes later lies on top
    QRect cell;
    QRect ink;
    QString text;
};

struct Stroke {
    int page;
    int order;
    QPoint from, to;
};

// Draws nothing: keeps where every text cell and every line lands, measured
// with the face the paper is printed with. Nothing is left out for lying off
// the page; that is what the check looks for.
class MeasuringDevice : public DrawDevice {
public:
    explicit MeasuringDevice(SheetFonts &fonts) : fonts_(fonts) { }

    void SetPrintable(QSize size) { size_ = size; }
    const std::vector<Cell> &Cells() const { return cells_; }
    const std::vector<Stroke> &Strokes() const { return strokes_; }
    const std::vector<QSize> &Pages() const { return pages_; }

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
    void TextOut(int x, int y, const QString &text) override
    {
        if (text.isEmpty())
            return;
        const QPoint topLeft = origin_ + QPoint(x, y);
        const int height = std::max(1, font_.cellHeight);
        const int width = fonts_.Width(font_, text);
        qsizetype first = 0, last = text.size();
        while (first < last && text[first].isSpace())
            ++first;
        while (last > first && text[last - 1].isSpace())
            --last;
        QRect ink;
        if (first < last) {
            const int before = first > 0 ? fonts_.Width(font_, text.first(first)) : 0;
            ink = QRect(topLeft + QPoint(before, 0),
                        QSize(fonts_.Width(font_, text.sliced(first, last - first)), height));
        }
        cells_.push_back({Page(), order_++, QRect(topLeft, QSize(width, height)), ink, text});
    }
    int MeasureText(const QString &text) override { return fonts_.CaptionWidth(font_, text); }
    void MoveTo(int x, int y) override { current_ = origin_ + QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        const QPoint to = origin_ + QPoint(x, y);
        strokes_.push_back({Page(), order_++, current_, to});
        current_ = to;
    }
    void SetViewportOrigin(int x, int y) override { origin_ = QPoint(x, y); }

private:
    int Page() const { return static_cast<int>(pages_.size()) - 1; }

    SheetFonts &fonts_;
    QSize size_;
    FontChoice font_;
    PenChoice pen_;
    QPoint origin_;
    QPoint current_;
    int order_ = 0;
    std::vector<Cell> cells_;
    std::vector<Stroke> strokes_;
    std::vector<QSize> pages_;
};

void DrawBothJobs(MeasuringDevice &device, const ApplicantRecord &record, const Clock &clock)
{
    // The measuring device takes every job; there is no failure to pass on.
    device.SetPrintable(kPortrait);
    (void)PrintApplicationSet(device, record, clock);
    device.SetPrintable(kLandscape);
    (void)PrintRequestSet(device, record, clock);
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
    int victim; // index into the cells
    int cause;  // index into the cells, or -1
};

// Texts and lines are sorted into bands of the page, so a text is compared
// only with what lies near it; a record with thousands of entries stays quick.
constexpr int kBand = 64;

std::vector<Loss> FindLosses(const MeasuringDevice &device)
{
    const std::vector<Cell> &cells = device.Cells();
    const std::vector<Stroke> &strokes = device.Strokes();
    QHash<std::pair<int, int>, std::vector<int>> cellBands, strokeBands;
    const auto bands = [](int top, int bottom) { return std::pair(top / kBand - (top < 0), bottom / kBand); };
    for (int i = 0; i < int(cells.size()); ++i) {
        const auto [b0, b1] = bands(cells[i].cell.top(), cells[i].cell.bottom());
        for (int b = b0; b <= b1; ++b)
            cellBands[{cells[i].page, b}].push_back(i);
    }
    for (int i = 0; i < int(strokes.size()); ++i) {
        const auto [b0, b1]
            = bands(std::min(strokes[i].from.y(), strokes[i].to.y()), std::max(strokes[i].from.y(), strokes[i].to.y()));
        for (int b = b0; b <= b1; ++b)
            strokeBands[{strokes[i].page, b}].push_back(i);
    }

    std::vector<Loss> losses;
    for (int i = 0; i < int(cells.size()); ++i) {
        const Cell &c = cells[i];
        if (c.ink.isNull())
            continue; // spaces only: nothing to lose
        const QSize page = device.Pages()[c.page];
        const QRect &ink = c.ink;
        if (ink.y() + ink.height() > page.height() || ink.x() >= page.width() || ink.y() < 0) {
            losses.push_back({FitFinding::Kind::OffSheet, i, -1});
            continue;
        }
        if (ink.x() + ink.width() > page.width())
            losses.push_back({FitFinding::Kind::CutAtEdge, i, -1});
        const auto [b0, b1] = bands(ink.top(), ink.bottom());
        int cover = -1;
        bool crossed = false;
        for (int b = b0; b <= b1; ++b) {
            for (int k : cellBands.value({c.page, b}))
                if (cells[k].order > c.order && (cover < 0 || cells[k].order < cells[cover].order)
                    && Covers(cells[k].cell, ink))
                    cover = k;
            for (int k : strokeBands.value({c.page, b}))
                crossed = crossed || (strokes[k].order > c.order && Crosses(strokes[k], ink));
        }
        if (cover >= 0)
            losses.push_back({FitFinding::Kind::Covered, i, cover});
        if (crossed)
            losses.push_back({FitFinding::Kind::Crossed, i, -1});
    }
    return losses;
}

// Finds which field of the record a drawn text shows. The sheets put field
// values into their texts whole, or (wrapped) a line of one at a time. Lists
// are drawn in their order, so among equal candidates the entry at or after
// the one found last wins, and a partial match is looked for near it first.
class Sources {
public:
    explicit Sources(const ApplicantRecord &record) : record_(record)
    {
        for (const auto &field : kApplicantTexts)
            Index(record.*field.member, FieldRef::ForApplicant(field.member));
        for (int e = 0; e < int(record.children.size()); ++e)
            for (const auto &field : kChildTexts)
                Index(record.children[e].*field.member, FieldRef::ForChild(e, field.member));
        for (int e = 0; e < int(record.workPlaces.size()); ++e)
            for (const auto &field : kWorkPlaceTexts)
                Index(record.workPlaces[e].*field.member, FieldRef::ForWorkPlace(e, field.member));
    }

    std::optional<FieldRef> Find(const QString &text, int page)
    {
        if (page != page_) {
            page_ = page;
            next_ = {0, 0, 0};
        }
        const QStringView line = QStringView(text).trimmed();
        std::optional<FieldRef> found = Exact(line);
        if (!found) {
            Best best;
            for (const auto &field : kApplicantTexts)
                best.Consider(Score(line, record_.*field.member), FieldRef::ForApplicant(field.member));
            FindInList(line, record_.children, kChildTexts, Next(FieldRef::List::Child), &FieldRef::ForChild, best);
            FindInList(line, record_.workPlaces, kWorkPlaceTexts, Next(FieldRef::List::WorkPlace),
                       &FieldRef::ForWorkPlace, best);
            found = best.ref;
        }
        if (found && found->entry >= 0)
            Next(found->list) = found->entry;
        return found;
    }

private:
    struct Best {
        int score = 0;
        std::optional<FieldRef> ref;
        void Consider(int s, const FieldRef &r)
        {
            if (s > score)
                score = s, ref = r;
        }
    };

    void Index(const QString &value, const FieldRef &ref)
    {
        const QString key = value.trimmed();
        if (!key.isEmpty())
            exact_[key].push_back(ref);
    }

    int &Next(FieldRef::List list) { return next_[size_t(list)]; }

    // A text that is a whole value: of the fields that hold it, the first entry
    // at or after the last one found, else the applicant's field, else the first.
    std::optional<FieldRef> Exact(QStringView line)
    {
        const auto it = exact_.constFind(line.toString());
        if (it == exact_.constEnd())
            return std::nullopt;
        const FieldRef *best = nullptr;
        for (const FieldRef &ref : *it) {
            if (ref.entry < 0) {
                if (!best)
                    best = &ref;
                continue;
            }
            if (ref.entry >= Next(ref.list)) {
                if (!best || best->entry < 0 || ref.entry - Next(ref.list) < best->entry - Next(best->list))
                    best = &ref;
            }
        }
        return best ? *best : it->constFirst();
    }

    // How much of the value the line shows: all of it, the line being a piece
    // of it, or the line ending with its start or starting with its end (a
    // wrapped value). A piece of fewer than three letters proves nothing.
    static int Score(QStringView line, const QString &fieldValue)
    {
        const QStringView value = QStringView(fieldValue).trimmed();
        if (value.isEmpty() || line.isEmpty())
            return 0;
        if (line.contains(value))
            return int(value.size());
        if (value.contains(line))
            return line.size() >= 3 ? int(line.size()) : 0;
        for (qsizetype n = std::min(line.size(), value.size()) - 1; n >= 3; --n)
            if (line.endsWith(value.first(n)) || line.startsWith(value.last(n)))
                return int(n);
        return 0;
    }

    template<class Entry, class Fields, class Make>
    static void FindInList(QStringView line, const std::vector<Entry> &entries, const Fields &fields, int next,
                           Make make, Best &best)
    {
        const auto scan = [&](int from, int to) {
            for (int e = from; e < to; ++e)
                for (const auto &field : fields)
                    best.Consider(Score(line, entries[e].*field.member), make(e, field.member));
        };
        constexpr int kNear = 4;
        const int size = int(entries.size());
        scan(next, std::min(size, next + kNear));
        if (!best.ref) {
            scan(0, next);
            scan(std::min(size, next + kNear), size);
        }
    }

    const ApplicantRecord &record_;
    QHash<QString, QList<FieldRef>> exact_;
    int page_ = -1;
    std::array<int, 3> next_{}; // by list
};

QString SheetName(int page, int requestPages)
{
    switch (page) {
    case 0: return QStringLiteral("Сведения на отъезжающего");
    case 1: return QStringLiteral("Заявление, лист 1");
    case 2: return QStringLiteral("Заявление, лист 2");
    default: break;
    }
    if (requestPages <= 1)
        return QStringLiteral("Требование");
    return QStringLiteral("Требование, лист %1").arg(page - 2);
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

using LossKey = std::tuple<int, int, QString, int, int>;

LossKey KeyOf(const Loss &loss, const std::vector<Cell> &cells)
{
    const Cell &c = cells[loss.victim];
    return {c.page, int(loss.kind), c.text, c.ink.x(), c.ink.y()};
}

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
    if (source)
        line += source->Describe() + QStringLiteral(" ");
    return line + u'«' + excerpt + QStringLiteral("» ") + what;
}

std::vector<QSizeF> SheetSizes(const ApplicantRecord &record)
{
    const int requestPages = 1 + !record.formerSurname1.isEmpty() + !record.formerSurname2.isEmpty();
    std::vector<QSizeF> sizes(3, QSizeF(800, 1131));
    sizes.insert(sizes.end(), requestPages, QSizeF(1131, 800));
    return sizes;
}

std::vector<FitFinding> CheckFit(const ApplicantRecord &record, const Clock &clock)
{
    SheetFonts fonts;
    ApplicantRecord empty;
    ResetRecord(empty);
    MeasuringDevice form(fonts);
    DrawBothJobs(form, empty, clock);
    std::set<LossKey> own;
    for (const Loss &loss : FindLosses(form))
        own.insert(KeyOf(loss, form.Cells()));

    MeasuringDevice drawn(fonts);
    DrawBothJobs(drawn, record, clock);
    const std::vector<Cell> &cells = drawn.Cells();
    const int requestPages = int(drawn.Pages().size()) - 3;

    Sources sources(record);
    QHash<int, std::optional<FieldRef>> sourceOf; // by cell
    const auto source = [&](int cell) {
        auto it = sourceOf.find(cell);
        if (it == sourceOf.end())
            it = sourceOf.insert(cell, sources.Find(cells[cell].text, cells[cell].page));
        return *it;
    };

    std::vector<FitFinding> findings;
    QHash<std::pair<int, QString>, size_t> groups; // (page, where) to its finding
    for (const Loss &loss : FindLosses(drawn)) {
        if (own.count(KeyOf(loss, cells)))
            continue;
        const Cell &victim = cells[loss.victim];
        std::optional<FieldRef> from = source(loss.victim);
        QString excerpt = victim.text;
        // A text of the form pushed aside by the record's: the record's text is what to shorten.
        if (!from && loss.cause >= 0 && (from = source(loss.cause)))
            excerpt = cells[loss.cause].text;
        // One finding per entry of a list, or per field of the applicant.
        const QString group = !from ? QString()
            : from->entry >= 0      ? QStringLiteral("%1/%2").arg(int(from->list)).arg(from->entry)
                                    : from->Describe();
        const double sx = double(drawn.Pages()[victim.page].width()) / (victim.page < 3 ? 800 : 1131);
        const double sy = double(drawn.Pages()[victim.page].height()) / (victim.page < 3 ? 1131 : 800);
        const QRectF area(victim.ink.x() / sx, victim.ink.y() / sy, victim.ink.width() / sx, victim.ink.height() / sy);
        const auto found = groups.constFind({victim.page, group});
        if (found != groups.constEnd()) {
            FitFinding &f = findings[*found];
            f.area = f.area.united(area);
            if (Worse(loss.kind, f.kind))
                f.kind = loss.kind;
            // Several fields of one entry: the entry as a whole.
            if (f.source && from && f.source->field != from->field)
                f.source->field = {};
            continue;
        }
        groups.insert({victim.page, group}, findings.size());
        findings.push_back(
            {loss.kind, victim.page, SheetName(victim.page, requestPages), Shortened(excerpt), from, area});
    }
    return findings;
}
