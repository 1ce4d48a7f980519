/*
 * Checks where the application's first sheet puts its texts and lines, by drawing a record onto a
 * recording device and reading the recorded calls back. Each test starts from a fresh or filled
 * record, sets the fields it is about, draws it through the helper and compares texts at exact
 * positions, fonts, or collections of lines. Runs of spaces are part of the expected texts, so a
 * changed gap fails just as a moved row does. The tests share no state and can run in any order.
 */
#include "draw/RecordingDevice.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"
#include "tests/RecordFixtures.h"
#include "tests/SheetTestSupport.h"

#include <QTest>
#include <algorithm>

using Op = RecordingDevice::Op;

namespace {

// Internal linkage lets the second sheet's tests have a helper of the same name. No time is passed
// here, unlike there.
RecordingDevice Draw(const ApplicantRecord &record)
{
    return DrawPortrait(&DrawApplicationSheet1, record);
}

} // namespace

class TestApplicationSheet1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fresh record is not blank on paper: citizenship, clearance and military service print
    // «Россия», «Нет» and «не призван». The fields that are empty leave their captions and
    // separators standing, and these are compared space by space.
    void emptyRecordKeepsCaptionsAndSeparators()
    {
        const RecordingDevice dc = Draw(FreshRecord());
        QCOMPARE(TextAt(dc, 400, 20), QStringLiteral("ВКТ"));
        QCOMPARE(TextsAt(dc, 400, 20).front().font, (FontChoice{18, 700}));
        QCOMPARE(TextAt(dc, 220, 60), QStringLiteral("ЗАЯВЛЕНИЕ О ВЫДАЧЕ ЗАГРАНИЧНОГО ПАСПОРТА"));
        QCOMPARE(TextsAt(dc, 300, 169).front().font, (FontChoice{10, 400}));
        // Item 1: its caption ends in two spaces, then the two single separators.
        QCOMPARE(TextAt(dc, 40, 122), QStringLiteral("1. Фамилия, имя, отчество:") + Spaces(4));
        // With series and number both empty, the comma, the two spaces after it and the space
        // after «номер» are what remains around them.
        QCOMPARE(TextAt(dc, 40, 342), QStringLiteral("5. Паспорт серии ,  номер "));
        QCOMPARE(TextAt(dc, 40, 362), QStringLiteral("выдан  , "));
        // An empty text that was drawn differs from no text: without a call at this position the
        // result would hold no value and would not equal an empty string. The former surnames'
        // line below is the opposite case, where no call may exist.
        QCOMPARE(TextAt(dc, 40, 282), QString()); // the second address line, drawn empty
        QCOMPARE(TextAt(dc, 40, 412),
                 QStringLiteral("6. Гражданство:") + Spaces(4) + QStringLiteral("Россия") + Spaces(5)
                     + QStringLiteral("Если одновременно имеете гражданство другого"));
        // The clearance at its default, after 7 spaces.
        QCOMPARE(TextAt(dc, 40, 552),
                 QStringLiteral("или секретным сведениям, отнесенным к государственной тайне?") + Spaces(7)
                     + QStringLiteral("Нет"));
        QCOMPARE(TextAt(dc, 40, 722),
                 QStringLiteral("службу?  (для мужчин в возрасте от 18 до 27 лет)") + Spaces(4)
                     + QStringLiteral("не призван"));
        QVERIFY(TextsAt(dc, 40, 152).empty());
        QCOMPARE(TextAt(dc, 700, 170), QStringLiteral("мето для фото"));
        // The fixed rows' texts, without the former surnames' line.
        const std::set<std::pair<int, int>> fixedRows
            = {{400, 20}, {220, 60},  {40, 122},  {40, 182},  {300, 169}, {700, 170}, {40, 202},  {300, 219},
               {40, 262}, {400, 279}, {40, 282},  {400, 299}, {40, 342},  {40, 362},  {40, 412},  {40, 432},
               {40, 472}, {40, 502},  {300, 519}, {40, 532},  {40, 552},  {40, 592},  {40, 612},  {40, 642},
               {40, 672}, {40, 692},  {40, 722},  {40, 742},  {40, 762},  {40, 782},  {140, 812}, {540, 812}};
        // Equality of the sets catches a text too many as well as one missing or moved. Two texts
        // at one position count once, so a doubled text would pass here.
        QVERIFY2(TextPositions(dc) == fixedRows, qPrintable(Moved(TextPositions(dc), fixedRows)));

        // The rules under items 1 to 14, each 18 units under its text (item 11's
        // at 28); items 1 to 3 are ruled short of the photo.
        std::set<std::tuple<int, int, int>> rules;
        // The rule at 170 belongs to the former surnames' line (152 + 18) and is expected even
        // though this record prints no text there.
        for (int y : {140, 170, 200, 220, 240})
            rules.insert({y, 40, 660});
        for (int y : {280, 300, 360, 380, 430, 450, 490, 570, 590, 630, 670, 690, 740})
            rules.insert({y, 40, 760});
        // The range from 100 to 800 leaves out the boxes at the top and the children's table,
        // whose first line is at 810.
        QCOMPARE(HorizontalLines(dc, 100, 800), rules);
        // The two empty boxes at the top share the line at x 140.
        QCOMPARE(HorizontalLines(dc, 0, 99),
                 (std::set<std::tuple<int, int, int>>{{20, 40, 140}, {40, 40, 140}, {20, 140, 240}, {40, 140, 240}}));
    }

    // The first former surname decides whether the line is printed at all; the second one only
    // fills the place after the comma. Hence a lone first surname gives «(Петрова, )» and a lone
    // second one gives nothing.
    void formerSurnames_data()
    {
        QTest::addColumn<QString>("former1");
        QTest::addColumn<QString>("former2");
        QTest::addColumn<QString>("expected"); // null: no line at all
        QTest::newRow("none") << QString() << QString() << QString();
        QTest::newRow("both") << QStringLiteral("Петрова") << QStringLiteral("Сидорова Мария")
                              << QStringLiteral("(Петрова, Сидорова Мария)");
        QTest::newRow("first only keeps the separator")
            << QStringLiteral("Петрова") << QString() << QStringLiteral("(Петрова, )");
        QTest::newRow("second only is not printed") << QString() << QStringLiteral("Сидорова") << QString();
    }

    void formerSurnames()
    {
        QFETCH(QString, former1);
        QFETCH(QString, former2);
        QFETCH(QString, expected);
        ApplicantRecord r = FreshRecord();
        r.formerSurname1 = former1;
        r.formerSurname2 = former2;
        const RecordingDevice dc = Draw(r);
        // A null expectation means that no text call may be made at this position, which is
        // stricter than an empty text.
        if (expected.isNull()) {
            QVERIFY(TextsAt(dc, 40, 152).empty());
        } else {
            QCOMPARE(TextAt(dc, 40, 152), expected);
            QCOMPARE(TextsAt(dc, 40, 152).front().font, (FontChoice{14, 400}));
        }
    }

    // Only 0 prints the male word. The other values tried, 1, -1 for no choice and 7 from outside
    // the list, all print the female one.
    void sex_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("word");
        QTest::newRow("male") << 0 << QStringLiteral("мужской");
        QTest::newRow("female") << 1 << QStringLiteral("женский");
        QTest::newRow("nothing chosen") << -1 << QStringLiteral("женский");
        QTest::newRow("out of the list") << 7 << QStringLiteral("женский");
    }

    void sex()
    {
        QFETCH(int, sex);
        QFETCH(QString, word);
        ApplicantRecord r = FreshRecord();
        r.sex = sex;
        r.birthDate = QStringLiteral("12.04.1975");
        QCOMPARE(TextAt(Draw(r), 40, 182),
                 QStringLiteral("2. Число, месяц, год рождения:  12.04.1975") + Spaces(11) + QStringLiteral("пол:  ")
                     + word);
    }

    void childRowsFollowTheWrappedBirthTexts()
    {
        // The recording device measures 8 units a character at size 16, so the
        // birth column (356 wide) holds 44 characters a line.
        ApplicantRecord r = FreshRecord();
        // The wrapped texts take 1, 2, 1 and 1 lines of 20 units, so from 852 the children start
        // at 852, 872, 912 and 932.
        r.children = {
            {QStringLiteral("Первый"), QStringLiteral("01.01.2010 Москва")},
            {QStringLiteral("Второй"),
             QStringLiteral("12.05.2010 г. Москва, родильный дом № 7 при городской клинической больнице")},
            {QStringLiteral("Третий"), QString()},
            {QStringLiteral("Четвертый"), QStringLiteral("03.03.2015 Тула")},
        };
        const RecordingDevice dc = Draw(r);
        QCOMPARE(TextAt(dc, 40, 852), QStringLiteral("Первый"));
        QCOMPARE(TextAt(dc, 402, 852), QStringLiteral(" 01.01.2010 Москва"));
        QCOMPARE(TextAt(dc, 40, 872), QStringLiteral("Второй"));
        // The space in front counts towards the width: with it this line is exactly 44 characters
        // long, so the next word moves down. The continuation line begins without a space.
        QCOMPARE(TextAt(dc, 402, 872), QStringLiteral(" 12.05.2010 г. Москва, родильный дом № 7 при"));
        QCOMPARE(TextAt(dc, 402, 892), QStringLiteral("городской клинической больнице"));
        QVERIFY(TextsAt(dc, 40, 892).empty()); // the name once, on the first line
        // A child without a birth text still takes its line.
        QCOMPARE(TextAt(dc, 40, 912), QStringLiteral("Третий"));
        // An empty birth text makes no text call here, unlike the empty address line in item 4's
        // place above.
        QVERIFY(TextsAt(dc, 402, 912).empty());
        QCOMPARE(TextAt(dc, 40, 932), QStringLiteral("Четвертый"));
        QCOMPARE(TextsAt(dc, 40, 932).front().font, (FontChoice{16, 400}));
    }

    void gridDoesNotDependOnTheChildren()
    {
        const RecordingDevice none = Draw(FreshRecord());
        // Twelve children are two more than the grid has rows, so the comparison covers an
        // overfull table too.
        const RecordingDevice many = Draw(FullRecord(12, 0));
        QCOMPARE(many.Lines(), none.Lines());

        // Ten rows of 20 under the header, one column line at x 400.
        std::set<std::tuple<int, int, int>> grid;
        // The header is 40 units high, from 810 to 850, so 830 has no line. The ten rows then end
        // at 850 + 10 × 20 = 1050.
        for (int y = 810; y <= 1050; y += 20)
            if (y != 830)
                grid.insert({y, 40, 400}), grid.insert({y, 400, 760});
        // The set holds an edge shared by two rows once, however often it was stroked; the stroke
        // count further down covers the repeats.
        QCOMPARE(HorizontalLines(none, 800, 1131), grid);
        const auto lines = none.Lines();
        // One piece of the column line for the header and one for each of the ten rows.
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const auto &l) { return l.x1 == 400 && l.x2 == 400; }),
                 11);
        // The table is open at its left and right sides. The limit on y keeps the boxes at the top
        // of the sheet out of this check.
        QVERIFY(std::none_of(lines.begin(), lines.end(),
                             [](const auto &l) { return l.y1 != l.y2 && (l.x1 == 40 || l.x1 == 760) && l.y1 >= 810; }));

        // The grid is ruled after the children, over their texts.
        const auto &calls = many.Calls();
        const auto lastText
            = std::find_if(calls.rbegin(), calls.rend(), [](const auto &c) { return c.op == Op::TextOut; });
        // Ten rows of five strokes: a top and a bottom for each of the two cells, and the column
        // line between them. Only 32 of these are distinct, as neighbouring rows both stroke their
        // common edge. Any text drawn after the grid began would lower the count.
        QCOMPARE(std::count_if(calls.rbegin(), lastText, [](const auto &c) { return c.op == Op::LineTo; }), 50);

        // The eleventh line runs on below the grid, and further ones off the sheet.
        QCOMPARE(TextAt(many, 40, 1032), QStringLiteral("Иванов Пётр Иванович 10"));
        // With one line a child, line n starts at 852 + 20 × (n - 1): the tenth at 1032 is the
        // last inside the grid, the eleventh at 1052 is already under its bottom line at 1050.
        QCOMPARE(TextAt(many, 40, 1052), QStringLiteral("Иванов Пётр Иванович 11"));
        QCOMPARE(TextAt(many, 40, 1072), QStringLiteral("Иванов Пётр Иванович 12"));
    }
};

// Supplies a main() that creates no application object. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestApplicationSheet1)
#include "tst_application_sheet1.moc"
