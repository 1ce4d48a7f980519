/*
 * Draws the request sheets of a record onto a recording device and checks the logged calls instead
 * of pixels. DrawPages frames one page for each variant the record yields, and a sheet is drawn
 * twice on its page, the second copy shifted right by kRequestCopyOffset. The helpers then sort
 * the log by copy or by page. Calls() keeps coordinates relative to the viewport origin, while
 * Texts() and Lines() give them as they land on the page, so the tests compare copies directly in
 * the first and with the offset in the others.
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

// The pages as the landscape job frames them: it opens the first page and
// closes the last one.
RecordingDevice DrawPages(
    const ApplicantRecord &record, const PageScale &scale = kUnit,
    const Clock &clock = [] { return NoonOf(2024, 3, 5); })
{
    // The size is the landscape page in form units. The scale test below shows the relation: 7016
    // / 1131 = 6.20336, the horizontal factor it quotes.
    RecordingDevice dc(1131, 800);
    // The number and order of pages come from the record alone: the current surname first, then
    // one variant for each former surname that is filled in.
    for (const RequestVariant variant : RequestVariantsOf(record)) {
        dc.StartPage();
        DrawRequestSheet(dc, scale, record, clock, variant);
        dc.EndPage();
    }
    return dc;
}

// Calls of each copy, split where a copy sets its viewport origin.
std::vector<std::vector<RecordingDevice::Call>> Copies(const RecordingDevice &dc)
{
    // Calls before the first viewport origin have no copy to go to and are dropped, and so are the
    // page brackets, which would otherwise cling to the second copy of a page and make it differ
    // from the first. Copies 0 and 1 are the first sheet, 2 and 3 the second.
    std::vector<std::vector<RecordingDevice::Call>> copies;
    for (const auto &c : dc.Calls()) {
        if (c.op == Op::SetViewportOrigin)
            copies.emplace_back();
        else if (!copies.empty() && c.op != Op::StartPage && c.op != Op::EndPage)
            copies.back().push_back(c);
    }
    return copies;
}

std::vector<RecordingDevice::Text> TextsOnPage(const RecordingDevice &dc, int page, int x, int y)
{
    // Each sheet draws at the same coordinates, so a lookup by position alone returns hits from
    // every page; the page number separates them.
    std::vector<RecordingDevice::Text> found;
    for (const auto &t : TextsAt(dc, x, y))
        if (t.page == page)
            found.push_back(t);
    return found;
}

} // namespace

class TestRequestSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row gives the former surnames as stored and the words expected on the surname line, sheet
    // by sheet. What earns a sheet is a former surname that is not empty, even if it is blank;
    // what gets printed is its part before the first space.
    void oneSheetPerSurname_data()
    {
        QTest::addColumn<QString>("former1");
        QTest::addColumn<QString>("former2");
        QTest::addColumn<QStringList>("surnames"); // as printed, one per sheet
        // The current surname is printed whole, space and all.
        const QString current = QStringLiteral("Ван Дейк");
        QTest::newRow("no former surnames") << QString() << QString() << QStringList{current};
        QTest::newRow("first former") << QStringLiteral("Петрова") << QString()
                                      << QStringList{current, QStringLiteral("Петрова")};
        QTest::newRow("both formers") << QStringLiteral("Петрова") << QStringLiteral("Сидорова")
                                      << QStringList{current, QStringLiteral("Петрова"), QStringLiteral("Сидорова")};
        QTest::newRow("second former only")
            << QString() << QStringLiteral("Сидорова") << QStringList{current, QStringLiteral("Сидорова")};
        QTest::newRow("two words: the first")
            << QStringLiteral("Петрова Мария") << QStringLiteral("Сидорова Анна")
            << QStringList{current, QStringLiteral("Петрова"), QStringLiteral("Сидорова")};
        QTest::newRow("one space still counts") << QStringLiteral(" ") << QString() << QStringList{current, QString()};
        QTest::newRow("second former of spaces")
            << QString() << QStringLiteral("  ") << QStringList{current, QString()};
        QTest::newRow("leading space: empty first word")
            << QStringLiteral(" Петрова") << QString() << QStringList{current, QString()};
    }

    void oneSheetPerSurname()
    {
        QFETCH(QString, former1);
        QFETCH(QString, former2);
        QFETCH(QStringList, surnames);
        ApplicantRecord r = FreshRecord();
        r.surname = QStringLiteral("Ван Дейк");
        r.formerSurname1 = former1;
        r.formerSurname2 = former2;
        const RecordingDevice dc = DrawPages(r);

        // Checked before the loops below, which index the expected surnames by page.
        QCOMPARE(dc.PageCount(), int(surnames.size()));
        std::vector<Op> pages;
        for (const auto &c : dc.Calls())
            if (c.op == Op::StartPage || c.op == Op::EndPage)
                pages.push_back(c.op);
        // Strict alternation means no page is opened inside another and none is closed twice.
        for (size_t i = 0; i < pages.size(); ++i)
            QCOMPARE(pages[i], i % 2 ? Op::EndPage : Op::StartPage);

        for (int page = 0; page < surnames.size(); ++page) {
            for (int x : {20, 20 + kRequestCopyOffset}) {
                const auto line = TextsOnPage(dc, page, x, 312);
                // The line must be there once in each copy; a surname drawn twice on the same spot
                // would look right on paper but fail here.
                QCOMPARE(int(line.size()), 1);
                QCOMPARE(line.front().text, QStringLiteral("1. Фамилия:  ") + surnames[page]);
            }
        }
    }

    void secondCopyIsTheFirstMovedRight()
    {
        // On a real landscape page the offset is scaled and truncated like any x.
        const PageScale scale = PageScale::Landscape(7016, 4960);
        // The full record has both former surnames, so this draws three sheets and six copies.
        const RecordingDevice dc = DrawPages(FullRecord(), scale);
        std::vector<QPoint> origins;
        for (const auto &c : dc.Calls())
            if (c.op == Op::SetViewportOrigin)
                origins.push_back({c.x, c.y});
        QCOMPARE(origins.size(), size_t(6)); // two former surnames: three sheets
        // The product is 3504.9, so rounding to the nearest unit would give 3505 and fail.
        for (size_t i = 0; i < origins.size(); ++i)
            QCOMPARE(origins[i], i % 2 ? QPoint(3504, 0) : QPoint(0, 0)); // trunc(565 * 6.2033601)

        const auto copies = Copies(dc);
        QCOMPARE(copies[1], copies[0]);
        QCOMPARE(copies[3], copies[2]);
        QCOMPARE(copies[5], copies[4]);
        // Sheets of different surnames must differ, otherwise the three comparisons above could
        // pass on copies that are alike because they are empty.
        QVERIFY(copies[2] != copies[0]);

        // As it lands on the page.
        std::vector<RecordingDevice::Text> first, second;
        for (const auto &t : dc.Texts())
            if (t.page == 0)
                (t.x < 3504 ? first : second).push_back(t);
        QCOMPARE(second.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            auto moved = first[i];
            moved.x += 3504;
            QCOMPARE(second[i], moved);
        }
    }

    void literalsAsTheyPrint()
    {
        ApplicantRecord r = FullRecord(0, 0);
        // With no given name its separators stay, which is why the patronymic is expected three
        // spaces after the caption below.
        r.givenName.clear();
        const RecordingDevice dc = DrawPages(r);
        QCOMPARE(TextAt(dc, 230, 40), QStringLiteral("ИЦ ГУВД МО"));
        QCOMPARE(TextsAt(dc, 190, 100).front().font, (FontChoice{20, 700}));
        QCOMPARE(TextAt(dc, 190, 100), QStringLiteral("УРАФ ФСБ РОССИИ"));
        QCOMPARE(TextsAt(dc, 160, 200).front().font, (FontChoice{30, 400}));
        QCOMPARE(TextAt(dc, 20, 142), QStringLiteral("Исполнитель") + Spaces(78) + QStringLiteral("Тел. №"));
        // The Latin c (0x63) stays as the form has it.
        const QString request = *TextAt(dc, 160, 250);
        QCOMPARE(request, QStringLiteral("Про") + QChar(0x63) + QStringLiteral("ьба проверить и выдать справку:"));
        QCOMPARE(TextAt(dc, 20, 342), QStringLiteral("2. Имя, отчество:") + Spaces(3) + QStringLiteral("Сергеевна"));
        QCOMPARE(TextAt(dc, 20, 372),
                 QStringLiteral("3. Дата рождения: 12.04.1975") + Spaces(50) + QStringLiteral("4. Место рождения: "));
        QCOMPARE(TextAt(dc, 20, 402), QStringLiteral("г. Москва"));
        QCOMPARE(TextAt(dc, 20, 462), r.residenceLine2);
        QCOMPARE(TextAt(dc, 20, 622), QStringLiteral("Начальник") + Spaces(68) + QStringLiteral("Направления"));
        const QString opening = u'"' + Spaces(10) + u'"' + Spaces(38);
        // One quote, 10 spaces, one quote and 38 spaces make 50 characters; the year follows at
        // once and comes from the fixed clock of DrawPages.
        QCOMPARE(opening.size(), 50);
        QCOMPARE(TextAt(dc, 20, 682), opening + QStringLiteral("2024 г."));
        QCOMPARE(TextsAt(dc, 20, 682).front().font, (FontChoice{16, 400}));

        // Every copy on every sheet carries the same rules, each once, in drawing order.
        std::vector<std::tuple<int, int, int>> rules;
        // A rule is kept as y, left end, right end. All but the last two run from 20 to 545; those
        // at 700 and 730 stop at 282.
        for (int y : {160, 330, 360, 390, 420, 450, 480, 510, 540, 590, 610, 640, 660, 663})
            rules.push_back({y, 20, 545});
        rules.push_back({700, 20, 282});
        rules.push_back({730, 20, 282});
        for (int page = 0; page < 3; ++page) {
            for (int offset : {0, kRequestCopyOffset}) {
                std::vector<std::tuple<int, int, int>> copy;
                // The left end decides which copy a line belongs to, and the offset is then taken
                // off both ends. A rule of the second copy that starts at 20 + kRequestCopyOffset
                // thus compares as 20, and one list serves both copies.
                for (const auto &l : dc.Lines())
                    if (l.page == page && (l.x1 >= kRequestCopyOffset) == (offset != 0))
                        copy.push_back({l.y1, l.x1 - offset, l.x2 - offset});
                QVERIFY2(copy == rules,
                         qPrintable(
                             QStringLiteral("page %1, copy at %2: %3").arg(page).arg(offset).arg(Moved(copy, rules))));
            }
        }
    }

    void workPlaceLine_data()
    {
        QTest::addColumn<int>("workPlaces");
        // The wrapped row breaks after 62 characters: the next word with its space would make 66,
        // one more than fits. With a work place the caption starts with a space, without one it
        // does not.
        QTest::addColumn<QStringList>("lines"); // at y 492, 512, ...
        QTest::newRow("none: the caption alone") << 0 << QStringList{QStringLiteral("6. Место работы и должность: ")};
        // 8 units a character at size 16: 65 characters fit the 521 units.
        QTest::newRow("three: the last one, wrapped")
            << 3
            << QStringList{QStringLiteral(" 6. Место работы и должность: Инженер-конструктор 3 категории,"),
                           QStringLiteral("ОАО «РКК Энергия»")};
    }

    void workPlaceLine()
    {
        QFETCH(int, workPlaces);
        QFETCH(QStringList, lines);
        const RecordingDevice dc = DrawPages(FullRecord(0, workPlaces));
        QStringList drawn;
        for (const auto &t : dc.Texts())
            if (t.page == 0 && t.x == 20 && t.y >= 492 && t.y < 572)
                drawn.append(QStringLiteral("%1 %2").arg(t.y).arg(t.text));
        QStringList expected;
        for (int i = 0; i < lines.size(); ++i)
            expected.append(QStringLiteral("%1 %2").arg(492 + 20 * i).arg(lines[i]));
        QCOMPARE(drawn, expected);
    }

    void eachCopyReadsTheClock()
    {
        // The clock turns the year between the two copies of the first sheet.
        const SheetTime beforeMidnight = NoonOf(2023, 12, 31) + 12 * 3600 - 1;
        // The first read gives 23:59:59 on 31 December 2023 and the second, one second later,
        // midnight of 2024. Six reads are three sheets of two copies, so a copy reads the clock
        // exactly once.
        int reads = 0;
        const RecordingDevice dc = DrawPages(FullRecord(), kUnit, [&] { return beforeMidnight + reads++; });
        QCOMPARE(reads, 6);
        const QString opening = u'"' + Spaces(10) + u'"' + Spaces(38);
        QCOMPARE(TextsOnPage(dc, 0, 20, 682).front().text, opening + QStringLiteral("2023 г."));
        QCOMPARE(TextsOnPage(dc, 0, 20 + kRequestCopyOffset, 682).front().text, opening + QStringLiteral("2024 г."));
    }
};

// Nothing here opens a window or a real painter, so no application object is created.
QTEST_APPLESS_MAIN(TestRequestSheet)
#include "tst_request_sheet.moc"
