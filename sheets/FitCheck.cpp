#include "FitCheck.h"

#include "ApplicantRecord.h"
#include "PageScale.h"
#include "SheetJobs.h"
#include "TextMetrics.h"

#include <QHash>
#include <QRect>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

namespace {

// The check draws at three device pixels per logical unit, a 300 dpi A4 sheet:
// fine enough that a pixel of rounding never decides what fits.
constexpr int kPerLogical = 3;
const QSize kPortrait(800 * kPerLogical, 1131 * kPerLogical);
const QSize kLandscape(1131 * kPerLogical, 800 * kPerLogical);

// A text on its sheet as it lands there: its opaque cell and the part that
// carries ink (the cell without leading and trailing spaces).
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

// Where the ink of `text` lands when its cell starts at `topLeft`; null for a
// text of spaces only.
QRect InkOf(SheetFonts &fonts, const FontChoice &font, QPoint topLeft, const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].isSpace())
        ++first;
    while (last > first && text[last - 1].isSpace())
        --last;
    if (first == last)
        return {};
    const int before = first > 0 ? fonts.Width(font, text.first(first)) : 0;
    const int width
        = last - first == text.size() ? fonts.Width(font, text) : fonts.Width(font, text.sliced(first, last - first));
    return QRect(topLeft + QPoint(before, 0), QSize(width, std::max(1, font.cellHeight)));
}

// Draws nothing: keeps where every text cell and every line on the sheets
// lands, measured with the face the paper is printed with. A text whose cell
// starts below the foot of its sheet is lost whatever else is drawn, and lies
// over nothing that could still be read; a record of thousands of entries
// draws tens of thousands of them, so they are only counted. Drawn again with
// `below`, the device hands each of them over in turn, with how many texts on
// the sheets came before it, and keeps nothing.
class MeasuringDevice : public DrawDevice {
public:
    using Below = std::function<void(int page, int textsBefore, const QString &text, const QRect &ink)>;

