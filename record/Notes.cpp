#include "record/Notes.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// The day, month and year parts; the separator must repeat, so 12.04/1975 is
// not read. The suffix «г.»/«года» may follow with or without a space.
const QString kDatePattern = QStringLiteral(u"^[\\s\u00A0]*"
                                            u"(?:(\\d{1,2})([./-])(\\d{1,2})\\2(\\d{4})"
                                            u"|(\\d{1,2})([./-])(\\d{4})"
                                            u"|(\\d{4}))"
                                            u"(?:[\\s\u00A0]*(?:года|год|г\\.|г))?");

std::optional<ClerkDate> ReadDate(QStringView text, const QRegularExpression &pattern)
{
    // A copy: match(QStringView) is deprecated from Qt 6.8 and its
    // replacement, matchView, is not in Qt 6.4; dates are a few characters.
    const QRegularExpressionMatch m = pattern.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    ClerkDate date;
    if (m.hasCaptured(1)) {
        date = {m.capturedView(4).toInt(), m.capturedView(3).toInt(), m.capturedView(1).toInt(),
                ClerkDate::Precision::Day};
    } else if (m.hasCaptured(5)) {
        date = {m.capturedView(7).toInt(), m.capturedView(5).toInt(), 0, ClerkDate::Precision::Month};
    } else {
        date = {m.capturedView(8).toInt(), 0, 0, ClerkDate::Precision::Year};
    }
    return date;
}

} // namespace

bool ClerkDate::IsReal() const
{
    switch (precision) {
    case Precision::Day: return QDate::isValid(year, month, day);
    case Precision::Month: return year > 0 && month >= 1 && month <= 12;
    case Precision::Year: return year > 0;
    }
    return false;
}

QDate ClerkDate::First() const
{
    if (!IsReal())
        return {};
    switch (precision) {
    case Precision::Day: return QDate(year, month, day);
    case Precision::Month: return QDate(year, month, 1);
    case Precision::Year: return QDate(year, 1, 1);
    }
    return {};
}

QDate ClerkDate::Last() const
{
    if (!IsReal())
        return {};
    switch (precision) {
    case Precision::Day: return QDate(year, month, day);
    case Precision::Month: return QDate(year, month, 1).addMonths(1).addDays(-1);
    case Precision::Year: return QDate(year, 12, 31);
    }
    return {};
}

std::optional<ClerkDate> ReadClerkDate(QStringView text)
{
    static const QRegularExpression whole(kDatePattern + QStringLiteral(u"[\\s\u00A0]*$"));
    return ReadDate(text, whole);
}

std::optional<ClerkDate> ReadClerkDateAtStart(QStringView text)
{
    // The date must end where a word would: «05.03.20011» and «2001Москва» are not dates.
    static const QRegularExpression atStart(kDatePattern + QStringLiteral(u"(?=[\\s\u00A0,;:()]|$)"));
    return ReadDate(text, atStart);
}

bool IsUntilNow(QStringView text)
{
    // Spacing, dots and slashes vary from clerk to clerk; the letters do not.
    QString letters;
    for (const QChar c : text) {
        if (c.isDigit())
            return false;
        if (c.isLetter())
            letters += c.toLower();
    }
    if (letters.startsWith(u"по") || letters.startsWith(u"до"))
        letters.remove(0, 2);
    static const QStringView kForms[] = {u"нв", u"наствр", u"наствремя", u"настоящеевремя", u"настоящеевр"};
    return std::find(std::begin(kForms), std::end(kForms), letters) != std::end(kForms);
}

