#include "FitCheck.h"

#include "ApplicantRecord.h"
#include "PageScale.h"
#include "SheetJobs.h"
#include "TextMetrics.h"

#include <QHash>
#include <QRect>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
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
// text of spaces only. Without `measure`, only where it starts.
QRect InkOf(SheetFonts &fonts, const FontChoice &font, QPoint topLeft, const QString &text, bool measure = true)
{
    const auto [first, last] = InkSpan(text);
    if (first == last)
        return {};
    const int before = first > 0 ? fonts.Width(font, text.first(first)) : 0;
    const int width = !measure        ? 0
        : last - first == text.size() ? fonts.Width(font, text)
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
        = std::function<void(int page, int textsBefore, const QString &text, QPoint topLeft, const FontChoice &font)>;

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
                below_(Page(), textsOnSheets_, text, topLeft, font_);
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
    // Where its ink starts; as wide as it is, but for a text below the sheets:
    // that one is measured only when a finding shows where it lies.
    QRect ink;
    int victim; // index into the cells on the sheets, or -1 for a text below them
    int cause;  // index into the cells on the sheets, or -1
    // For a text below the sheets: where its cell starts and how to measure it.
    QPoint at = {};
    const FontChoice *font = nullptr;
    SheetFonts *fonts = nullptr;

    QRect Ink() const { return fonts ? InkOf(*fonts, *font, at, *text) : ink; }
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
        const auto below = [&](int page, int textsBefore, const QString &text, QPoint at, const FontChoice &font) {
            visitUpTo(textsBefore);
            if (const QRect ink = InkOf(fonts, font, at, text, false); !ink.isNull())
                visit(Loss{FitFinding::Kind::OffSheet, page, &text, ink, -1, -1, at, &font, &fonts}, cells);
        };
        MeasuringDevice again(fonts, below);
        DrawBothJobs(again, record, clock);
    }
    visitUpTo(std::numeric_limits<int>::max());
}

// A drawn text being looked for among the record's values, with the pairs of
// letters it holds: a value whose first two letters are not among them is
// neither within the line nor at its end, and that settles most values
// without a search.
class Line {
public:
    explicit Line(QStringView trimmed) : text_(trimmed)
    {
        for (qsizetype i = 1; i < text_.size(); ++i)
            pairs_.set(PairOf(text_[i - 1], text_[i]));
    }

    QStringView Text() const { return text_; }
    // Whether `a` followed by `b` may stand in the line; never no when it does.
    bool Holds(QChar a, QChar b) const { return pairs_.test(PairOf(a, b)); }

private:
    static constexpr size_t kPairs = 4096;
    static size_t PairOf(QChar a, QChar b) { return (a.unicode() * 67u + b.unicode()) % kPairs; }

    QStringView text_;
    std::bitset<kPairs> pairs_;
};

// The runs of three letters a list's values hold, each known by a hash: a
// run the list lacks shows by its hash being absent (a run it holds may share
// a hash with one it lacks, which only costs a closer look).
class Runs {
public:
    void Add(QStringView text)
    {
        for (qsizetype i = 2; i < text.size(); ++i)
            held_.set(RunOf(text[i - 2], text[i - 1], text[i]));
    }

    // Whether some of the runs of `line` may be among those added, and whether all may be.
    std::pair<bool, bool> Share(QStringView line) const
    {
        bool some = false, all = true;
        for (qsizetype i = 2; i < line.size(); ++i) {
            const bool held = held_.test(RunOf(line[i - 2], line[i - 1], line[i]));
            some = some || held;
            all = all && held;
        }
        return {some, all};
    }

private:
    static constexpr size_t kRuns = size_t(1) << 16;
    static size_t RunOf(QChar a, QChar b, QChar c)
    {
        return ((a.unicode() * 0x9E3779B1u) ^ (b.unicode() * 0x85EBCA77u) ^ (c.unicode() * 0xC2B2AE3Du)) >> 16;
    }

    std::bitset<kRuns> held_;
};

