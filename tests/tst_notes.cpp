/*
 * Runs the date readers, the periods their dates cover, the references to form fields and the
 * notes on a whole record against expected values. A slot whose name ends in _data fills a table,
 * and the slot without that ending fetches one row at a time by the same column names. The notes
 * tests mostly start from CorrectRecord, which has to give no notes at all, change something in it
 * and compare the places, texts and number of the notes that come out. They pass the fixed
 * kPrintDate as the current day, so the results do not move with the clock.
 */
#include "record/ApplicantRecord.h"
#include "record/Notes.h"
#include "record/RecordFields.h"
#include "tests/RecordFixtures.h"

#include <QTest>

#include <functional>

using Change = std::function<void(ApplicantRecord &)>;
// QTest carries the cells of a row by metatype, so the types used as columns are declared here.
// The macro specialises a Qt template and therefore has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(FieldRef)
Q_DECLARE_METATYPE(FieldRef::List)

namespace {

// Many rows are worked out from this day. Fourteen years before it is 05.03.2010, the limit for
// children, and ten years before it is 05.03.2014, the start of the period the work places must
// cover. Moving it means working those rows out again.
const QDate kPrintDate(2024, 3, 5);

// What a reader made of a text, in one comparable line: «д 12.04.1975»,
// «м 09.1995», «г 1995», a «!» after a date that is not in the calendar,
// «—» for a text that is not a date.
QString Show(const std::optional<ClerkDate> &date)
{
    if (!date)
        return QStringLiteral("—");
    QString shown;
    // There is no default branch: a precision without a case here would leave the text empty, and
    // a mismatch would then show as an empty line rather than as a wrong letter.
    switch (date->precision) {
    case ClerkDate::Precision::Day:
        // Day and month are padded to two digits, so «1.4.1975» and «01.04.1975» show alike. The
        // year is not padded, which is why «0000» shows as «г 0!».
        shown = QStringLiteral("д %1.%2.%3")
                    .arg(date->day, 2, 10, QLatin1Char('0'))
                    .arg(date->month, 2, 10, QLatin1Char('0'))
                    .arg(date->year);
        break;
    case ClerkDate::Precision::Month:
        shown = QStringLiteral("м %1.%2").arg(date->month, 2, 10, QLatin1Char('0')).arg(date->year);
        break;
    case ClerkDate::Precision::Year: shown = QStringLiteral("г %1").arg(date->year); break;
    }
    // The mark keeps a date that was read but cannot exist apart from a text that was refused:
    // «31.02.2001» gives «д 31.02.2001!», not «—».
    return date->IsReal() ? shown : shown + u'!';
}

// FullRecord() with children under 14 and work places that cover the ten
// years before kPrintDate without gaps: nothing in it deserves a note.
ApplicantRecord CorrectRecord()
{
    // Both lists are replaced below, so the result does not depend on what FullRecord puts in
    // them; the other fields are taken as they come and must deserve no note either.
    ApplicantRecord r = FullRecord(0, 0);
    // The first child turns 14 on 06.03.2024, one day after kPrintDate, and so sits right at the
    // limit. The others mix a bare year and a full date, each followed by a place.
    r.children = {{QStringLiteral("Иванов Пётр Иванович"), QStringLiteral("06.03.2010 г. Москва")},
                  {QStringLiteral("Иванова Мария Ивановна"), QStringLiteral("2015 г., г. Королёв")},
                  {QStringLiteral("Иванов Павел Иванович"), QStringLiteral("01.03.2018 Королёв")}};
    // The joints are tight on purpose of the rows that shift them: 31.08.2005 is followed by
    // 09.2005, and 15.06.2015 by 01.07.2015, 16 days later. Rows in checks_data quote these texts
    // and dates, so a change here has to be carried over there.
    r.workPlaces = {
        {QStringLiteral("01.09.1995"), QStringLiteral("31.08.2005"), QStringLiteral("Инженер, ОАО «РКК Энергия»"),
         QStringLiteral("г. Королёв, ул. Ленина, д. 4")},
        {QStringLiteral("09.2005"), QStringLiteral("15.06.2015"), QStringLiteral("Ведущий инженер, ЦНИИмаш"),
         QStringLiteral("г. Королёв, ул. Пионерская, д. 4")},
        {QStringLiteral("01.07.2015 г."), QStringLiteral("н.в."), QStringLiteral("Начальник отдела, ЦНИИмаш"),
         QStringLiteral("г. Королёв, ул. Пионерская, д. 4")},
    };
    return r;
}

// Gives one entry per note in the order received, repeats kept, so comparing the list checks the
// order and number of the notes along with their places.
QStringList Places(const std::vector<Note> &notes)
{
    QStringList places;
    for (const Note &note : notes)
        places << note.where.Describe();
    return places;
}

// The same for the wording; checks also takes the number of notes from it.
QStringList Texts(const std::vector<Note> &notes)
{
    QStringList texts;
    for (const Note &note : notes)
        texts << note.text;
    return texts;
}

} // namespace