    explicit MeasuringDevice(SheetFonts &fonts, Below below = {}) : fonts_(fonts), below_(std::move(below)) { }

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
    void TextOut(int x, int y, const QString &text) override
    {
        if (text.isEmpty())
            return;
        const QPoint topLeft = origin_ + QPoint(x, y);
        if (topLeft.y() >= pages_.back().height()) {
            ++textsBelow_;
            if (below_)
                below_(Page(), textsOnSheets_, text, InkOf(fonts_, font_, topLeft, text));
            return;
        }
        ++textsOnSheets_;
        if (below_)
            return; // drawn again for the texts below: those on the sheets are known
        const int width = fonts_.Width(font_, text);
        const QRect cell(topLeft, QSize(width, std::max(1, font_.cellHeight)));
        cells_.push_back({Page(), order_++, cell, InkOf(fonts_, font_, topLeft, text), text});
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
    int page;
    const QString *text;
    QRect ink;
    int victim; // index into the cells on the sheets, or -1 for a text below them
    int cause;  // index into the cells on the sheets, or -1
};

// Texts and lines are sorted into bands of the page, so a text is compared
// only with what lies near it.
constexpr int kBand = 64;

// The losses among the texts on the sheets, in the order of the drawing.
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
        const auto lose = [&](FitFinding::Kind kind, int cause) {
            losses.push_back({kind, c.page, &c.text, ink, i, cause});
        };
        if (ink.y() + ink.height() > page.height() || ink.x() >= page.width() || ink.y() < 0) {
            lose(FitFinding::Kind::OffSheet, -1);
            continue;
        }
        if (ink.x() + ink.width() > page.width())
            lose(FitFinding::Kind::CutAtEdge, -1);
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
template<class Visit>
void ForEachLoss(SheetFonts &fonts, const ApplicantRecord &record, const Clock &clock, Visit visit)
{
    MeasuringDevice drawn(fonts);
    DrawBothJobs(drawn, record, clock);
    const std::vector<Cell> &cells = drawn.Cells();
    const std::vector<Loss> losses = FindLosses(drawn);
    size_t next = 0;
    const auto visitUpTo = [&](int textsOnSheets) {
        for (; next < losses.size() && losses[next].victim < textsOnSheets; ++next)
            visit(losses[next], cells);
    };
    if (drawn.TextsBelow() > 0) {
        MeasuringDevice again(fonts, [&](int page, int textsBefore, const QString &text, const QRect &ink) {
            visitUpTo(textsBefore);
            if (!ink.isNull())
                visit(Loss{FitFinding::Kind::OffSheet, page, &text, ink, -1, -1}, cells);
        });
        DrawBothJobs(again, record, clock);
    }
    visitUpTo(std::numeric_limits<int>::max());
}

// Finds which field of the record a drawn text shows. The sheets put field
// values into their texts whole, or (wrapped) a line of one at a time. Lists
// are drawn in their order, so among equal candidates the entry at or after
// the one found last wins, and a partial match is looked for near it first.
class Sources {
public:
    explicit Sources(const ApplicantRecord &record) : record_(record)
    {
        for (int f = 0; f < int(std::size(kApplicantTexts)); ++f)
            Index(FieldRef::List::Applicant, -1, f);
        for (int e = 0; e < int(record.children.size()); ++e)
            for (int f = 0; f < int(std::size(kChildTexts)); ++f)
                Index(FieldRef::List::Child, e, f);
        for (int e = 0; e < int(record.workPlaces.size()); ++e)
            for (int f = 0; f < int(std::size(kWorkPlaceTexts)); ++f)
                Index(FieldRef::List::WorkPlace, e, f);
        std::sort(values_.begin(), values_.end());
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
            FindInList(line, FieldRef::List::Child, record_.children, kChildTexts, best);
            FindInList(line, FieldRef::List::WorkPlace, record_.workPlaces, kWorkPlaceTexts, best);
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

    // A field that holds a text, found by the hash of the text. Sorted by the
    // hash, then in the order the record lists its fields.
    struct Value {
        size_t hash;
        FieldRef::List list;
        int entry; // -1 for the applicant's own fields
        int field; // its place in the table of its list's fields

        auto operator<=>(const Value &) const = default;
    };

    // The best match in a list, away from where the last one was found.
    struct Far {
        int score = 0;
        int entry = -1;
        int field = -1;
    };

    QStringView TextOf(FieldRef::List list, int entry, int field) const
    {
        switch (list) {
        case FieldRef::List::Applicant: return QStringView(record_.*kApplicantTexts[field].member).trimmed();
        case FieldRef::List::Child: return QStringView(record_.children[entry].*kChildTexts[field].member).trimmed();
        case FieldRef::List::WorkPlace:
            return QStringView(record_.workPlaces[entry].*kWorkPlaceTexts[field].member).trimmed();
        }
        return {};
    }

    static FieldRef RefOf(FieldRef::List list, int entry, int field)
    {
        switch (list) {
        case FieldRef::List::Applicant: return FieldRef::ForApplicant(kApplicantTexts[field].member);
        case FieldRef::List::Child: return FieldRef::ForChild(entry, kChildTexts[field].member);
        case FieldRef::List::WorkPlace: return FieldRef::ForWorkPlace(entry, kWorkPlaceTexts[field].member);
        }
        return {};
    }

    void Index(FieldRef::List list, int entry, int field)
    {
        const QStringView text = TextOf(list, entry, field);
        if (text.isEmpty())
            return;
        values_.push_back({qHash(text), list, entry, field});
        // A line of one or two letters can only show such a value, within it.
        if (list != FieldRef::List::Applicant && text.size() < kLeast) {
            QHash<QString, Far> &values = shortValues_[size_t(list)];
            const QString key = text.toString();
            if (!values.contains(key))
                values.insert(key, Far{int(text.size()), entry, field});
        }
    }

    int &Next(FieldRef::List list) { return next_[size_t(list)]; }

    // A text that is a whole value: of the fields that hold it, the first entry
    // at or after the last one found, else the applicant's field, else the first.
    std::optional<FieldRef> Exact(QStringView line) const
    {
        const size_t hash = qHash(line);
        const auto holds = [&](const Value &v) { return v.hash == hash && TextOf(v.list, v.entry, v.field) == line; };
        // The first field of `list` from `entry` on that holds the line.
        const auto firstFrom = [&](FieldRef::List list, int entry) -> const Value * {
            auto it = std::lower_bound(values_.begin(), values_.end(), Value{hash, list, entry, 0});
            for (; it != values_.end() && it->hash == hash && it->list == list; ++it)
                if (holds(*it))
                    return &*it;
            return nullptr;
        };
        const Value *best = firstFrom(FieldRef::List::Child, next_[size_t(FieldRef::List::Child)]);
        const Value *place = firstFrom(FieldRef::List::WorkPlace, next_[size_t(FieldRef::List::WorkPlace)]);
        const auto distance = [&](const Value *v) { return v->entry - next_[size_t(v->list)]; };
        if (place && (!best || distance(place) < distance(best)))
            best = place;
        if (!best)
            best = firstFrom(FieldRef::List::Applicant, -1);
        if (!best)
            best = firstFrom(FieldRef::List::Child, 0);
        if (!best)
            best = firstFrom(FieldRef::List::WorkPlace, 0);
        return best ? std::optional(RefOf(best->list, best->entry, best->field)) : std::nullopt;
    }

    // How much of the value the line shows: all of it, the line being a piece
    // of it, or the line ending with its start or starting with its end (a
    // wrapped value). A piece of fewer than three letters proves nothing.
    static constexpr qsizetype kLeast = 3;
    static int Score(QStringView line, const QString &fieldValue)
    {
        const QStringView value = QStringView(fieldValue).trimmed();
        if (value.isEmpty() || line.isEmpty())
            return 0;
        if (line.contains(value))
            return int(value.size());
        if (value.contains(line))
            return line.size() >= kLeast ? int(line.size()) : 0;
        // A first letter that differs settles most lengths without a comparison.
        for (qsizetype n = std::min(line.size(), value.size()) - 1; n >= kLeast; --n)
            if ((line[line.size() - n] == value.front() && line.endsWith(value.first(n)))
                || (line.front() == value[value.size() - n] && line.startsWith(value.last(n))))
                return int(n);
        return 0;
    }

    template<class Entry, size_t N>
    void FindInList(QStringView line, FieldRef::List list, const std::vector<Entry> &entries,
                    const TextField<Entry> (&fields)[N], Best &best)
    {
        constexpr int kNear = 4;
        const int next = Next(list);
        for (int e = next; e < std::min(int(entries.size()), next + kNear); ++e)
            for (int f = 0; f < int(N); ++f)
                best.Consider(Score(line, entries[e].*fields[f].member), RefOf(list, e, f));
        if (best.ref)
            return;
        const Far far = FarBest(line, list, entries, fields);
        if (far.score > 0)
            best.Consider(far.score, RefOf(list, far.entry, far.field));
    }

    // With nothing near scoring, the whole list is searched in its order; the
    // first best match there depends on the line alone, so each line is
    // searched for once. A record of thousands of entries would otherwise be
    // searched through for every one of its lines that matches nothing near.
    template<class Entry, size_t N>
    Far FarBest(QStringView line, FieldRef::List list, const std::vector<Entry> &entries,
                const TextField<Entry> (&fields)[N])
    {
        QHash<QString, Far> &known = farBest_[size_t(list)];
        const QString key = line.toString();
        if (const auto it = known.constFind(key); it != known.constEnd())
            return *it;
        Far far;
        if (line.size() < kLeast) {
            // Only a value of one or two letters scores here, by lying within the line.
            const QHash<QString, Far> &values = shortValues_[size_t(list)];
            for (qsizetype length = line.size(); length > 0 && far.score == 0; --length)
                for (qsizetype at = 0; at + length <= line.size(); ++at) {
                    const Far found = values.value(line.sliced(at, length).toString());
                    if (found.score > 0
                        && (far.score == 0 || std::pair(found.entry, found.field) < std::pair(far.entry, far.field)))
                        far = found;
                }
        } else {
            for (int e = 0; e < int(entries.size()); ++e)
                for (int f = 0; f < int(N); ++f)
                    if (const int score = Score(line, entries[e].*fields[f].member); score > far.score)
                        far = {score, e, f};
        }
        known.insert(key, far);
        return far;
    }

    const ApplicantRecord &record_;
    std::vector<Value> values_;
    std::array<QHash<QString, Far>, 3> shortValues_; // by list: the first field of each short value
    std::array<QHash<QString, Far>, 3> farBest_;     // by list and line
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

LossKey KeyOf(const Loss &loss)
{
    return {loss.page, int(loss.kind), *loss.text, loss.ink.x(), loss.ink.y()};
}

// What the findings of one sheet are gathered by: the entry of a list, or the
// applicant's field, or nothing (the texts whose source cannot be told).
quint64 GroupOf(int page, const std::optional<FieldRef> &from)
{
    quint64 what = 0;
    if (from && from->entry >= 0) {
        what = (quint64(from->list) << 32) | quint32(from->entry);
    } else if (from) {
        const auto field = std::find_if(std::begin(kApplicantTexts), std::end(kApplicantTexts),
                                        [&](const auto &f) { return f.name == from->field; });
        what = (quint64(3) << 32) | quint32(field - std::begin(kApplicantTexts));
    }
    return (quint64(page) << 40) | what;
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
    // The form and the record are drawn more than once: all at the same moment.
    const SheetTime now = clock();
    const Clock at = [now] { return now; };
    SheetFonts fonts;
    ApplicantRecord empty;
    ResetRecord(empty);
    std::set<LossKey> own;
    ForEachLoss(fonts, empty, at, [&](const Loss &loss, const std::vector<Cell> &) { own.insert(KeyOf(loss)); });

    const std::vector<QSizeF> sizes = SheetSizes(record);
    const int requestPages = int(sizes.size()) - 3;
    std::vector<QString> sheetNames;
    for (int page = 0; page < int(sizes.size()); ++page)
        sheetNames.push_back(SheetName(page, requestPages));

    Sources sources(record);
    std::vector<std::optional<std::optional<FieldRef>>> sourceOf; // by cell on the sheets
    std::vector<FitFinding> findings;
    QHash<quint64, size_t> groups; // to its finding
    ForEachLoss(fonts, record, at, [&](const Loss &loss, const std::vector<Cell> &cells) {
        if (own.count(KeyOf(loss)))
            return;
        sourceOf.resize(cells.size());
        const auto source = [&](int cell, const QString &text) {
            if (cell < 0)
                return sources.Find(text, loss.page); // below the sheets: a single loss
            if (!sourceOf[cell])
                sourceOf[cell].emplace(sources.Find(text, loss.page));
            return *sourceOf[cell];
        };
        std::optional<FieldRef> from = source(loss.victim, *loss.text);
        const QString *excerpt = loss.text;
        // A text of the form pushed aside by the record's: the record's text is what to shorten.
        if (!from && loss.cause >= 0 && (from = source(loss.cause, cells[loss.cause].text)))
            excerpt = &cells[loss.cause].text;
        // One finding per entry of a list, or per field of the applicant.
        const QSizeF sheet = sizes[loss.page];
        const double sx = (loss.page < 3 ? kPortrait : kLandscape).width() / sheet.width();
        const double sy = (loss.page < 3 ? kPortrait : kLandscape).height() / sheet.height();
        const QRectF area(loss.ink.x() / sx, loss.ink.y() / sy, loss.ink.width() / sx, loss.ink.height() / sy);
        const quint64 group = GroupOf(loss.page, from);
        const auto found = groups.constFind(group);
        if (found != groups.constEnd()) {
            FitFinding &f = findings[*found];
            f.area = f.area.united(area);
            if (Worse(loss.kind, f.kind))
                f.kind = loss.kind;
            // Several fields of one entry: the entry as a whole.
            if (f.source && from && f.source->field != from->field)
                f.source->field = {};
            return;
        }
        groups.insert(group, findings.size());
        findings.push_back({loss.kind, loss.page, sheetNames[loss.page], Shortened(*excerpt), from, area});
    });
    return findings;
}
