/*
 * Checks the application's second sheet the same way as the first: a record is drawn at a chosen
 * time onto a recording device, and the recorded texts, fonts and lines are compared with expected
 * positions. The tests cover the blocks under the work table, the dates, the height of wrapped
 * work rows and the table's grid. The grid test goes further than sets of lines and follows the
 * order of the drawing calls, because the grid has to come after the rows' texts and before the
 * blocks below. Time is always supplied by the test, so the results do not depend on the day of
 * the run.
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

// The default time keeps the expected texts fixed. It is a plain value, so the test that counts
// how often the time is read calls the drawing function itself.
RecordingDevice Draw(const ApplicantRecord &record, SheetTime when = NoonOf(2024, 3, 5))
{
    return DrawPortrait(&DrawApplicationSheet2, record, when);
}

} // namespace

class TestApplicationSheet2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocksBelowTheTable()
    {
        const RecordingDevice dc = Draw(FreshRecord());
        QCOMPARE(TextAt(dc, 40, 50),
                 QStringLiteral(
                     "15. Выписка из трудовой книжки о трудовой деятельности за последние 10 лет (включая учебу"));
        QCOMPARE(TextAt(dc, 40, 642), QStringLiteral("М.П."));
        QCOMPARE(TextsAt(dc, 40, 642).front().font, (FontChoice{18, 700}));
        // Empty foreign-passport fields leave their captions with the trailing space.
        QCOMPARE(TextAt(dc, 400, 712), QStringLiteral("серия: "));
        QCOMPARE(TextAt(dc, 400, 732), QStringLiteral("номер: "));
        QCOMPARE(TextAt(dc, 40, 752), QStringLiteral("выдан: "));
        QCOMPARE(TextAt(dc, 400, 752), QStringLiteral("кем: "));
        QCOMPARE(TextAt(dc, 40, 992),
                 QStringLiteral("Серия и номер выданного заграничного паспорта") + Spaces(3) + QStringLiteral("серия")
                     + Spaces(29) + QStringLiteral("номер"));
        // The «200» is fixed text and not the start of the sheet's own year, which is 2024 here.
        QCOMPARE(TextAt(dc, 40, 1012),
                 Spaces(31) + QStringLiteral("200") + Spaces(4) + QStringLiteral("года (дата его выдачи)"));
        // The warning in bold, on the fixed 20-unit step whatever its size.
        const auto warning = TextsAt(dc, 40, 780);
        QCOMPARE(warning.front().font, (FontChoice{18, 700}));
        QVERIFY(warning.front().text.startsWith(QStringLiteral(" Я предупрежден, что")));
        // Only the presence of a second line is asked for, not its words: what matters is that it
        // lies 20 units below the first.
        QVERIFY(TextAt(dc, 40, 800).has_value());

        ApplicantRecord r = FreshRecord();
        r.fpSeries = QStringLiteral("51");
        // The value follows the caption's trailing space directly, with no other separator.
        QCOMPARE(TextAt(Draw(r), 400, 712), QStringLiteral("серия: 51"));

        // Ten rules in all: five across the full width, one for the right half only, and four that
        // stop at 620. The grid test counts on this number.
        std::set<std::tuple<int, int, int>> rules;
        for (int y : {632, 730, 770, 890, 1010})
            rules.insert({y, 40, 760});
        rules.insert({750, 400, 760});
        for (int y : {930, 950, 970, 1030})
            rules.insert({y, 40, 620});
        // Starting at 600 keeps the work table out, since its last line is at 560.
        QCOMPARE(HorizontalLines(dc, 600, 1131), rules);
    }

    // Day and month print without leading zeros. The last day of a year shows a slip of one day
    // most plainly, as it would change the year printed in the other two places as well.
    void dates_data()
    {
        QTest::addColumn<SheetTime>("when");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("year");
        QTest::newRow("5 March 2024") << NoonOf(2024, 3, 5) << QStringLiteral("5.3.2024 г.") << QStringLiteral("2024");
        QTest::newRow("last day of 2023")
            << NoonOf(2023, 12, 31) << QStringLiteral("31.12.2023 г.") << QStringLiteral("2023");
    }

    void dates()
    {
        QFETCH(SheetTime, when);
        QFETCH(QString, date);
        QFETCH(QString, year);
        int reads = 0;
        RecordingDevice dc(800, 1131);
        // The clock is handed over as a callable that counts its calls. A second call would answer
        // 400 days later, more than any year has, so a date taken from it would show another year:
        // 5.3.2024 would become 9.4.2025.
        DrawApplicationSheet2(dc, kUnit, FreshRecord(), [&] {
            // A later read would fall on another day: every date comes from the first.
            return reads++ == 0 ? when : when + 86400 * 400;
        });
        // Exactly one read: none would mean the dates came from elsewhere, and two could straddle
        // midnight and put different days on one sheet.
        QCOMPARE(reads, 1);
        QCOMPARE(TextAt(dc, 40, 615), date);
        // Here and in the line for the receipt of documents only the year is filled in; 27 spaces
        // stand in front of it.
        QCOMPARE(TextAt(dc, 40, 872),
                 Spaces(27) + year + QStringLiteral(" г.") + Spaces(52) + QStringLiteral("(подпись заявителя)"));
        QCOMPARE(TextAt(dc, 40, 912),
                 QStringLiteral("Дата приема документов") + Spaces(27) + year + QStringLiteral(" г."));
    }

    // A row is as high as its longer wrapped cell, and at least one line of 20 units. The four
    // rows below take 2, 3, 1 and 1 lines and so start at 162, 202, 262 and 282.
    void workRowsTakeTheTallerCell()
    {
        // The recording device measures 6 units a character at size 13: the
        // position column holds 59 characters a line, the address 37.
        ApplicantRecord r = FreshRecord();
        r.workPlaces = {
            {QStringLiteral("09.1990"), QStringLiteral("08.1993"), QStringLiteral("Инженер, НИИ Прибор"),
             QStringLiteral("Москва, ул. Большая Серпуховская, д. 27, стр. 1, офис 12")},
            {QStringLiteral("09.1993"), QStringLiteral("05.2001"),
             QStringLiteral("Слесарь-сборщик 4 разряда, механосборочный цех № 12, Государственный ордена Ленина "
                            "завод имени Калинина, Министерство оборонной промышленности СССР"),
             QStringLiteral("г. Тула, Красноармейский проспект, д. 15")},
            {QStringLiteral("06.2001"), QStringLiteral("07.2001"), QString(), QString()},
            {QStringLiteral("08.2001"), QString(), QStringLiteral("Токарь"), QStringLiteral("Тула")},
        };
        const RecordingDevice dc = Draw(r);
        // The address takes two lines, the position one: the row is two lines.
        QCOMPARE(TextAt(dc, 42, 162), QStringLiteral("09.1990"));
        // Texts begin 2 units right of their column's line: 42, 107, 172 and 532 for columns at
        // 40, 105, 170 and 530. The position and address carry a space in front, the dates do not.
        QCOMPARE(TextAt(dc, 107, 162), QStringLiteral("08.1993"));
        QCOMPARE(TextsAt(dc, 107, 162).front().font, (FontChoice{13, 400}));
        QCOMPARE(TextAt(dc, 172, 162), QStringLiteral(" Инженер, НИИ Прибор"));
        // Exactly 37 characters with the space in front, so the house number has to go to the next
        // line.
        QCOMPARE(TextAt(dc, 532, 162), QStringLiteral(" Москва, ул. Большая Серпуховская, д."));
        QCOMPARE(TextAt(dc, 532, 182), QStringLiteral("27, стр. 1, офис 12"));
        // Three lines of position over two of address: three lines, dates once.
        QCOMPARE(TextAt(dc, 42, 202), QStringLiteral("09.1993"));
        QCOMPARE(TextAt(dc, 172, 242), QStringLiteral("Министерство оборонной промышленности СССР"));
        // The first line ends after 35 characters, since «д.» with its space would make 38.
        QCOMPARE(TextAt(dc, 532, 222), QStringLiteral("д. 15"));
        QVERIFY(TextsAt(dc, 42, 222).empty() && TextsAt(dc, 42, 242).empty());
        // Both wrapped cells empty: the row still takes the line of its dates.
        QCOMPARE(TextAt(dc, 42, 262), QStringLiteral("06.2001"));
        QCOMPARE(TextAt(dc, 107, 262), QStringLiteral("07.2001"));
        QCOMPARE(TextAt(dc, 42, 282), QStringLiteral("08.2001"));
        QCOMPARE(TextAt(dc, 172, 282), QStringLiteral(" Токарь"));
    }

    void gridDoesNotDependOnTheWorkPlaces()
    {
        const RecordingDevice none = Draw(FreshRecord());
        // Five work places more than the grid's twenty rows, to show that the surplus adds no
        // lines.
        const RecordingDevice many = Draw(FullRecord(0, 25));
        QCOMPARE(many.Lines(), none.Lines());

        // Twenty rows of 20 under the header. The header's first cell spans both
        // date columns; the grid divides them at x 105.
        std::set<std::tuple<int, int, int>> grid = {{100, 40, 170}, {100, 170, 530}, {100, 530, 760}, {160, 40, 170}};
        // That makes 21 levels of four pieces, 84 in all, and 88 with the four header pieces
        // above. The bottoms of the header's two right cells coincide with the first row's top;
        // the one across both date columns is a longer piece and is listed separately.
        for (int y = 160; y <= 560; y += 20)
            for (auto [from, to] : {std::pair{40, 105}, {105, 170}, {170, 530}, {530, 760}})
                grid.insert({y, from, to});
        QCOMPARE(HorizontalLines(none, 0, 1131).size(), grid.size() + 10); // and the 10 rules below
        QCOMPARE(HorizontalLines(none, 100, 560), grid);
        const auto lines = none.Lines();
        // Both neighbours of a column line stroke it, so each of the twenty rows gives two strokes
        // at the same x. The limit on y leaves out the header.
        for (int x : {105, 170, 530})
            QCOMPARE(std::count_if(lines.begin(), lines.end(),
                                   [x](const auto &l) { return l.x1 == x && l.x2 == x && l.y1 >= 160; }),
                     40);
        // No limit on y is needed here: nothing on this sheet draws a vertical line at either
        // margin.
        QVERIFY(std::none_of(lines.begin(), lines.end(),
                             [](const auto &l) { return l.y1 != l.y2 && (l.x1 == 40 || l.x1 == 760); }));

        // The grid is ruled after the work rows, over their texts, and before
        // the blocks below.
        const auto &calls = many.Calls();
        const auto certification = std::find_if(calls.begin(), calls.end(), [](const auto &c) {
            return c.op == Op::TextOut && c.text.startsWith(QStringLiteral("Сведения, указанные"));
        });
        // The search runs backwards from the call just before the certification. The base() of the
        // iterator found is the call right after that last row text, which is where the grid's
        // strokes begin.
        const auto lastRowText = std::find_if(std::make_reverse_iterator(certification), calls.rend(),
                                              [](const auto &c) { return c.op == Op::TextOut; });
        // Between them, the twenty grid rows in drawing order: each cell's edges
        // left, right, top, bottom, and nothing else.
        std::vector<std::tuple<int, int, int, int>> drawn, expected;
        int fromX = 0, fromY = 0;
        for (auto c = lastRowText.base(); c != certification; ++c) {
            QVERIFY(c->op != Op::TextOut);
            // The start is taken from MoveTo alone and LineTo does not advance it, so the
            // comparison expects every stroke to have its own MoveTo.
            if (c->op == Op::MoveTo)
                fromX = c->x, fromY = c->y;
            else if (c->op == Op::LineTo)
                drawn.push_back({fromX, fromY, c->x, c->y});
        }
        // The flags say which sides a cell strokes. The outermost cells leave out the side at the
        // margin, as the table is open there.
        struct Cell {
            int x0, x1;
            bool left, right;
        };
        // The tops run from 160 to 540. A row has 3 + 4 + 4 + 3 = 14 strokes, which makes 280 for
        // the grid.
        for (int y = 160; y < 560; y += 20) {
            for (const Cell &cell : {Cell{40, 105, false, true}, Cell{105, 170, true, true}, Cell{170, 530, true, true},
                                     Cell{530, 760, true, false}}) {
                if (cell.left)
                    expected.push_back({cell.x0, y, cell.x0, y + 20});
                if (cell.right)
                    expected.push_back({cell.x1, y, cell.x1, y + 20});
                expected.push_back({cell.x0, y, cell.x1, y});
                expected.push_back({cell.x0, y + 20, cell.x1, y + 20});
            }
        }
        // These are vectors and not sets, so order and repeated strokes count as well.
        QVERIFY2(drawn == expected, qPrintable(Moved(drawn, expected)));

        // A twenty-first line lands on the certification text, and so on down.
        QCOMPARE(TextAt(many, 42, 542), QStringLiteral("01.09.2052"));
        // One line a work place puts line n at 162 + 20 × (n - 1): 542 for the twentieth, 562 for
        // the twenty-first and 642 for the twenty-fifth, level with «М.П.». The dates tell the
        // rows apart, three years a row: 2052, 2055 and, four rows on, 2067.
        const auto onCertification = TextsAt(many, 42, 562);
        QCOMPARE(onCertification.front().text, QStringLiteral("01.09.2055"));
        QCOMPARE(TextAt(many, 42, 642), QStringLiteral("01.09.2067"));
    }
};

QTEST_APPLESS_MAIN(TestApplicationSheet2)
#include "tst_application_sheet2.moc"