// QTest finds the tests as private slots through the meta-object and calls a slot's _data partner
// first, then the slot once per row. Each run builds its own record, so no state passes from one
// row to the next.
class TestNotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Puts each text to three readers at once. The whole reader must account for the full text,
    // while the reader at the start may leave words over, so the two expected columns differ where
    // something follows the date.
    void readers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("whole");   // ReadClerkDate
        QTest::addColumn<QString>("atStart"); // ReadClerkDateAtStart
        QTest::addColumn<bool>("untilNow");   // IsUntilNow

        // untilNow defaults to false, so each date row also asserts that its text is not taken for
        // «н.в.».
        const auto row = [](const char *name, const QString &text, const QString &whole, const QString &atStart,
                            bool untilNow = false) { QTest::newRow(name) << text << whole << atStart << untilNow; };
        const QString none = QStringLiteral("—");

        // Every accepted form of a date.
        row("day", QStringLiteral("12.04.1975"), QStringLiteral("д 12.04.1975"), QStringLiteral("д 12.04.1975"));
        row("day, one digit", QStringLiteral("1.4.1975"), QStringLiteral("д 01.04.1975"),
            QStringLiteral("д 01.04.1975"));
        row("day, slashes", QStringLiteral("12/04/1975"), QStringLiteral("д 12.04.1975"),
            QStringLiteral("д 12.04.1975"));
        row("day, dashes", QStringLiteral("12-04-1975"), QStringLiteral("д 12.04.1975"),
            QStringLiteral("д 12.04.1975"));
        row("day, г.", QStringLiteral("12.04.1975 г."), QStringLiteral("д 12.04.1975"), QStringLiteral("д 12.04.1975"));
        row("day, г unspaced", QStringLiteral("12.04.1975г"), QStringLiteral("д 12.04.1975"),
            QStringLiteral("д 12.04.1975"));
        row("day, года", QStringLiteral("12.04.1975 года"), QStringLiteral("д 12.04.1975"),
            QStringLiteral("д 12.04.1975"));
        // The text ends in an ordinary and a non-breaking space, and both must be ignored like the
        // leading ones.
        row("day, spaces around", QStringLiteral("  12.04.1975 \u00A0"), QStringLiteral("д 12.04.1975"),
            QStringLiteral("д 12.04.1975"));
        row("month", QStringLiteral("09.1995"), QStringLiteral("м 09.1995"), QStringLiteral("м 09.1995"));
        row("month, one digit", QStringLiteral("9.1995"), QStringLiteral("м 09.1995"), QStringLiteral("м 09.1995"));
        row("month, slash, г.", QStringLiteral("09/1995 г."), QStringLiteral("м 09.1995"), QStringLiteral("м 09.1995"));
        row("year", QStringLiteral("1995"), QStringLiteral("г 1995"), QStringLiteral("г 1995"));
        row("year, г.", QStringLiteral("1995 г."), QStringLiteral("г 1995"), QStringLiteral("г 1995"));
        row("year, год", QStringLiteral("1995 год"), QStringLiteral("г 1995"), QStringLiteral("г 1995"));
        // Read, but not in the calendar: the checks point these out.
        row("no 31 February", QStringLiteral("31.02.2001"), QStringLiteral("д 31.02.2001!"),
            QStringLiteral("д 31.02.2001!"));
        // 2023 is not divisible by 4, so its February has 28 days; the next row has the same day
        // in 2024, where it exists.
        row("29 February of a common year", QStringLiteral("29.02.2023"), QStringLiteral("д 29.02.2023!"),
            QStringLiteral("д 29.02.2023!"));
        row("29 February of a leap year", QStringLiteral("29.02.2024"), QStringLiteral("д 29.02.2024"),
            QStringLiteral("д 29.02.2024"));
        row("day 0", QStringLiteral("00.04.1975"), QStringLiteral("д 00.04.1975!"), QStringLiteral("д 00.04.1975!"));
        row("month 13", QStringLiteral("13.1995"), QStringLiteral("м 13.1995!"), QStringLiteral("м 13.1995!"));
        // Four digits are enough to be read as a year; the mark then says that the calendar has no
        // such year.
        row("year 0", QStringLiteral("0000"), QStringLiteral("г 0!"), QStringLiteral("г 0!"));
        // A date followed by more words is a date only at the start.
        row("child's birth line", QStringLiteral("05.03.2001 г. Москва"), none, QStringLiteral("д 05.03.2001"));
        row("birth line, comma", QStringLiteral("05.03.2001, Москва"), none, QStringLiteral("д 05.03.2001"));
        // After «2001 г.» the letters «р.» are left over. That is enough for the whole reader to
        // refuse, while the reader at the start still gets the year.
        row("birth line, г.р.", QStringLiteral("2001 г.р., Москва"), none, QStringLiteral("г 2001"));
        // No space follows «г.», so the reader at the start may not insist on one after the year's
        // suffix.
        row("birth line, г. glued to the town", QStringLiteral("2001 г.Москва"), none, QStringLiteral("г 2001"));
        // The next word merely begins with the letter of the suffix; the year must be read without
        // it.
        row("birth line, город", QStringLiteral("2001 город Москва"), none, QStringLiteral("г 2001"));
        // Not dates: left alone.
        row("empty", QString(), none, none);
        // A year takes four digits. The reader at the start must not fall back to a shorter
        // reading of the text either, hence the second «—».
        row("two-digit year", QStringLiteral("12.04.75"), none, none);
        row("month and two-digit year", QStringLiteral("09.95"), none, none);
        // Both separators of a date have to be the same character, and the valid-looking «04/1975»
        // inside the text must not be picked out.
        row("mixed separators", QStringLiteral("12.04/1975"), none, none);
        row("doubled separator", QStringLiteral("12..04.1975"), none, none);
        // Neither the whole number nor its tail «23.04.1975» may pass for a date.
        row("three-digit day", QStringLiteral("123.04.1975"), none, none);
        // The first ten characters are a valid date, 05.03.2001, but one more digit follows. A
        // reader that stopped after four digits of the year would wrongly accept it.
        row("five-digit year", QStringLiteral("05.03.20011"), none, none);
        // The text begins with four digits that would do as a year on their own; the dash and
        // digits after them must keep the reader at the start from settling for «г 1975».
        row("year first", QStringLiteral("1975-04-12"), none, none);
        row("month name", QStringLiteral("12 апреля 1975 г."), none, none);
        row("place first", QStringLiteral("Москва, 05.03.2001"), none, none);
        // The plural suffix is not one the whole reader accepts, but the year before it can still
        // be read at the start.
        row("гг.", QStringLiteral("1995 гг."), none, QStringLiteral("г 1995"));
        // The «н.в.» family, which no date reader takes.
        row("н.в.", QStringLiteral("н.в."), none, none, true);
        // Capitals, inner spaces and outer spaces make no difference to the match.
        row("Н.В. spaced", QStringLiteral(" Н. В. "), none, none, true);
        row("н/в", QStringLiteral("н/в"), none, none, true);
        row("по н.в.", QStringLiteral("по н.в."), none, none, true);
        row("по наст. вр.", QStringLiteral("по наст. вр."), none, none, true);
        row("по настоящее время", QStringLiteral("по настоящее время"), none, none, true);
        row("настоящее время", QStringLiteral("Настоящее время"), none, none, true);
        row("по наст. время", QStringLiteral("по наст. время"), none, none, true);
        // The phrase must be the full text: with a year after it, it no longer means that the work
        // goes on.
        row("н.в. with a year is not", QStringLiteral("н.в. 2020"), none, none);
        row("наст alone is not", QStringLiteral("наст."), none, none);
        // The word begins with «по», which is also how «по н.в.» begins, so the preposition alone
        // must not count as a match.
        row("повар is not", QStringLiteral("повар"), none, none);
    }

    void readers()
    {
        QFETCH(QString, text);
        QFETCH(QString, whole);
        QFETCH(QString, atStart);
        QFETCH(bool, untilNow);
        // Going through Show compares precision, numbers and calendar validity in one string, and
        // lets a refused text be compared in the same way as a date.
        QCOMPARE(Show(ReadClerkDate(text)), whole);
        QCOMPARE(Show(ReadClerkDateAtStart(text)), atStart);
        QCOMPARE(IsUntilNow(text), untilNow);
    }

    // A date known only to the month or year stands for a span of days. The first and last day of
    // that span are what a comparison of imprecise dates needs, such as the «1974 г.» and «1975»
    // rows in checks_data.
    void datePeriods_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("day") << QStringLiteral("12.04.1975") << QDate(1975, 4, 12) << QDate(1975, 4, 12);
        // Needs the month's real length: February has 29 days in 2024, not 28.
        QTest::newRow("February of a leap year")
            << QStringLiteral("02.2024") << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // The last month is a case of its own, as there is no month 13 whose first day could serve
        // to find the end.
        QTest::newRow("December") << QStringLiteral("12.1999") << QDate(1999, 12, 1) << QDate(1999, 12, 31);
        QTest::newRow("year") << QStringLiteral("1995") << QDate(1995, 1, 1) << QDate(1995, 12, 31);
        // The text is still read as a date, so the test's QVERIFY passes, but both ends of its
        // span are null dates.
        QTest::newRow("not in the calendar") << QStringLiteral("31.04.1995") << QDate() << QDate();
    }

    void datePeriods()
    {
        QFETCH(QString, text);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const auto date = ReadClerkDate(text);
        // A failed QVERIFY leaves the slot, so the optional is not dereferenced below when it is
        // empty.
        QVERIFY(date);
        QCOMPARE(date->First(), first);
        QCOMPARE(date->Last(), last);
    }

    // Each reference points at the list and the 0-based entry it was made
    // for, and reads as the clerk counts, from 1.
    void describe_data()
    {
        QTest::addColumn<FieldRef>("ref");
        QTest::addColumn<FieldRef::List>("list");
        QTest::addColumn<int>("entry"); // -1: the applicant, or a list as a whole
        QTest::addColumn<QString>("expected");

        using List = FieldRef::List;
        QTest::newRow("applicant text") << FieldRef::ForApplicant(&ApplicantRecord::surname) << List::Applicant << -1
                                        << QStringLiteral("фамилия");
        // ForApplicant takes pointers to integer members such as sex as well as to text members.
        QTest::newRow("applicant integer")
            << FieldRef::ForApplicant(&ApplicantRecord::sex) << List::Applicant << -1 << QStringLiteral("пол");
        QTest::newRow("marital status") << FieldRef::ForApplicant(&ApplicantRecord::maritalStatus) << List::Applicant
                                        << -1 << QStringLiteral("семейное положение");
        QTest::newRow("child field") << FieldRef::ForChild(2, &ChildEntry::fullName) << List::Child << 2
                                     << QStringLiteral("ребёнок 3, фамилия, имя, отчество");
        // Without a member the reference means the entry as a whole. Index 20 has to read as 21.
        QTest::newRow("whole work place")
            << FieldRef::ForWorkPlace(20) << List::WorkPlace << 20 << QStringLiteral("место работы 21");
        QTest::newRow("work place field") << FieldRef::ForWorkPlace(0, &WorkPlaceEntry::leftOn) << List::WorkPlace << 0
                                          << QStringLiteral("место работы 1, уволен");
        // Entry -1 stands for the whole list, so no number may be printed; counting from 1 as for
        // other entries would give «место работы 0».
        QTest::newRow("all work places") << FieldRef::ForWorkPlace(-1) << List::WorkPlace << -1
                                         << QStringLiteral("места работы");
        QTest::newRow("all children") << FieldRef::ForChild(-1) << List::Child << -1 << QStringLiteral("дети");
    }

    void describe()
    {
        QFETCH(FieldRef, ref);
        QFETCH(FieldRef::List, list);
        QFETCH(int, entry);
        QFETCH(QString, expected);
        QCOMPARE(int(ref.list), int(list));
        QCOMPARE(ref.entry, entry);
        QCOMPARE(ref.Describe(), expected);
    }

    // Equality has to take in the entry, the list and the member: each pair below differs in just
    // one of them, apart from the first, which is equal.
    void fieldRefsCompareByPlace()
    {
        QCOMPARE(FieldRef::ForChild(1, &ChildEntry::fullName), FieldRef::ForChild(1, &ChildEntry::fullName));
        QVERIFY(!(FieldRef::ForChild(1, &ChildEntry::fullName) == FieldRef::ForChild(2, &ChildEntry::fullName)));
        QVERIFY(!(FieldRef::ForChild(1) == FieldRef::ForWorkPlace(1)));
        // Both are text members of the applicant, so only the member itself can tell them apart.
        QVERIFY(!(FieldRef::ForApplicant(&ApplicantRecord::idSeries)
                  == FieldRef::ForApplicant(&ApplicantRecord::fpSeries)));
    }

    // The rows of checks count the notes that come from one change, which works only while the
    // unchanged record gives none. If this test fails, look here before looking at those rows.
    void correctRecordHasNoNotes()
    {
        const ApplicantRecord record = CorrectRecord();
        QCOMPARE(Texts(CheckRecord(record, kPrintDate)), QStringList());
    }

    // The shared fixture's children were born in 2001 and its work ends in
    // 2004; against a 2024 print date that is what the notes say.
    void sharedFixtureNotes()
    {
        const std::vector<Note> notes = CheckRecord(FullRecord(), kPrintDate);
        QCOMPARE(Places(notes),
                 (QStringList{QStringLiteral("ребёнок 1, дата и место рождения"),
                              QStringLiteral("ребёнок 2, дата и место рождения"),
                              QStringLiteral("ребёнок 3, дата и место рождения"),
                              QStringLiteral("место работы 3, уволен")}));
        // The comparison above leaves the slot unless there are exactly four notes, so front() and
        // back() are valid here.
        QCOMPARE(notes.front().text,
                 QStringLiteral("Ребёнку 1 уже исполнилось 14 лет, а в заявление вносят детей до 14 лет"));
        QCOMPARE(notes.back().text,
                 QStringLiteral("Последние 10 лет покрыты не полностью: последнее увольнение «31.08.2004»"));
    }

    // Each row names one change to CorrectRecord and the note it must cause. Rows made with none
    // mark the near side of a limit or an input that has to be left alone, often next to the row
    // that just crosses it.
    void checks_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("where"); // FieldRef::Describe of the expected note, empty for none
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<int>("count"); // notes in all, where one change cannot help causing more

        const auto row
            = [](const char *name, Change change, const char16_t *where, const char16_t *fragment, int count = 1) {
                  QTest::newRow(name) << change << QString::fromUtf16(where) << QString::fromUtf16(fragment) << count;
              };
        const auto none
            = [](const char *name, Change change) { QTest::newRow(name) << change << QString() << QString() << 0; };
        // The returned function runs later, in checks, and holds only the pointer to the text.
        // That works because the rows pass string literals, which live as long as the program; a
        // pointer into a temporary string would dangle by then.
        const auto set = [](QString ApplicantRecord::*member, const char16_t *text) {
            return Change([=](ApplicantRecord &r) { r.*member = QString::fromUtf16(text); });
        };
        // The index counts from 0 and is not checked, so it must stay within the three children of
        // CorrectRecord; the expected texts count from 1.
        const auto child = [](int i, const char16_t *text) {
            return Change([=](ApplicantRecord &r) { r.children[i].birthDateAndPlace = QString::fromUtf16(text); });
        };
        const auto work = [](int i, QString WorkPlaceEntry::*member, const char16_t *text) {
            return Change([=](ApplicantRecord &r) { r.workPlaces[i].*member = QString::fromUtf16(text); });
        };

        // Empty fields the forms need.
        row("no surname", set(&ApplicantRecord::surname, u""), u"фамилия", u"Не заполнено поле «фамилия»");
        // A field of spaces alone counts as empty.
        row("blank given name", set(&ApplicantRecord::givenName, u"  "), u"имя", u"Не заполнено поле «имя»");
        row("no birth date", set(&ApplicantRecord::birthDate, u""), u"дата рождения",
            u"Не заполнено поле «дата рождения»");
        row("no birth place", set(&ApplicantRecord::birthPlace, u""), u"место рождения",
            u"Не заполнено поле «место рождения»");
        row("no residence line 1", set(&ApplicantRecord::residenceLine1, u""), u"место прописки (индекс, город, улица)",
            u"Не заполнено поле «место прописки (индекс");
        row("no residence line 2", set(&ApplicantRecord::residenceLine2, u""),
            u"место прописки (дом, корпус, квартира, телефон)", u"Не заполнено поле «место прописки (дом");
        row("no passport series", set(&ApplicantRecord::idSeries, u""), u"серия паспорта",
            u"Не заполнено поле «серия паспорта»");
        row("no passport number", set(&ApplicantRecord::idNumber, u""), u"номер паспорта",
            u"Не заполнено поле «номер паспорта»");
        row("no passport date", set(&ApplicantRecord::idIssuedOn, u""), u"дата выдачи паспорта",
            u"Не заполнено поле «дата выдачи паспорта»");
        row("no passport issuer", set(&ApplicantRecord::idIssuedBy, u""), u"кем выдан паспорт",
            u"Не заполнено поле «кем выдан паспорт»");
        // These four may stay empty without a note, unlike the fields in the rows above.
        none("no former surnames, patronymic or clearance", [](ApplicantRecord &r) {
            r.formerSurname1.clear();
            r.formerSurname2.clear();
            r.patronymic.clear();
            r.clearance.clear();
        });

        // Sex and marital status.
        row(
            "no marital status", [](ApplicantRecord &r) { r.maritalStatus = -1; }, u"семейное положение",
            u"Не выбрано семейное положение");
        // The rows here use marital codes from 0 to 5, so 6 must be treated like -1, as nothing
        // chosen.
        row(
            "marital status past the list", [](ApplicantRecord &r) { r.maritalStatus = 6; }, u"семейное положение",
            u"Не выбрано семейное положение");
        // With no valid sex there is nothing to hold the marital status against, so the single
        // expected note is the one about the sex.
        const auto noSex = [](ApplicantRecord &r) { r.sex = 2; };
        row("no sex", noSex, u"пол", u"Не выбран пол");
        // The base record is a woman's, so changing the marital status alone is enough to make the
        // two disagree.
        row(
            "Женат for a woman", [](ApplicantRecord &r) { r.maritalStatus = 2; }, u"семейное положение",
            u"Семейное положение «Женат» не подходит к полу «Женский»");
        row(
            "Холост for a woman", [](ApplicantRecord &r) { r.maritalStatus = 0; }, u"семейное положение",
            u"«Холост» не подходит к полу «Женский»");
        row(
            "Разведен for a woman", [](ApplicantRecord &r) { r.maritalStatus = 4; }, u"семейное положение",
            u"«Разведен» не подходит к полу «Женский»");
        // The change is to the sex, yet the note is expected at the marital status, the field that
        // names the disagreement.
        row(
            "Замужем for a man", [](ApplicantRecord &r) { r.sex = 0; }, u"семейное положение",
            u"Семейное положение «Замужем» не подходит к полу «Мужской»");
        none("Разведена for a woman", [](ApplicantRecord &r) { r.maritalStatus = 5; });
        none("Женат for a man", [](ApplicantRecord &r) {
            r.sex = 0;
            r.maritalStatus = 2;
        });

        // The applicant's dates.
        row("birth date not in the calendar", set(&ApplicantRecord::birthDate, u"31.02.1975"), u"дата рождения",
            u"Дата рождения «31.02.1975» — такой даты нет в календаре");
        // One note, although the passport date is normally compared with this one: a date that is
        // not in the calendar takes no part in further comparisons.
        row("birth month 13", set(&ApplicantRecord::birthDate, u"13.1975"), u"дата рождения",
            u"такой даты нет в календаре");
        // This is the day after kPrintDate, the earliest date that is still to come; the print
        // date itself is accepted, as the passport row below shows.
        row("birth date after the print date", set(&ApplicantRecord::birthDate, u"06.03.2024"), u"дата рождения",
            u"Дата рождения «06.03.2024» ещё не наступила");
        none("birth date in words is left alone", set(&ApplicantRecord::birthDate, u"12 апреля 1975 г."));
        none("birth date with a two-digit year is left alone", set(&ApplicantRecord::birthDate, u"12.04.75"));
        row("passport issued before birth", set(&ApplicantRecord::idIssuedOn, u"11.04.1975"), u"дата выдачи паспорта",
            u"Дата выдачи паспорта раньше даты рождения");
        // Even the last day of 1974 lies before the birth on 12.04.1975, so the year alone is
        // enough to be sure.
        row("passport issued in a year before birth", set(&ApplicantRecord::idIssuedOn, u"1974 г."),
            u"дата выдачи паспорта", u"Дата выдачи паспорта раньше даты рождения");
        none("passport issued on the birthday", set(&ApplicantRecord::idIssuedOn, u"12.04.1975"));
        // 1975 holds days before and after 12.04.1975, so the passport may well have been issued
        // after the birth and no note is given.
        none("passport year of the birth", set(&ApplicantRecord::idIssuedOn, u"1975"));
        row("passport issued in the future", set(&ApplicantRecord::idIssuedOn, u"01.01.2030"), u"дата выдачи паспорта",
            u"Дата выдачи паспорта «01.01.2030» ещё не наступила");
        row("passport date not in the calendar", set(&ApplicantRecord::idIssuedOn, u"30.02.2003"),
            u"дата выдачи паспорта", u"Дата выдачи паспорта «30.02.2003» — такой даты нет в календаре");
        none("passport issued on the print date", set(&ApplicantRecord::idIssuedOn, u"05.03.2024"));

        // Passport series and numbers.
        row("passport series of five digits", set(&ApplicantRecord::idSeries, u"4501 2"), u"серия паспорта",
            u"Серия паспорта «4501 2» — ожидается четыре цифры");
        row("passport number of five digits", set(&ApplicantRecord::idNumber, u"12345"), u"номер паспорта",
            u"Номер паспорта «12345» — ожидается шесть цифр");
        row("passport number with № of seven digits", set(&ApplicantRecord::idNumber, u"№ 1234567"), u"номер паспорта",
            u"Номер паспорта «№ 1234567» — ожидается шесть цифр");
        none("passport series unspaced", set(&ApplicantRecord::idSeries, u"4603"));
        none("passport number with №", set(&ApplicantRecord::idNumber, u"№ 123456"));
        // The digits are counted only in a text without letters; this one is not held to the
        // four-digit rule.
        none("old passport series with letters is left alone", set(&ApplicantRecord::idSeries, u"IV-МЮ"));
        row("foreign series of three digits", set(&ApplicantRecord::fpSeries, u"515"), u"серия заграничного паспорта",
            u"Серия заграничного паспорта «515» — ожидается две цифры");
        row("foreign number of six digits", set(&ApplicantRecord::fpNumber, u"765432"), u"номер заграничного паспорта",
            u"Номер заграничного паспорта «765432» — ожидается семь цифр");
        row("foreign passport issued before birth", set(&ApplicantRecord::fpIssuedOn, u"01.02.1970"),
            u"дата выдачи заграничного паспорта", u"Дата выдачи заграничного паспорта раньше даты рождения");
        row("foreign passport date in the future", set(&ApplicantRecord::fpIssuedOn, u"03.2025"),
            u"дата выдачи заграничного паспорта", u"Дата выдачи заграничного паспорта «03.2025» ещё не наступила");
        // With the series, number and date filled, the passport counts as held, and the one empty
        // field is missed.
        row("foreign passport without issuer", set(&ApplicantRecord::fpIssuedBy, u""), u"кем выдан заграничный паспорт",
            u"Не заполнено поле «кем выдан заграничный паспорт»");
        // With all four fields blank there is no foreign passport to complain about. The single
        // space checks that blank is judged as for the other fields.
        none("no foreign passport held", [](ApplicantRecord &r) {
            r.fpSeries.clear();
            r.fpNumber.clear();
            r.fpIssuedOn.clear();
            r.fpIssuedBy = QStringLiteral(" ");
        });

        // Children.
        row("child of 14 today", child(0, u"05.03.2010 г. Москва"), u"ребёнок 1, дата и место рождения",
            u"Ребёнку 1 уже исполнилось 14 лет, а в заявление вносят детей до 14 лет");
        row("child of 16", child(1, u"01.03.2008, Москва"), u"ребёнок 2, дата и место рождения",
            u"Ребёнку 2 уже исполнилось 14 лет");
        // The limit from the other side: 14 years from 06.03.2010 end on 06.03.2024, one day after
        // the print date. The text is the one CorrectRecord already has, so the row keeps holding
        // the limit if that record is changed.
        none("child of 14 tomorrow", child(0, u"06.03.2010 г. Москва"));
        // The child may have been born as late as 31.12.2010 and then be 13 on 05.03.2024. A note
        // is due only when even the latest day of the span is 14 years back.
        none("child born in the year that turns 14 is not surely 14", child(0, u"2010 г. Москва"));
        // A child born in 1970 is also well over 14, which gives the second note.
        row("child born before the applicant", child(2, u"1970 г. Москва"), u"ребёнок 3, дата и место рождения",
            u"Ребёнок 3 родился раньше заявителя", 2);
        row("child's date not in the calendar", child(0, u"31.02.2015 Москва"), u"ребёнок 1, дата и место рождения",
            u"Ребёнок 1: дата рождения «31.02.2015 Москва» — такой даты нет в календаре");
        row("child not yet born", child(2, u"01.01.2025 г. Москва"), u"ребёнок 3, дата и место рождения",
            u"Ребёнок 3: дата рождения «01.01.2025 г. Москва» ещё не наступила");
        none("child's line without a date is left alone", child(0, u"г. Москва"));
        // The date would make the child 23, but it does not stand at the start of the line, so it
        // is not read and nothing is concluded from it.
        none("child's line with the place first is left alone", child(0, u"Москва, 01.03.2001"));

        // Work places.
        row("gap of more than a month", work(1, &WorkPlaceEntry::startedOn, u"02.10.2005"), u"место работы 2, поступил",
            u"Между местами работы 1 и 2 перерыв больше месяца: с «31.08.2005» по «02.10.2005»");
        // Taken as close together as the texts allow, the first place ended on 31.07.2005 and the
        // second began on 01.09.2005, still more than a month apart.
        row("gap of two months, month and year only", work(0, &WorkPlaceEntry::leftOn, u"07.2005"),
            u"место работы 2, поступил", u"Между местами работы 1 и 2 перерыв больше месяца");
        // August may have been worked to its last day and 09.2005 may begin on the 1st, so there
        // need be no gap at all.
        none("next month, month and year only", work(0, &WorkPlaceEntry::leftOn, u"08.2005"));
        // From 01.06.2015 to 01.07.2015 is one calendar month, which is still allowed; only a
        // longer break is noted.
        none("gap of exactly a month", work(1, &WorkPlaceEntry::leftOn, u"01.06.2015"));
        // Place 2 now runs to the end of 2015 while place 3 began on 01.07.2015. The note stands
        // at the start of the later place.
        row("overlapping places", work(1, &WorkPlaceEntry::leftOn, u"31.12.2015"), u"место работы 3, поступил",
            u"Места работы 2 и 3 пересекаются по датам");
        none("leaving and joining on the same day", work(1, &WorkPlaceEntry::leftOn, u"01.07.2015"));
        // After the swap place 2 begins in 1995, before place 1. It also ends on 31.08.2005,
        // almost ten years before place 3 begins, and that gap is the second note.
        row(
            "places out of order", [](ApplicantRecord &r) { std::swap(r.workPlaces[0], r.workPlaces[1]); },
            u"место работы 2, поступил",
            u"Место работы 2 начато раньше места работы 1 — места работы перечисляют от раннего к позднему", 2);
        // Place 1 now runs from 01.09.2006 back to 31.08.2005. Its new start is also later than
        // that of place 2, 09.2005, so the order of the places is noted too.
        row("left before joining", work(0, &WorkPlaceEntry::startedOn, u"01.09.2006"), u"место работы 1, уволен",
            u"Место работы 1: дата увольнения раньше даты поступления", 2);
        // September has 30 days. The broken date gives its own note but none about a gap or
        // overlap with place 1.
        row("work date not in the calendar", work(1, &WorkPlaceEntry::startedOn, u"31.09.2005"),
            u"место работы 2, поступил", u"Место работы 2: дата поступления «31.09.2005» — такой даты нет в календаре");
        row("leaving in the future", work(2, &WorkPlaceEntry::leftOn, u"01.01.2030"), u"место работы 3, уволен",
            u"Место работы 3: дата увольнения «01.01.2030» ещё не наступила");
        row("last place ended long ago", work(2, &WorkPlaceEntry::leftOn, u"31.12.2022"), u"место работы 3, уволен",
            u"Последние 10 лет покрыты не полностью: последнее увольнение «31.12.2022»");
        // From 10.02.2024 to the print date is 24 days, and a break of up to a month is allowed at
        // the end as it is between places.
        none("last place ended within the month", work(2, &WorkPlaceEntry::leftOn, u"10.02.2024"));
        // Just the place begun on 01.07.2015 remains, more than a year after 05.03.2014, where the
        // ten years start. It has become place 1, and the note quotes its date as typed, «г.»
        // included.
        row(
            "first place too recent",
            [](ApplicantRecord &r) { r.workPlaces.erase(r.workPlaces.begin(), r.workPlaces.begin() + 2); },
            u"место работы 1, поступил",
            u"Последние 10 лет покрыты не полностью: первое место работы начато «01.07.2015 г.»");
        row(
            "no work places", [](ApplicantRecord &r) { r.workPlaces.clear(); }, u"места работы",
            u"Не указано ни одного места работы за последние 10 лет");
        none("по наст. вр.", work(2, &WorkPlaceEntry::leftOn, u"по наст. вр."));
        none("по настоящее время", work(2, &WorkPlaceEntry::leftOn, u"по настоящее время"));
        // An empty end at the last place is read as still working there, so it neither asks for a
        // date nor shortens the ten years.
        none("last place not left, empty", work(2, &WorkPlaceEntry::leftOn, u""));
        none("work dates in words are left alone", work(1, &WorkPlaceEntry::startedOn, u"сентябрь 2005"));
        none("an empty end further up is left alone", work(1, &WorkPlaceEntry::leftOn, u""));
    }

    void checks()
    {
        QFETCH(Change, change);
        QFETCH(QString, where);
        QFETCH(QString, fragment);
        QFETCH(int, count);

        ApplicantRecord record = CorrectRecord();
        change(record);
        const ApplicantRecord before = record;
        const std::vector<Note> notes = CheckRecord(record, kPrintDate);
        // The copy was taken after the change, so this shows that checking leaves the record as
        // the clerk typed it.
        QCOMPARE(record, before);

        QCOMPARE(Texts(notes).size(), count);
        if (count == 0)
            return;
        // Place and fragment must meet in the same note, and in one note only. Where count is 2,
        // the other note is covered by the total alone.
        const int matching = int(std::count_if(notes.begin(), notes.end(), [&](const Note &note) {
            return note.where.Describe() == where && note.text.contains(fragment);
        }));
        // The comparison below would report just a number, so the notes that did come out are
        // printed first.
        if (matching != 1)
            qWarning() << Places(notes) << Texts(notes);
        QCOMPARE(matching, 1);
        // The wording rules hold for each note of the row, not just the matching one: a capital at
        // the start, no full stop at the end. front() needs a text that is not empty.
        for (const Note &note : notes) {
            QVERIFY2(note.text.front().isUpper(), qPrintable(note.text));
            QVERIFY2(!note.text.endsWith(u'.'), qPrintable(note.text));
        }
    }

    // Personal page, passport, foreign passport, children, work places; the
    // fields of a page in their order there, whatever order they are checked in.
    void notesFollowThePages()
    {
        // Seven changes, each good for one note, are made roughly from the last page to the first.
        // The start on 01.10.2005 makes a gap because a month after 31.08.2005 is 30.09.2005, and
        // the changed sex shows up at the marital status.
        ApplicantRecord record = CorrectRecord();
        record.workPlaces[1].startedOn = QStringLiteral("01.10.2005");
        record.children[1].birthDateAndPlace = QStringLiteral("2001 г.");
        record.fpNumber = QStringLiteral("1");
        record.idIssuedOn = QStringLiteral("1970");
        record.birthPlace.clear();
        record.sex = 0;
        record.surname.clear();
        QCOMPARE(Places(CheckRecord(record, kPrintDate)),
                 (QStringList{
                     QStringLiteral("фамилия"), QStringLiteral("семейное положение"), QStringLiteral("место рождения"),
                     QStringLiteral("дата выдачи паспорта"), QStringLiteral("номер заграничного паспорта"),
                     QStringLiteral("ребёнок 2, дата и место рождения"), QStringLiteral("место работы 2, поступил")}));
    }

    // The notes go out a work place at a time (so that a record of many
    // thousands of entries never holds all its notes), each place's notes
    // in the order of its fields, whatever order they are found in: those
    // that compare a place with others (the order of the places, the last
    // ten years) stand with the place they are about.
    void eachPlacesNotesGoOutTogether()
    {
        ApplicantRecord record = CorrectRecord();
        record.workPlaces
            = {{QStringLiteral("01.09.2016"), QStringLiteral("31.13.2017"), QStringLiteral("Инженер"),
                QStringLiteral("Королёв")},
               {QStringLiteral("01.01.2016"), QStringLiteral("н.в."), QStringLiteral("Инженер"),
                QStringLiteral("Королёв")},
               {QStringLiteral("2023"), QStringLiteral("1999"), QStringLiteral("Инженер"), QStringLiteral("Королёв")}};
        std::vector<Note> notes;
        // The callback gets the notes one by one; collected, they must equal the list CheckRecord
        // returns, in the same order.
        CheckRecordEach(record, kPrintDate, [&notes](const Note &note) { notes.push_back(note); });
        QCOMPARE(notes, CheckRecord(record, kPrintDate));
        // Place 1 ends in a month 13. Place 2 starts before place 1 and has the earliest start of
        // the three, 01.01.2016, so the note on the ten years stands with it and not with the
        // first place listed. Place 3 begins while place 2 still runs, and its end, 1999, comes
        // before its start, 2023.
        const std::vector<std::pair<FieldRef, QString>> expected{
            {FieldRef::ForWorkPlace(0, &WorkPlaceEntry::leftOn), QStringLiteral("такой даты нет в календаре")},
            {FieldRef::ForWorkPlace(1, &WorkPlaceEntry::startedOn), QStringLiteral("начато раньше места работы 1")},
            {FieldRef::ForWorkPlace(1, &WorkPlaceEntry::startedOn), QStringLiteral("Последние 10 лет")},
            {FieldRef::ForWorkPlace(2, &WorkPlaceEntry::startedOn), QStringLiteral("пересекаются по датам")},
            {FieldRef::ForWorkPlace(2, &WorkPlaceEntry::leftOn), QStringLiteral("раньше даты поступления")},
        };
        // Equal sizes are needed before the loop, which uses one index for both lists.
        QCOMPARE(notes.size(), expected.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            QVERIFY2(notes[i].where == expected[i].first, qPrintable(notes[i].where.Describe()));
            QVERIFY2(notes[i].text.contains(expected[i].second), qPrintable(notes[i].text));
        }
    }
};

// Nothing here draws, so the main function made by this macro sets up a core application without a
// display. The moc file is included because the Q_OBJECT class is defined in a source file, not in
// a header.
QTEST_GUILESS_MAIN(TestNotes)
#include "tst_notes.moc"