namespace {

const QStringView kMaritalStatuses[] = {u"Холост", u"Не замужем", u"Женат", u"Замужем", u"Разведен", u"Разведена"};
const QStringView kSexes[] = {u"Мужской", u"Женский"};
constexpr int kMale = 0;
constexpr int kFemale = 1;

// The sex a marital-status word is said of: the male words sit at even
// places of the list, the female ones at odd places.
int SexOfMaritalStatus(int status)
{
    return status % 2 == 0 ? kMale : kFemale;
}

QString Quoted(QStringView text)
{
    return QStringLiteral("«%1»").arg(text.trimmed());
}

QString Capitalised(QStringView text)
{
    QString s = text.toString();
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Where a note belongs among the fields of the pages, for a stable order.
int PagePosition(const FieldRef &where)
{
    if (where.field < 0 || where.list != FieldRef::List::Applicant)
        return where.field;
    // On the personal page the two lists stand where they stand in the file.
    const int texts = int(std::size(kApplicantTexts));
    if (where.field < texts)
        return where.field < kTextsBeforeIntegers ? where.field : where.field + int(std::size(kApplicantIntegers));
    return kTextsBeforeIntegers + where.field - texts;
}

// A work place's start or end as the days it can mean; "until now" is the
// print date.
struct Span {
    QDate first;
    QDate last;
};

class Checker {
public:
    Checker(const ApplicantRecord &record, QDate printDate, const std::function<void(const Note &)> &each,
            CheckedLists lists)
        : record_(record), printDate_(printDate), each_(each), lists_(lists)
    {
    }

    // The notes go out a group at a time (the applicant's own fields, then
    // each entry of a list), each group in the order of its fields on the
    // page: a record of many thousands of entries never has all its notes
    // in memory at once.
    void Run()
    {
        CheckPersonal();
        CheckPassport();
        CheckForeignPassport();
        Flush();
        if (lists_ == CheckedLists::Both || lists_ == CheckedLists::Children)
            CheckChildren();
        if (lists_ == CheckedLists::Both || lists_ == CheckedLists::WorkPlaces)
            CheckWorkPlaces();
    }

private:
    void Add(FieldRef where, QString text)
    {
        if (!quiet_)
            group_.push_back({where, std::move(text)});
    }

    void Flush()
    {
        std::stable_sort(group_.begin(), group_.end(),
                         [](const Note &a, const Note &b) { return PagePosition(a.where) < PagePosition(b.where); });
        for (const Note &note : group_)
            each_(note);
        group_.clear();
    }

    void NeedText(QString ApplicantRecord::*member)
    {
        if (!(record_.*member).trimmed().isEmpty())
            return;
        const FieldRef where = FieldRef::ForApplicant(member);
        Add(where, QStringLiteral("Не заполнено поле «%1»").arg(where.Name()));
    }

    // Notes a date that is not in the calendar or lies after the print date;
    // returns it when it can be compared with others.
    std::optional<ClerkDate> CheckDate(const std::optional<ClerkDate> &date, QStringView text, FieldRef where,
                                       const QString &subject)
    {
        if (!date)
            return std::nullopt;
        if (!date->IsReal()) {
            Add(where, subject + u' ' + Quoted(text) + QStringLiteral(" — такой даты нет в календаре"));
            return std::nullopt;
        }
        if (date->First() > printDate_) {
            Add(where, subject + u' ' + Quoted(text) + QStringLiteral(" ещё не наступила"));
            return std::nullopt;
        }
        return date;
    }

    std::optional<ClerkDate> CheckApplicantDate(QString ApplicantRecord::*member, const QString &subject)
    {
        const QString &text = record_.*member;
        return CheckDate(ReadClerkDate(text), text, FieldRef::ForApplicant(member), subject);
    }

    // Only a text of digits (and spaces, and a leading «№» for a number) is
    // held to the usual count; older documents have letters and are left alone.
    void CheckDigits(QString ApplicantRecord::*member, int count, const QString &expected)
    {
        const QString &text = record_.*member;
        QString digits;
        for (const QChar c : text) {
            if (c.isSpace() || (c == u'№' && digits.isEmpty()))
                continue;
            if (c < u'0' || c > u'9')
                return;
            digits += c;
        }
        if (digits.isEmpty() || digits.size() == count)
            return;
        const FieldRef where = FieldRef::ForApplicant(member);
        Add(where, Capitalised(where.Name()) + u' ' + Quoted(text) + QStringLiteral(" — ожидается ") + expected);
    }

    void CheckPersonal()
    {
        NeedText(&ApplicantRecord::surname);
        NeedText(&ApplicantRecord::givenName);

        const int status = record_.maritalStatus;
        const int sex = record_.sex;
        const bool statusChosen = status >= 0 && status < int(std::size(kMaritalStatuses));
        const bool sexChosen = sex >= 0 && sex < int(std::size(kSexes));
        if (!statusChosen)
            Add(FieldRef::ForApplicant(&ApplicantRecord::maritalStatus),
                QStringLiteral("Не выбрано семейное положение"));
        if (!sexChosen)
            Add(FieldRef::ForApplicant(&ApplicantRecord::sex), QStringLiteral("Не выбран пол"));
        if (statusChosen && sexChosen && SexOfMaritalStatus(status) != sex)
            Add(FieldRef::ForApplicant(&ApplicantRecord::maritalStatus),
                QStringLiteral("Семейное положение «%1» не подходит к полу «%2»")
                    .arg(kMaritalStatuses[status], kSexes[sex]));

        NeedText(&ApplicantRecord::birthDate);
        birth_ = CheckApplicantDate(&ApplicantRecord::birthDate, QStringLiteral("Дата рождения"));
        NeedText(&ApplicantRecord::birthPlace);
        NeedText(&ApplicantRecord::residenceLine1);
        NeedText(&ApplicantRecord::residenceLine2);
    }

    void CheckIssueDate(QString ApplicantRecord::*member, const QString &document)
    {
        const auto issued = CheckApplicantDate(member, QStringLiteral("Дата выдачи ") + document);
        if (issued && birth_ && issued->Last() < birth_->First())
            Add(FieldRef::ForApplicant(member), QStringLiteral("Дата выдачи %1 раньше даты рождения").arg(document));
    }

    void CheckPassport()
    {
        NeedText(&ApplicantRecord::idSeries);
        CheckDigits(&ApplicantRecord::idSeries, 4, QStringLiteral("четыре цифры"));
        NeedText(&ApplicantRecord::idNumber);
        CheckDigits(&ApplicantRecord::idNumber, 6, QStringLiteral("шесть цифр"));
        NeedText(&ApplicantRecord::idIssuedOn);
        CheckIssueDate(&ApplicantRecord::idIssuedOn, QStringLiteral("паспорта"));
        NeedText(&ApplicantRecord::idIssuedBy);
    }

    void CheckForeignPassport()
    {
        // All four empty: the applicant holds none, which is nothing to note.
        const QString ApplicantRecord::*const fields[] = {&ApplicantRecord::fpSeries, &ApplicantRecord::fpNumber,
                                                          &ApplicantRecord::fpIssuedOn, &ApplicantRecord::fpIssuedBy};
        if (std::all_of(std::begin(fields), std::end(fields),
                        [&](auto member) { return (record_.*member).trimmed().isEmpty(); }))
            return;
        NeedText(&ApplicantRecord::fpSeries);
        CheckDigits(&ApplicantRecord::fpSeries, 2, QStringLiteral("две цифры"));
        NeedText(&ApplicantRecord::fpNumber);
        CheckDigits(&ApplicantRecord::fpNumber, 7, QStringLiteral("семь цифр"));
        NeedText(&ApplicantRecord::fpIssuedOn);
        CheckIssueDate(&ApplicantRecord::fpIssuedOn, QStringLiteral("заграничного паспорта"));
        NeedText(&ApplicantRecord::fpIssuedBy);
    }

    void CheckChildren()
    {
        for (int i = 0; i < record_.ChildCount(); Flush(), ++i) {
            const QString &text = record_.children[i].birthDateAndPlace;
            const FieldRef where = FieldRef::ForChild(i, &ChildEntry::birthDateAndPlace);
            const auto born = CheckDate(ReadClerkDateAtStart(text), text, where,
                                        QStringLiteral("Ребёнок %1: дата рождения").arg(i + 1));
            if (!born)
                continue;
            // Only a child surely 14 already: a year alone counts from its last day.
            if (born->Last().addYears(14) <= printDate_)
                Add(where,
                    QStringLiteral("Ребёнку %1 уже исполнилось 14 лет, а в заявление вносят детей до 14 лет")
                        .arg(i + 1));
            if (birth_ && born->Last() < birth_->First())
                Add(where, QStringLiteral("Ребёнок %1 родился раньше заявителя").arg(i + 1));
        }
    }

    std::optional<Span> StartOf(int i)
    {
        const QString &text = record_.workPlaces[i].startedOn;
        const auto date = CheckDate(ReadClerkDate(text), text, FieldRef::ForWorkPlace(i, &WorkPlaceEntry::startedOn),
                                    QStringLiteral("Место работы %1: дата поступления").arg(i + 1));
        if (!date)
            return std::nullopt;
        return Span{date->First(), date->Last()};
    }

    std::optional<Span> EndOf(int i)
    {
        const QString &text = record_.workPlaces[i].leftOn;
        // An empty end reads as "not left" only on the last place: further up
        // the list it is more likely forgotten.
        const bool last = i == record_.WorkPlaceCount() - 1;
        if (IsUntilNow(text) || (last && text.trimmed().isEmpty()))
            return Span{printDate_, printDate_};
        const auto date = CheckDate(ReadClerkDate(text), text, FieldRef::ForWorkPlace(i, &WorkPlaceEntry::leftOn),
                                    QStringLiteral("Место работы %1: дата увольнения").arg(i + 1));
        if (!date)
            return std::nullopt;
        return Span{date->First(), date->Last()};
    }

    void CheckWorkPlaces()
    {
        const int count = record_.WorkPlaceCount();
        if (count == 0) {
            Add(FieldRef::ForWorkPlace(-1), QStringLiteral("Не указано ни одного места работы за последние 10 лет"));
            Flush();
            return;
        }
        // The dates are read once without a word, for the notes that compare
        // places; each place's notes are then made together, in its turn.
        std::vector<std::optional<Span>> starts;
        std::vector<std::optional<Span>> ends;
        starts.reserve(size_t(count));
        ends.reserve(size_t(count));
        quiet_ = true;
        for (int i = 0; i < count; ++i) {
            starts.push_back(StartOf(i));
            ends.push_back(EndOf(i));
        }
        quiet_ = false;
        const TenYears tenYears = CheckTenYears(starts, ends);

        for (int i = 0; i < count; Flush(), ++i) {
            StartOf(i);
            EndOf(i);
            if (starts[i] && ends[i] && ends[i]->last < starts[i]->first)
                Add(FieldRef::ForWorkPlace(i, &WorkPlaceEntry::leftOn),
                    QStringLiteral("Место работы %1: дата увольнения раньше даты поступления").arg(i + 1));
            if (i > 0)
                CheckAfterPrevious(i, starts, ends);
            if (i == tenYears.lateStart)
                Add(FieldRef::ForWorkPlace(i, &WorkPlaceEntry::startedOn),
                    QStringLiteral("Последние 10 лет покрыты не полностью: первое место работы начато %1")
                        .arg(Quoted(record_.workPlaces[i].startedOn)));
            if (i == tenYears.earlyEnd)
                Add(FieldRef::ForWorkPlace(i, &WorkPlaceEntry::leftOn),
                    QStringLiteral("Последние 10 лет покрыты не полностью: последнее увольнение %1")
                        .arg(Quoted(record_.workPlaces[i].leftOn)));
        }
    }

    void CheckAfterPrevious(int i, const std::vector<std::optional<Span>> &starts,
                            const std::vector<std::optional<Span>> &ends)
    {
        const FieldRef where = FieldRef::ForWorkPlace(i, &WorkPlaceEntry::startedOn);
        const auto &start = starts[i];
        if (!start)
            return;
        if (starts[i - 1] && start->last < starts[i - 1]->first) {
            Add(where,
                QStringLiteral("Место работы %1 начато раньше места работы %2 — места работы "
                               "перечисляют от раннего к позднему")
                    .arg(i + 1)
                    .arg(i));
            return;
        }
        const auto &previousEnd = ends[i - 1];
        if (!previousEnd)
            return;
        if (start->last < previousEnd->first)
            Add(where, QStringLiteral("Места работы %1 и %2 пересекаются по датам").arg(i).arg(i + 1));
        else if (previousEnd->last.addMonths(1) < start->first)
            Add(where,
                QStringLiteral("Между местами работы %1 и %2 перерыв больше месяца: с %3 по %4")
                    .arg(i)
                    .arg(i + 1)
                    .arg(Quoted(record_.workPlaces[i - 1].leftOn), Quoted(record_.workPlaces[i].startedOn)));
    }

    // The places whose dates leave the last ten years short: the earliest
    // start, when it is too late, and the latest end, when it is too early;
    // -1 for none.
    struct TenYears {
        int lateStart = -1;
        int earlyEnd = -1;
    };

    // The application asks for the last ten years; only where every start
    // (or every end) can be read is it sure that the list falls short.
    TenYears CheckTenYears(const std::vector<std::optional<Span>> &starts,
                           const std::vector<std::optional<Span>> &ends) const
    {
        TenYears found;
        const QDate tenYearsAgo = printDate_.addYears(-10);
        const auto readable = [](const auto &spans) {
            return std::all_of(spans.begin(), spans.end(), [](const auto &s) { return s.has_value(); });
        };
        if (readable(starts)) {
            const auto earliest = std::min_element(starts.begin(), starts.end(),
                                                   [](const auto &a, const auto &b) { return a->first < b->first; });
            if (tenYearsAgo.addMonths(1) < (*earliest)->first)
                found.lateStart = int(earliest - starts.begin());
        }
        if (readable(ends)) {
            const auto latest = std::max_element(ends.begin(), ends.end(),
                                                 [](const auto &a, const auto &b) { return a->last < b->last; });
            if ((*latest)->last.addMonths(1) < printDate_)
                found.earlyEnd = int(latest - ends.begin());
        }
        return found;
    }

    const ApplicantRecord &record_;
    const QDate printDate_;
    const std::function<void(const Note &)> &each_;
    const CheckedLists lists_;
    std::optional<ClerkDate> birth_;
    std::vector<Note> group_; // the notes of the fields in hand
    bool quiet_ = false;      // reading dates, not noting them
};

} // namespace

void CheckRecordEach(const ApplicantRecord &record, QDate printDate, const std::function<void(const Note &)> &each,
                     CheckedLists lists)
{
    Checker(record, printDate, each, lists).Run();
}

std::vector<Note> CheckRecord(const ApplicantRecord &record, QDate printDate, CheckedLists lists)
{
    std::vector<Note> notes;
    const auto keep = [&notes](const Note &note) { notes.push_back(note); };
    CheckRecordEach(record, printDate, keep, lists);
    return notes;
}
