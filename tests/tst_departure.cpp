#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"
#include "tests/RecordFixtures.h"
#include "tests/SheetTestSupport.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace {

RecordingDevice Draw(const ApplicantRecord &record, SheetTime when = NoonOf(2024, 3, 5))
{
    return DrawPortrait(&DrawDepartureSheet, record, when);
}

} // namespace

// Where the texts of a record without children or work places stand: the
// left column's rows, the headings and the right column's questions.
const std::set<std::pair<int, int>> kFixedTextPositions
    = {{42, 52},   {392, 52},  {392, 72},  {462, 172}, {42, 92},   {42, 132},  {42, 172},  {42, 192},
       {42, 252},  {42, 292},  {42, 312},  {42, 392},  {42, 452},  {42, 472},  {42, 492},  {42, 512},
       {512, 212}, {512, 232}, {512, 292}, {512, 312}, {512, 332}, {512, 352}, {512, 372}, {512, 392},
       {512, 412}, {512, 432}, {512, 452}, {512, 472}, {512, 492}, {512, 512}};

// The printed form's columns, in logical units.
constexpr int kFormLeft = 40; // the left edge: every row of the left part is ruled from here
// The cell «№ ноты (дела) год» (x 392) and the year, beside the three names.
constexpr int kYearCell = 390;
constexpr int kOffice = 510;    // the office's column of questions on the right (its texts at x 512)
constexpr int kAnswers = 560;   // where the office's answer lines start, clear of «Где», «№», «от»
constexpr int kFormRight = 680; // where the office's rules end; the outer left, top and right are not ruled

// The rows of the left part, top to bottom: each is ruled at its foot and on
// its right, as far as `right`.
struct FormRow {
    int top;
    int foot;
    int right;
};
constexpr std::array kLeftRows = {
    FormRow{50, 70, kOffice},     // the title and «ВКТ»: one line of text, 20 high
    FormRow{70, 110, kYearCell},  // «Фамилия» (y 92): the name rows are 40 high, written at their foot
    FormRow{110, 150, kYearCell}, // «Имя» (y 132)
    FormRow{150, 190, kYearCell}, // «Отчество» (y 172), level with the year (y 172) at the year cell's foot
    FormRow{190, 230, kOffice},   // «Число, место, год рождения» (y 192)
    FormRow{230, 270, kOffice},   // «Место рождения» (y 252)
    FormRow{270, 310, kOffice},   // «Семейное положение» (y 292)
    FormRow{310, 390, kOffice},   // the family: four wrapped lines 20 apart (y 312 to 372)
    FormRow{390, 450, kOffice},   // the work place: three wrapped lines (y 392 to 432)
    FormRow{450, 470, kOffice},   // «Номер и дата решения»
    FormRow{470, 490, kOffice},   // «Куда едет, на какой срок»
    FormRow{490, 510, kOffice},   // «Кем командирован»
    FormRow{510, 530, kOffice},   // «Цель поездки»: the foot of the form
};

// The office's answer lines, from kAnswers to kFormRight, each under the
// question it answers (the question's text stands 18 above it).
constexpr std::array kAnswerLines = {
    250, // «Где» (y 232)
    270, // two more lines for further places, down to «Когда»
    290,
    310, // «Когда» (y 292)
    370, // «№» (y 352) of the passport
    390, // «от» (y 372): its date
    450, // «Письмо №» (y 432)
    470, // «от» (y 452): the letter's date
};