// Finds which field of the record a drawn text shows. The sheets put field
// values into their texts whole, or (wrapped) a line of one at a time. Lists
// are drawn in their order, so among equal candidates the entry at or after
// the one found last wins, and a partial match is looked for near it first.
class Sources {
public:
    explicit Sources(const ApplicantRecord &record) : record_(record)
    {
        const size_t texts = SlotOf(FieldRef::List::WorkPlace, int(record.workPlaces.size()), 0);
        values_.reserve(texts);
        for (size_t slot = 0; slot < texts; ++slot)
            Index(slot);
        std::sort(values_.begin(), values_.end());
        // A directory by the hash's first bits spares each look-up most of a
        // binary search through all the values, and its misses of the cache.
        int bits = 1;
        while ((size_t(1) << bits) < values_.size() / 4 && bits < 24)
            ++bits;
        shift_ = std::numeric_limits<quint32>::digits - bits;
        starts_.assign((size_t(1) << bits) + 1, 0);
        for (const Value &v : values_)
            ++starts_[(v.hash >> shift_) + 1];
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    }

    std::optional<FieldRef> Find(const QString &text, int page)
    {
        if (page != page_) {
            page_ = page;
            next_ = {0, 0, 0};
        }
        const QStringView trimmed = QStringView(text).trimmed();
        std::optional<FieldRef> found = Exact(trimmed);
        if (!found) {
            const Line line(trimmed);
            Best best;
            for (const auto &field : kApplicantTexts)
                best.Consider(Score(line, record_.*field.member, best.score), FieldRef::ForApplicant(field.member));
            Near(line, FieldRef::List::Child, record_.children, kChildTexts, best);
            if (!best.ref) {
                // Nothing near: the best child anywhere, which counts only if
                // the work places near do not beat it (it is looked at first,
                // so a tie is its). Knowing what it has to score spares most
                // of the looking.
                Best places;
                Near(line, FieldRef::List::WorkPlace, record_.workPlaces, kWorkPlaceTexts, places);
                Anywhere(line, FieldRef::List::Child, record_.children, kChildTexts, std::max(1, places.score), best);
            }
            Near(line, FieldRef::List::WorkPlace, record_.workPlaces, kWorkPlaceTexts, best);
            if (!best.ref)
                Anywhere(line, FieldRef::List::WorkPlace, record_.workPlaces, kWorkPlaceTexts, 1, best);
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

    // A field that holds a text, found by the hash of the text: sorted by the
    // hash, then in the order the record lists its fields.
    struct Value {
        quint32 hash;
        quint32 slot; // the field's place among all the record's texts (a record holds far fewer than 2^32)

        auto operator<=>(const Value &) const = default;
    };
    struct Place {
        FieldRef::List list;
        int entry; // -1 for the applicant's own fields
        int field; // in the table of its list's fields
    };

    // A field of a list's entry that a line shows, and how much of it.
    struct Match {
        int score = 0;
        int entry = -1;
        int field = -1;
    };

    // What is known of a line's first best match in a list: the match, or
    // (`under` above 0) only that nothing there scores `under` or more.
    struct Known {
        Match best;
        int under = 0;
    };

    static constexpr size_t kApplicantSlots = std::size(kApplicantTexts);
    static constexpr size_t kChildSlots = std::size(kChildTexts);
    static constexpr size_t kWorkPlaceSlots = std::size(kWorkPlaceTexts);
    static constexpr quint32 kEnd = std::numeric_limits<quint32>::max();

    // Half as much as Qt's hash, which is plenty with the text compared as well.
    static quint32 HashOf(QStringView text)
    {
        const size_t hash = qHash(text);
        return quint32(hash ^ (hash >> 32));
    }

    size_t SlotOf(FieldRef::List list, int entry, int field) const
    {
        switch (list) {
        case FieldRef::List::Applicant: return size_t(field);
        case FieldRef::List::Child: return kApplicantSlots + kChildSlots * size_t(entry) + size_t(field);
        case FieldRef::List::WorkPlace: break;
        }
        return kApplicantSlots + kChildSlots * record_.children.size() + kWorkPlaceSlots * size_t(entry)
            + size_t(field);
    }

    Place PlaceOf(size_t slot) const
    {
        if (slot < kApplicantSlots)
            return {FieldRef::List::Applicant, -1, int(slot)};
        slot -= kApplicantSlots;
        if (slot < kChildSlots * record_.children.size())
            return {FieldRef::List::Child, int(slot / kChildSlots), int(slot % kChildSlots)};
        slot -= kChildSlots * record_.children.size();
        return {FieldRef::List::WorkPlace, int(slot / kWorkPlaceSlots), int(slot % kWorkPlaceSlots)};
    }

    QStringView TextOf(const Place &place) const
    {
        switch (place.list) {
        case FieldRef::List::Applicant: return QStringView(record_.*kApplicantTexts[place.field].member).trimmed();
        case FieldRef::List::Child:
            return QStringView(record_.children[place.entry].*kChildTexts[place.field].member).trimmed();
        case FieldRef::List::WorkPlace:
            return QStringView(record_.workPlaces[place.entry].*kWorkPlaceTexts[place.field].member).trimmed();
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

    void Index(size_t slot)
    {
        const Place place = PlaceOf(slot);
        const QStringView text = TextOf(place);
        if (text.isEmpty())
            return;
        values_.push_back({HashOf(text), quint32(slot)});
        // A line of one or two letters can only show such a value, within it.
        if (place.list != FieldRef::List::Applicant && text.size() < kLeast) {
            QHash<QString, Match> &values = shortValues_[size_t(place.list)];
            const QString key = text.toString();
            if (!values.contains(key))
                values.insert(key, Match{int(text.size()), place.entry, place.field});
        }
    }

    int &Next(FieldRef::List list) { return next_[size_t(list)]; }

    // A text that is a whole value: of the fields that hold it, the first entry
    // at or after the last one found, else the first (the applicant's field
    // comes before the lists).
    std::optional<FieldRef> Exact(QStringView line) const
    {
        const quint32 hash = HashOf(line);
        const auto bucket = values_.begin() + starts_[hash >> shift_];
        const auto bucketEnd = values_.begin() + starts_[(hash >> shift_) + 1];
        const auto from = std::lower_bound(bucket, bucketEnd, Value{hash, 0});
        if (from == bucketEnd || from->hash != hash)
            return std::nullopt;
        const auto to = std::upper_bound(from, bucketEnd, Value{hash, kEnd});
        // The first field in [begin, end) of the record's texts that holds the line.
        const auto firstIn = [&](size_t begin, size_t end) -> std::optional<Place> {
            for (auto it = std::lower_bound(from, to, Value{hash, quint32(begin)}); it != to && it->slot < end; ++it)
                if (const Place place = PlaceOf(it->slot); TextOf(place) == line)
                    return place;
            return std::nullopt;
        };
        const int nextChild = next_[size_t(FieldRef::List::Child)];
        const int nextPlace = next_[size_t(FieldRef::List::WorkPlace)];
        const size_t places = SlotOf(FieldRef::List::WorkPlace, 0, 0);
        std::optional<Place> best = firstIn(SlotOf(FieldRef::List::Child, nextChild, 0), places);
        const std::optional<Place> place = firstIn(SlotOf(FieldRef::List::WorkPlace, nextPlace, 0), kEnd);
        if (place && (!best || place->entry - nextPlace < best->entry - nextChild))
            best = place;
        if (!best)
            best = firstIn(0, kEnd);
        return best ? std::optional(RefOf(best->list, best->entry, best->field)) : std::nullopt;
    }

    // How much of the value the line shows: all of it, the line being a piece
    // of it, or the line ending with its start or starting with its end (a
    // wrapped value). A piece of fewer than three letters proves nothing.
    // Only a score above `beat` is told (the best so far): a value or a line
    // too short to show more comes out as nothing without a search.
    static constexpr qsizetype kLeast = 3;
    static int Score(const Line &text, const QString &fieldValue, int beat)
    {
        const QStringView line = text.Text();
        const QStringView value = QStringView(fieldValue).trimmed();
        if (value.isEmpty() || line.isEmpty() || std::min(line.size(), value.size()) <= beat)
            return 0;
        // Each way of showing the value puts its start into the line (all of
        // it, or its start at the line's end) or the line's first letter into
        // it (the line a piece of it, or starting with its end): most values
        // are told apart from a line by their first two letters and its first.
        const bool valueStarts = value.size() == 1 ? line.contains(value.front()) : text.Holds(value[0], value[1]);
        const bool lineStarts = value.contains(line.front());
        if (valueStarts && line.contains(value))
            return int(value.size());
        if (lineStarts && value.contains(line))
            return line.size() >= kLeast ? int(line.size()) : 0;
        for (qsizetype n = std::min(line.size(), value.size()) - 1; n >= kLeast; --n)
            if ((valueStarts && line[line.size() - n] == value.front() && line.endsWith(value.first(n)))
                || (lineStarts && line.front() == value[value.size() - n] && line.startsWith(value.last(n))))
                return int(n);
        return 0;
    }

    // The entries at and after the one found last.
    template<class Entry, size_t N>
    void Near(const Line &line, FieldRef::List list, const std::vector<Entry> &entries,
              const TextField<Entry> (&fields)[N], Best &best)
    {
        constexpr int kNear = 4;
        const int next = Next(list);
        for (int e = next; e < std::min(int(entries.size()), next + kNear); ++e)
            for (int f = 0; f < int(N); ++f)
                best.Consider(Score(line, entries[e].*fields[f].member, best.score), RefOf(list, e, f));
    }

    // The best anywhere in the list, if it scores `atLeast`.
    template<class Entry, size_t N>
    void Anywhere(const Line &line, FieldRef::List list, const std::vector<Entry> &entries,
                  const TextField<Entry> (&fields)[N], int atLeast, Best &best)
    {
        if (const Match far = FirstBest(line, list, entries, fields, atLeast); far.score > 0)
            best.Consider(far.score, RefOf(list, far.entry, far.field));
    }

    // The first best match in the whole list, in its order, if it scores
    // `atLeast`; it depends on the line alone, so each line is searched for
    // once. A record of thousands of entries would otherwise be searched
    // through for every one of its lines that matches nothing near, and most
    // of those (a work place's lines, looked for among the children) share no
    // run of three letters with the list, or not all of theirs.
    template<class Entry, size_t N>
    Match FirstBest(const Line &text, FieldRef::List list, const std::vector<Entry> &entries,
                    const TextField<Entry> (&fields)[N], int atLeast)
    {
        const auto enough = [&](const Match &far) { return far.score >= atLeast ? far : Match{}; };
        const QStringView line = text.Text();
        QHash<QString, Known> &known = firstBest_[size_t(list)];
        const QString key = line.toString();
        if (const auto it = known.constFind(key); it != known.constEnd()) {
            if (it->under == 0)
                return enough(it->best);
            if (atLeast >= it->under)
                return {};
        }
        // A value of one or two letters can show only within the line; any
        // other shares a run of three letters with it, and holds all of the
        // line's runs if it holds the line, the only way to score its length.
        Match far;
        if (line.size() >= kLeast) {
            std::unique_ptr<Runs> &runs = runs_[size_t(list)];
            if (!runs) {
                runs = std::make_unique<Runs>();
                for (const Entry &entry : entries)
                    for (const auto &field : fields)
                        runs->Add(QStringView(entry.*field.member).trimmed());
            }
            const auto [some, all] = runs->Share(line);
            if (!all && atLeast >= line.size())
                return {};
            if (some) {
                for (int e = 0; e < int(entries.size()); ++e)
                    for (int f = 0; f < int(N); ++f) {
                        const int beat = std::max(far.score, atLeast - 1);
                        if (const int score = Score(text, entries[e].*fields[f].member, beat); score > far.score)
                            far = {score, e, f};
                    }
                // Below `atLeast` the search was cut short: this best need not
                // be the list's, only too little for this line.
                if (atLeast > 1 && far.score < atLeast) {
                    known.insert(key, {{}, atLeast});
                    return {};
                }
                known.insert(key, {far, 0});
                return far;
            }
        }
        far = ShortBest(line, list);
        known.insert(key, {far, 0});
        return enough(far);
    }

    // The first best of the list's values of one or two letters within the line.
    Match ShortBest(QStringView line, FieldRef::List list) const
    {
        const QHash<QString, Match> &values = shortValues_[size_t(list)];
        Match far;
        if (values.isEmpty())
            return far;
        for (qsizetype length = std::min(line.size(), kLeast - 1); length > 0 && far.score == 0; --length)
            for (qsizetype at = 0; at + length <= line.size(); ++at) {
                const Match found = values.value(line.sliced(at, length).toString());
                if (found.score > 0
                    && (far.score == 0 || std::pair(found.entry, found.field) < std::pair(far.entry, far.field)))
                    far = found;
            }
        return far;
    }

    const ApplicantRecord &record_;
    std::vector<Value> values_;
    std::vector<size_t> starts_;                       // where the values begin whose hash starts with each run of bits
    int shift_ = 0;                                    // what is left of the hash when its first bits are taken
    std::array<QHash<QString, Match>, 3> shortValues_; // by list: the first field of each short value
    std::array<QHash<QString, Known>, 3> firstBest_;   // by list and line
    std::array<std::unique_ptr<Runs>, 3> runs_;        // by list, made when first needed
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

// The finding each loss of a sheet is gathered into, by number: one per entry
// of a list, per field of the applicant, and one for the texts whose source
// cannot be told.
class Groups {
public:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    Groups(const ApplicantRecord &record, int pages) : record_(record), applicant_(pages), entries_(pages)
    {
        for (auto &fields : applicant_)
            fields.fill(kNone);
    }

    // The number of the finding of `from` on `page`, kNone until it has one.
    size_t &Of(int page, const std::optional<FieldRef> &from)
    {
        if (!from)
            return applicant_[page].back();
        if (from->entry < 0) {
            const auto field = std::find_if(std::begin(kApplicantTexts), std::end(kApplicantTexts),
                                            [&](const auto &f) { return f.name == from->field; });
            return applicant_[page][field - std::begin(kApplicantTexts)];
        }
        const bool child = from->list == FieldRef::List::Child;
        std::vector<size_t> &entries = entries_[page][child ? 0 : 1];
        if (entries.empty())
            entries.assign(child ? record_.children.size() : record_.workPlaces.size(), kNone);
        return entries[from->entry];
    }

private:
    const ApplicantRecord &record_;
    // By page: each of the applicant's fields, then the texts of no known source.
    std::vector<std::array<size_t, std::size(kApplicantTexts) + 1>> applicant_;
    // By page: the children's entries, the work places', made when first needed.
    std::vector<std::array<std::vector<size_t>, 2>> entries_;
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

FitFindings CheckFitFirst(const ApplicantRecord &record, const Clock &clock, size_t most)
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
    FitFindings findings;
    Groups groups(record, int(sizes.size()));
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
        const auto area = [&] {
            const QSizeF sheet = sizes[loss.page];
            const double sx = (loss.page < 3 ? kPortrait : kLandscape).width() / sheet.width();
            const double sy = (loss.page < 3 ? kPortrait : kLandscape).height() / sheet.height();
            const QRect ink = loss.Ink();
            return QRectF(ink.x() / sx, ink.y() / sy, ink.width() / sx, ink.height() / sy);
        };
        // One finding per entry of a list, or per field of the applicant.
        size_t &group = groups.Of(loss.page, from);
        if (group != Groups::kNone) {
            if (group >= most)
                return; // counted already
            FitFinding &f = findings.first[group];
            f.area = f.area.united(area());
            if (Worse(loss.kind, f.kind))
                f.kind = loss.kind;
            // Several fields of one entry: the entry as a whole.
            if (f.source && from && f.source->field != from->field)
                f.source->field = {};
            return;
        }
        group = findings.count++;
        if (findings.first.size() < most)
            findings.first.push_back({loss.kind, loss.page, sheetNames[loss.page], Shortened(*excerpt), from, area()});
    });
    return findings;
}

std::vector<FitFinding> CheckFit(const ApplicantRecord &record, const Clock &clock)
{
    return CheckFitFirst(record, clock, std::numeric_limits<size_t>::max()).first;
}
