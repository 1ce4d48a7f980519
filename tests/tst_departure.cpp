#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"
#include "tests/RecordFixtures.h"
#include "tests/SheetTestSupport.h"

#include <QTest>
#include <algorithm>

namespace {

RecordingDevice Draw(const ApplicantRecord &record, SheetTime when = Noon(2024, 3, 5))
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
        // The grid's edges, each once, whatever the record holds.
        QCOMPARE(Draw(FullRecord(12, 7)).Lines(), dc.Lines());
        std::multiset<std::tuple<int, int, int>> horizontal, vertical;
        for (const auto &l : dc.Lines())
            (l.y1 == l.y2 ? horizontal : vertical)
                .insert(l.y1 == l.y2 ? std::tuple(l.y1, l.x1, l.x2) : std::tuple(l.x1, l.y1, l.y2));
        std::multiset<std::tuple<int, int, int>> expectedHorizontal
            = {{70, 40, 510},   {110, 40, 390},  {150, 40, 390},  {190, 40, 390},  {190, 40, 510},  {230, 40, 510},
               {270, 40, 510},  {310, 40, 510},  {390, 40, 510},  {450, 40, 510},  {470, 40, 510},  {490, 40, 510},
               {510, 40, 510},  {530, 40, 510},  {210, 510, 680}, {330, 510, 680}, {250, 560, 680}, {270, 560, 680},
               {290, 560, 680}, {310, 560, 680}, {370, 560, 680}, {390, 560, 680}, {450, 560, 680}, {470, 560, 680}};
        std::multiset<std::tuple<int, int, int>> expectedVertical
            = {{390, 70, 110},  {390, 110, 150}, {390, 150, 190}, {510, 50, 70},   {510, 190, 230},
               {510, 230, 270}, {510, 270, 310}, {510, 310, 390}, {510, 390, 450}, {510, 450, 470},
               {510, 470, 490}, {510, 490, 510}, {510, 510, 530}, {510, 50, 210}};
        QVERIFY2(horizontal == expectedHorizontal, qPrintable(Moved(horizontal, expectedHorizontal)));
        QVERIFY2(vertical == expectedVertical, qPrintable(Moved(vertical, expectedVertical)));
        // The year cell: a vertical at x 390 from y 70 to 110 and so on, closed by x 510.
        const auto lines = dc.Lines();
        QVERIFY(std::count_if(lines.begin(), lines.end(),
                              [](const auto &l) { return l.x1 == 390 && l.x2 == 390 && l.y1 == 70 && l.y2 == 110; })
                == 1);
        QVERIFY(std::count_if(lines.begin(), lines.end(),
                              [](const auto &l) { return l.x1 == 510 && l.x2 == 510 && l.y1 == 50 && l.y2 == 210; })
                == 1);
    }

    void yearOfTheSheetTime()
    {
        const RecordingDevice dc = Draw(FreshRecord(), Noon(2031, 12, 31));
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