class TestDeparture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedRowsAndHeadings()
    {
        ApplicantRecord r = FreshRecord();
        r.surname = QStringLiteral("Иванов");
        r.birthDate = QStringLiteral("01.01.1970");
        const RecordingDevice dc = Draw(r);
        QCOMPARE(TextAt(dc, 42, 52), QStringLiteral("СВЕДЕНИЯ НА ОТЪЕЗЖАЮЩЕГО ЗА ГРАНИЦУ"));
        QCOMPARE(TextsAt(dc, 392, 52).front().font, (FontChoice{18, 700}));
        QCOMPARE(TextAt(dc, 42, 92), QStringLiteral("Фамилия: Иванов"));
        // Empty fields keep their captions, separators included.
        QCOMPARE(TextAt(dc, 42, 132), QStringLiteral("Имя: "));
        QCOMPARE(TextAt(dc, 42, 192), QStringLiteral("Число, место, год рождения: 01.01.1970"));
        QCOMPARE(TextAt(dc, 512, 332), QStringLiteral("Паспорт ОК"));
        QCOMPARE(TextAt(dc, 512, 512), QStringLiteral("Выписать новый ОК"));

        // 30 texts (rows 1 to 32, one of each alternative pair) and then the grid:
        // no text is drawn after the first rule.
        const auto &calls = dc.Calls();
        const auto firstLine = std::find_if(calls.begin(), calls.end(),
                                            [](const auto &c) { return c.op == RecordingDevice::Op::LineTo; });
        QVERIFY(
            std::none_of(firstLine, calls.end(), [](const auto &c) { return c.op == RecordingDevice::Op::TextOut; }));
        QVERIFY2(TextPositions(dc) == kFixedTextPositions, qPrintable(Moved(TextPositions(dc), kFixedTextPositions)));
    }

    // Every rule of the form, written from the printed form's rows and columns
    // rather than from the sheet's own boxes, so that a box moved in the sheet
    // fails here unless the form itself is misread in the same way.
    void rulesStandWhereTheFormPrintsThem()
    {
        ApplicantRecord r = FreshRecord();
        r.surname = QStringLiteral("Иванов");
        const RecordingDevice dc = Draw(r);

        std::multiset<std::tuple<int, int, int>> horizontal, vertical; // (y, x from, x to), (x, y from, y to)
        for (const RecordingDevice::Line &l : dc.Lines()) {
            QCOMPARE(l.penWidth, 1); // every rule of the form is a hairline
            if (l.y1 == l.y2)
                horizontal.insert({l.y1, std::min(l.x1, l.x2), std::max(l.x1, l.x2)});
            else if (l.x1 == l.x2)
                vertical.insert({l.x1, std::min(l.y1, l.y2), std::max(l.y1, l.y2)});
            else
                QFAIL(qPrintable(
                    QStringLiteral("a slanted line (%1, %2)-(%3, %4)").arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2)));
        }

        std::multiset<std::tuple<int, int, int>> expectedHorizontal, expectedVertical;
        for (const FormRow &row : kLeftRows) {
            expectedHorizontal.insert({row.foot, kFormLeft, row.right});
            expectedVertical.insert({row.right, row.top, row.foot});
        }
        // The birth date's row has a top rule of its own, across the whole
        // left part: it closes the year cell below, and over the patronymic's
        // foot y 190 is ruled twice.
        expectedHorizontal.insert({190, kFormLeft, kOffice});
        // The empty corner right of the title: its left edge runs unbroken from
        // the form's top past the year cell (so x 510 is ruled twice beside the
        // title), and its foot is the office column's first rule.
        expectedVertical.insert({kOffice, 50, 210});
        expectedHorizontal.insert({210, kOffice, kFormRight}); // over «Был-ли за границей» (y 212)
        expectedHorizontal.insert({330, kOffice, kFormRight}); // under «(Последний раз)» (312), over «Паспорт ОК» (332)
        for (const int y : kAnswerLines)
            expectedHorizontal.insert({y, kAnswers, kFormRight});

        QVERIFY2(horizontal == expectedHorizontal, qPrintable(Moved(horizontal, expectedHorizontal)));
        QVERIFY2(vertical == expectedVertical, qPrintable(Moved(vertical, expectedVertical)));
        // The year cell: closed on its left by each name's row, on its right by
        // the corner's edge alone.
        QCOMPARE(vertical.count(std::tuple(kYearCell, 70, 110)), size_t(1));
        QCOMPARE(vertical.count(std::tuple(kOffice, 50, 210)), size_t(1));

        // Ruled the same whatever the record holds: a long family and work text
        // runs over its rows, and the rules stay where they are.
        QCOMPARE(Draw(FullRecord(12, 7)).Lines(), dc.Lines());
    }

    void yearOfTheSheetTime()
    {
        const RecordingDevice dc = Draw(FreshRecord(), NoonOf(2031, 12, 31));
        const auto year = TextsAt(dc, 462, 172);
        QCOMPARE(int(year.size()), 1);
        QCOMPARE(year.front().text, QStringLiteral("2031"));
        QCOMPARE(year.front().font, (FontChoice{18, 700}));
    }

    void maritalStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // empty: no line at all
        QTest::newRow("0") << 0 << QStringLiteral("Семейное положение: Холост");
        QTest::newRow("1") << 1 << QStringLiteral("Семейное положение: Не замужем");
        QTest::newRow("2") << 2 << QStringLiteral("Семейное положение: Женат");
        QTest::newRow("3") << 3 << QStringLiteral("Семейное положение: Замужем");
        QTest::newRow("4") << 4 << QStringLiteral("Семейное положение: Разведен");
        QTest::newRow("5") << 5 << QStringLiteral("Семейное положение: Разведена");
        QTest::newRow("nothing chosen") << -1 << QString();
        QTest::newRow("6") << 6 << QString();
        QTest::newRow("large") << 1000000 << QString();
        QTest::newRow("very negative") << -2147483647 << QString();
    }

    void maritalStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        ApplicantRecord r = FreshRecord();
        r.maritalStatus = status;
        const RecordingDevice dc = Draw(r);
        if (expected.isEmpty()) {
            // Only the marital status line is missing; nothing else moves.
            std::set<std::pair<int, int>> others = kFixedTextPositions;
            others.erase({42, 292});
            QVERIFY2(TextPositions(dc) == others, qPrintable(Moved(TextPositions(dc), others)));
        } else {
            QCOMPARE(TextAt(dc, 42, 292), expected);
        }
    }

    void familyAndWorkRows()
    {
        // No children, no work places: plain labels without trailing spaces.
        RecordingDevice dc = Draw(FreshRecord());
        QCOMPARE(TextAt(dc, 42, 312), QStringLiteral("Имена и год рождения отъезжающих членов семьи:"));
        QCOMPARE(TextAt(dc, 42, 392), QStringLiteral("Должность и место работы:"));

        ApplicantRecord r = FreshRecord();
        r.children = {{QStringLiteral("Иванов Петр"), QStringLiteral("2001 Москва")}, {}};
        r.workPlaces
            = {{QStringLiteral("1990"), QStringLiteral("1995"), QStringLiteral("Завод"), QStringLiteral("Тула")},
               {QStringLiteral("1995"), QStringLiteral("2000"), QString(), QStringLiteral("Тверь")}};
        dc = Draw(r);
        // The children text is wrapped, so its first line starts with a space;
        // a child with both fields empty still adds its separators.
        QString family;
        for (const auto &t : dc.Texts())
            if (t.x == 42 && t.y >= 312 && t.y < 392)
                family += t.text + u'|';
        QCOMPARE(family,
                 QStringLiteral(" Имена и год рождения отъезжающих членов семьи: Иванов Петр 2001|Москва,  ,|"));
        // Only the last work place counts, here with an empty position.
        QCOMPARE(TextAt(dc, 42, 392), QStringLiteral(" Должность и место работы:"));
        QCOMPARE(int(TextsAt(dc, 42, 392).size()), 1);

        r.workPlaces.back().positionAndPlace = QStringLiteral("Инженер");
        QCOMPARE(Draw(r).Texts().size(), dc.Texts().size());
        QCOMPARE(TextAt(Draw(r), 42, 392), QStringLiteral(" Должность и место работы: Инженер"));
    }

    void longFamilyRunsOverTheWorkRow()
    {
        ApplicantRecord r = FreshRecord();
        for (int i = 0; i < 20; ++i)
            r.children.push_back({QStringLiteral("Ребенок%1").arg(i), QStringLiteral("2000")});
        r.workPlaces = {{{}, {}, QStringLiteral("Токарь"), {}}};
        const RecordingDevice dc = Draw(r);
        // The fifth line of the family text lands on y 392, and the work text
        // is drawn there all the same: nothing below moves.
        const auto atWorkRow = TextsAt(dc, 42, 392);
        QCOMPARE(int(atWorkRow.size()), 2);
        QVERIFY(atWorkRow[0].text.contains(QStringLiteral("Ребенок")));
        QCOMPARE(atWorkRow[1].text, QStringLiteral(" Должность и место работы: Токарь"));
        QCOMPARE(TextAt(dc, 42, 452), QStringLiteral("Номер и дата решения"));
    }
};

QTEST_APPLESS_MAIN(TestDeparture)
#include "tst_departure.moc"
