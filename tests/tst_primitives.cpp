/*
 * Checks the scaling from page units to device pixels, the text and box primitives built on it,
 * the list rows of two application sheets and the helpers that split a time into year, month and
 * day. The drawing tests send a primitive or a sheet to a RecordingDevice and compare the recorded
 * texts, lines and calls with values worked out by hand or through the same PageScale. One test
 * measures text with a PainterDevice over a PDF writer instead, because wrapping relies on widths
 * adding up there too. Each test builds its own device and record, so the tests share no state and
 * can run in any order.
 */
#include "draw/PainterDevice.h"
#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "forms/Primitives.h"
#include "forms/SheetTime.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTest>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using Op = RecordingDevice::Op;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

struct WrappedLine {
    int y;
    QString text;
    // QCOMPARE on the lists needs this equality, and Q_DECLARE_METATYPE below lets a list travel
    // through a test table column.
    bool operator==(const WrappedLine &) const = default;
};
Q_DECLARE_METATYPE(QList<WrappedLine>)

namespace QTest {
// QCOMPARE picks this specialization to print both lists when they differ, so it has to stand
// before the first comparison of such lists. The result must be a heap copy, which QTest frees;
// the local string is gone once the function returns.
template<> char *toString(const QList<WrappedLine> &lines)
{
    QString s;
    for (const WrappedLine &l : lines)
        s += QStringLiteral("[%1 \"%2\"] ").arg(l.y).arg(l.text);
    return qstrdup(s.toUtf8().constData());
}
} // namespace QTest

// Qt Test runs each private slot as a test and takes its table from the slot of the same name
// ending in _data, so the two must be renamed together.
class TestPrimitives : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaleConstantsAreTheSinglePrecisionValues()
    {
        // The bits are compared because QCOMPARE treats floats as equal when they are merely
        // close, so a constant one step off would pass.
        QCOMPARE(std::bit_cast<std::uint32_t>(PageScale::kPer800), 0x3AA3D70Au);
        QCOMPARE(std::bit_cast<std::uint32_t>(PageScale::kPer1131), 0x3A67C7DEu);
    }

    void scaleTruncatesTheExactProduct()
    {
        // 4960 * kPer800 comes out just below 6.2, so X(800) is 4959.9998 and loses its fraction
        // to give 4959. The product must not be rounded to single precision first: that would make
        // it 4960. Vertically the factor lies just above 7016 / 1131, so Y(1131) reaches the full
        // 7016.
        const PageScale portrait = PageScale::Portrait(4960, 7016);
        QCOMPARE(portrait.sx, 6.1999998f);
        QCOMPARE(portrait.sy, 6.2033601f);
        QCOMPARE(portrait.X(800), 4959);
        QCOMPARE(portrait.Y(1131), 7016);
        QCOMPARE(portrait.Y(14), 86);
        QCOMPARE(portrait.X(1), 6);
        QCOMPARE(portrait.Y(1), 6);

        // The same printer turned: 7016 x 4960 pixels.
        const PageScale landscape = PageScale::Landscape(7016, 4960);
        // The divisors change places with the orientation: width now goes by 1131 and height by
        // 800, so the two factors are those of the portrait page exchanged.
        QCOMPARE(landscape.sx, 6.2033601f);
        QCOMPARE(landscape.sy, 6.1999998f);
        QCOMPARE(landscape.X(1131), 7016);
        QCOMPARE(landscape.Y(800), 4959);

        // Toward zero, never to nearest.
        QCOMPARE(PageScale::Truncate(-1, 6.2f), -6);
        QCOMPARE((PageScale{0.75f, 0.75f}).X(3), 2);
    }

    void scaleSaturatesBeyondInt_data()
    {
        QTest::addColumn<int>("logical");
        QTest::addColumn<float>("factor");
        QTest::addColumn<int>("expected");

        QTest::newRow("largest int at 1") << kIntMax << 1.0f << kIntMax;
        QTest::newRow("smallest int at 1") << kIntMin << 1.0f << kIntMin;
        QTest::newRow("largest int at 6.2") << kIntMax << 6.2f << kIntMax;
        QTest::newRow("smallest int at 6.2") << kIntMin << 6.2f << kIntMin;
        // 400,000,000 * 6.2 is about 2.48 billion, above the largest int of 2,147,483,647.
        QTest::newRow("a row of millions of lines") << 400'000'000 << 6.2033601f << kIntMax;
        QTest::newRow("half a unit past the largest int") << 858'993'459 << 2.5f << kIntMax;
        // The product is -2,147,483,647.5. Cutting the fraction toward zero gives -2,147,483,647,
        // which still fits and must not be taken for an overflow.
        QTest::newRow("half a unit inside the smallest int") << -858'993'459 << 2.5f << kIntMin + 1;
        // The product 2,147,483,646 fits exactly. In single precision 1,073,741,823 would become
        // 1,073,741,824 and the result would wrongly saturate.
        QTest::newRow("one unit inside the largest int") << 1'073'741'823 << 2.0f << kIntMax - 1;
        QTest::newRow("a scale of millions") << 1131 << 2.0e6f << kIntMax;
        QTest::newRow("infinite factor") << 5 << std::numeric_limits<float>::infinity() << kIntMax;
        QTest::newRow("infinite factor, negative unit") << -5 << std::numeric_limits<float>::infinity() << kIntMin;
        // Zero times infinity is not a number, so this row and the next expect the same 0.
        // Converting such a value to int directly is undefined in C++.
        QTest::newRow("zero times infinity") << 0 << std::numeric_limits<float>::infinity() << 0;
        QTest::newRow("not a number") << 7 << std::numeric_limits<float>::quiet_NaN() << 0;
    }

    void scaleSaturatesBeyondInt()
    {
        QFETCH(int, logical);
        QFETCH(float, factor);
        QFETCH(int, expected);
        QCOMPARE(PageScale::Truncate(logical, factor), expected);
        QCOMPARE((PageScale{factor, factor}).Y(logical), expected);
    }

    // Line n of a wrapped text lies at top + 20 * n page units, held within the range of int.
    void wrappedLineRowsSaturate_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<int>("expected");

        QTest::newRow("first line") << 162 << qint64(0) << 162;
        QTest::newRow("third line") << 852 << qint64(2) << 892;
        // 162 + 20 * 107,374,174 is 2,147,483,642, five below the largest int; one more line goes
        // past it.
        QTest::newRow("last line within int") << 162 << qint64(107'374'174) << 2'147'483'642;
        QTest::newRow("first line past int") << 162 << qint64(107'374'175) << kIntMax;
        QTest::newRow("a line count past int itself") << 162 << qint64(5'000'000'000) << kIntMax;
        // Here even the 64-bit product 20 * lines would overflow, so limiting the sum afterwards
        // is not enough.
        QTest::newRow("the largest count") << 162 << std::numeric_limits<qint64>::max() << kIntMax;
        QTest::newRow("a top near the end of int") << kIntMax - 10 << qint64(1) << kIntMax;
        QTest::newRow("negative counts stop at the smallest int")
            << 0 << -std::numeric_limits<qint64>::max() << kIntMin;
    }

    void wrappedLineRowsSaturate()
    {
        QFETCH(int, top);
        QFETCH(qint64, lines);
        QFETCH(int, expected);
        QCOMPARE(WrappedLineY(top, lines), expected);
    }

    // A scale of millions takes rows a few lines below the page past the end
    // of int: each row still lands at its exact place while that fits, and at
    // the largest int after it.
    void listRowsFarBelowThePageSaturate_data()
    {
        QTest::addColumn<bool>("children");
        QTest::addColumn<int>("rowTop");
        QTest::newRow("children on application sheet 1") << true << 852;
        QTest::newRow("work places on application sheet 2") << false << 162;
    }

    void listRowsFarBelowThePageSaturate()
    {
        QFETCH(bool, children);
        QFETCH(int, rowTop);

        // Rows with nothing to wrap take one line each.
        ApplicantRecord record;
        ResetRecord(record);
        const int entries = 80;
        for (int i = 0; i < entries; ++i) {
            const QString marker = QStringLiteral("строка%1").arg(i);
            if (children)
                record.children.push_back({marker, QString()});
            else
                record.workPlaces.push_back({marker, QString(), QString(), QString()});
        }
        // At two million pixels a unit, int ends just past unit 1073. Children start at 852, so
        // rows 0 to 11 fit (the last at 1072) and 68 of the 80 saturate. Work places start at 162,
        // so rows 0 to 45 fit and 34 saturate.
        constexpr float kHuge = 2.0e6f;
        RecordingDevice dc(800, kIntMax);
        const auto draw = children ? &DrawApplicationSheet1 : &DrawApplicationSheet2;
        // Both sheet functions share one signature, so one pointer serves either. The last
        // argument supplies a constant time in place of the current one.
        draw(dc, PageScale{1.0f, kHuge}, record, [] { return SheetTime(0); });

        const auto texts = dc.Texts();
        int saturated = 0;
        for (int i = 0; i < entries; ++i) {
            // The expected row is computed in double, where these products are exact. The limit is
            // tested before the cast, since converting an out-of-range double to int is undefined.
            const double exact = std::trunc((rowTop + 20.0 * i) * double(kHuge));
            const int expected = exact >= kIntMax ? kIntMax : int(exact);
            saturated += expected == kIntMax;
            const QString marker = QStringLiteral("строка%1").arg(i);
            // The whole text is compared, so the marker ending in 1 does not match the one ending
            // in 10.
            const auto row = std::find_if(texts.begin(), texts.end(), [&](const auto &t) { return t.text == marker; });
            QVERIFY(row != texts.end());
            QCOMPARE(row->y, expected);
        }
        // Both kinds of row are there: those that fit and those past int.
        QVERIFY(saturated > 10);
        // With 68 saturated children against a bound of 70, changing the row count, the scale or a
        // row's top can break this check without any fault in the drawing.
        QVERIFY(saturated < entries - 10);
    }

    void labelIsPlacedAndSizedThroughTheScale()
    {
        RecordingDevice dc(4960, 7016);
        const PageScale scale = PageScale::Portrait(4960, 7016);
        DrawLabel(dc, scale, 800, 1131, 14, kBold, QStringLiteral("Фамилия: "));
        const auto texts = dc.Texts();
        QCOMPARE(texts.size(), size_t(1));
        QCOMPARE(texts[0].x, 4959);
        QCOMPARE(texts[0].y, 7016);
        // The cell height is scaled and cut like a position: 14 units are 86.8 pixels and give 86.
        QCOMPARE(texts[0].font, (FontChoice{86, kBold}));
        QCOMPARE(texts[0].text, QStringLiteral("Фамилия: "));
    }

    void wrapped_data()
    {
        // Every character is 10 px wide (size 20 at scale 1), so width 100 holds
        // ten characters, counting the separator before each word.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<WrappedLine>>("expected");

        QTest::newRow("empty text draws nothing") << QString() << 100 << QList<WrappedLine>{};
        QTest::newRow("one short word keeps its leading space")
            << QStringLiteral("слово") << 100 << QList<WrappedLine>{{0, QStringLiteral(" слово")}};
        // With its separator the word needs 12 characters, so it moves down. The empty first line
        // is still drawn and counted.
        QTest::newRow("a word too wide alone leaves an empty first line")
            << QStringLiteral("abcdefghijk") << 100
            << QList<WrappedLine>{{0, QString()}, {20, QStringLiteral("abcdefghijk")}};
        QTest::newRow("trailing space is dropped")
            << QStringLiteral("a b ") << 100 << QList<WrappedLine>{{0, QStringLiteral(" a b")}};
        // The separator and nine letters make exactly 100 pixels; a line breaks only when it is
        // wider than the limit.
        QTest::newRow("exactly the limit still fits")
            << QStringLiteral("abcdefghi") << 100 << QList<WrappedLine>{{0, QStringLiteral(" abcdefghi")}};
        QTest::newRow("later lines start with their word")
            << QStringLiteral("aaaa bbbb cccc dddd eeee") << 100
            << QList<WrappedLine>{
                   {0, QStringLiteral(" aaaa bbbb")}, {20, QStringLiteral("cccc dddd")}, {40, QStringLiteral("eeee")}};
        QTest::newRow("a run of spaces keeps every space")
            << QStringLiteral("ab   cd") << 100 << QList<WrappedLine>{{0, QStringLiteral(" ab   cd")}};
        // Two spaces in a row enclose an empty word. The first line is full at 100 pixels, so that
        // empty word opens the second line, and the next word follows with its separator.
        QTest::newRow("a break on an empty word starts the next line with a space")
            << QStringLiteral("aaaaaaaaa  bb") << 100
            << QList<WrappedLine>{{0, QStringLiteral(" aaaaaaaaa")}, {20, QStringLiteral(" bb")}};
        QTest::newRow("a leading space gives two spaces")
            << QStringLiteral(" ab") << 100 << QList<WrappedLine>{{0, QStringLiteral("  ab")}};
        // The line measures as " ab", 30 pixels, yet the ampersand stays in the text handed to the
        // device.
        QTest::newRow("a mnemonic ampersand takes no room")
            << QStringLiteral("a&b") << 30 << QList<WrappedLine>{{0, QStringLiteral(" a&b")}};
        // This measures as " a&b", 40 pixels against 30, so the word moves to the second line,
        // where it takes 30 without the separator.
        QTest::newRow("a doubled ampersand measures as one")
            << QStringLiteral("a&&b") << 30 << QList<WrappedLine>{{0, QString()}, {20, QStringLiteral("a&&b")}};
        QTest::newRow("a word wider than the line stands alone and runs over")
            << QStringLiteral("ab cdefghijklmn op") << 100
            << QList<WrappedLine>{
                   {0, QStringLiteral(" ab")}, {20, QStringLiteral("cdefghijklmn")}, {40, QStringLiteral("op")}};
    }

    void wrapped()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QList<WrappedLine>, expected);

        RecordingDevice dc(800, 1131);
        const int lines = DrawWrapped(dc, PageScale{1.0f, 1.0f}, 7, 100, width, 20, kNormal, text);
        QList<WrappedLine> drawn;
        for (const auto &t : dc.Texts()) {
            QCOMPARE(t.x, 7);
            QCOMPARE(t.font, (FontChoice{20, kNormal}));
            // Rows are kept relative to the top of 100, so the table can give them as 0, 20 and
            // 40.
            drawn.append({t.y - 100, t.text});
        }
        QCOMPARE(drawn, expected);
        QCOMPARE(lines, int(expected.size()));
    }

    void printerTextMeasuresAsItsPartsAtASpace_data()
    {
        // Each text tries something that could make a whole differ from the sum of its parts:
        // kerning across a space, empty words, or an ampersand left at the end of a part. The last
        // one has a character stored as two QChars, which a split at a space never cuts in half.
        QTest::addColumn<QString>("text");
        QTest::newRow("Cyrillic words") << QStringLiteral("Иванов Пётр Иванович 12");
        QTest::newRow("pairs that fonts kern") << QStringLiteral("AV To Ty WA LT Yo «РКК Энергия»");
        QTest::newRow("runs of spaces") << QStringLiteral(" a  b   c ");
        QTest::newRow("mnemonics on both sides of a space") << QStringLiteral("a& &b a&& &&b & && &&& x&");
        QTest::newRow("beyond the first plane") << QStringLiteral("ab \U0001F600 cd");
    }

    // DrawWrapped adds up a candidate line from its line and its word; the
    // printer's measuring has to add up the same way, mnemonics included.
    void printerTextMeasuresAsItsPartsAtASpace()
    {
        QFETCH(QString, text);
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter writer(&buffer);
        PainterDevice dc(&writer);
        for (const FontChoice font : {FontChoice{80, kNormal}, FontChoice{86, kBold}, FontChoice{13, kNormal}}) {
            dc.SelectFont(font);
            QVERIFY(dc.MeasureText(text) > 0);
            // Mnemonic prefixes take no room; a doubled one is one '&'.
            QCOMPARE(dc.MeasureText(text), dc.MeasureText(MeasuredText(text).replace(u'&', QStringLiteral("&&"))));
            // The space goes with the right-hand part, as DrawWrapped puts the separator before
            // the word it adds. A space at index 0 leaves an empty left part, which must measure
            // zero.
            for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1))
                QVERIFY2(dc.MeasureText(text) == dc.MeasureText(text.first(i)) + dc.MeasureText(text.sliced(i)),
                         qPrintable(QStringLiteral("split at %1, cell %2").arg(i).arg(font.cellHeight)));
        }
    }

    void wrappedLinesStepTwentyUnitsWhateverTheSize()
    {
        RecordingDevice dc(4960, 7016);
        const PageScale scale = PageScale::Portrait(4960, 7016);
        // Each character is 43 px (cell 86 / 2); 466 units are 2889.2 px: 67 characters,
        // so thirty words of seven letters take lines of 8, 8, 8 and 6 words.
        QString text;
        // Padding to two digits keeps each word at seven characters. Eight words take 64
        // characters on the first line and 63 on later ones; a ninth would make 72 or 71, over the
        // 67 that fit.
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("слово%1 ").arg(i, 2, 10, QLatin1Char('0'));
        const int lines = DrawWrapped(dc, scale, 42, 312, 466, 14, kNormal, text);
        const auto texts = dc.Texts();
        QCOMPARE(lines, 4);
        QCOMPARE(int(texts.size()), 4);
        for (int k = 0; k < lines; ++k) {
            QCOMPARE(texts[k].x, scale.X(42));
            // Each row is scaled from its own page unit instead of adding a scaled step, so cut
            // fractions do not pile up down the text. The step stays 20 although the text size is
            // 14.
            QCOMPARE(texts[k].y, scale.Y(312 + 20 * k));
            QVERIFY(texts[k].text.size() * 43 <= 2889);
        }
    }

    void boxEdgesAreDrawnLeftRightTopBottomEachWithItsOwnPen()
    {
        RecordingDevice dc(4960, 7016);
        const PageScale scale = PageScale::Portrait(4960, 7016);
        DrawBoxEdges(dc, scale, {40, 50, 470, 20, kAllEdges});
        // The box is given as left, top, width and height, so its right edge is at 40 + 470 = 510
        // and its bottom at 50 + 20 = 70.
        const int x0 = scale.X(40), x1 = scale.X(510), y0 = scale.Y(50), y1 = scale.Y(70);
        using L = RecordingDevice::Line;
        const std::vector<L> expected
            = {{-1, x0, y0, x0, y1, 6}, {-1, x1, y0, x1, y1, 6}, {-1, x0, y0, x1, y0, 6}, {-1, x0, y1, x1, y1, 6}};
        QCOMPARE(dc.Lines(), expected);
        // Each edge: select its pen, move, line, put the old pen back.
        const std::vector<Op> perEdge = {Op::SelectPen, Op::MoveTo, Op::LineTo, Op::SelectPen};
        // Four edges of four calls each; the modulo below checks the same sequence for every edge.
        QCOMPARE(int(dc.Calls().size()), 16);
        for (size_t i = 0; i < dc.Calls().size(); ++i)
            QCOMPARE(dc.Calls()[i].op, perEdge[i % 4]);

        dc.Clear();
        // Edges of no width must leave no trace, not even a pen selected and put back.
        DrawBoxEdges(dc, scale, {40, 50, 470, 20, {}});
        QVERIFY(dc.Calls().empty());
        // A width of 2 units is 12.4 pixels, so the pen is 12.
        DrawBoxEdges(dc, scale, {40, 50, 470, 20, {.bottom = 2}});
        QCOMPARE(dc.Lines(), (std::vector<L>{{-1, x0, y1, x1, y1, 12}}));
    }

    void primitivesPutBackTheFontAndPenInEffect()
    {
        RecordingDevice dc(4960, 7016);
        const PageScale scale = PageScale::Portrait(4960, 7016);
        // The caller's font and pen are values the primitives do not choose here: their cells are
        // 99 and 86 pixels and their pens 6. A missing restore therefore shows up below.
        const FontChoice callerFont{33, 555};
        const PenChoice callerPen{9};
        dc.SelectFont(callerFont);
        dc.SelectPen(callerPen);

        DrawLabel(dc, scale, 10, 10, 16, kNormal, QStringLiteral("метка"));
        DrawWrapped(dc, scale, 10, 10, 50, 14, kBold, QStringLiteral("несколько слов на строках"));
        // Empty text draws no line, but the caller's font must be in effect after this path as
        // well.
        DrawWrapped(dc, scale, 10, 10, 50, 14, kBold, QString());
        DrawBoxEdges(dc, scale, {0, 0, 10, 10, kAllEdges});

        QCOMPARE(dc.CurrentFont(), callerFont);
        QCOMPARE(dc.CurrentPen(), callerPen);
        for (const auto &t : dc.Texts())
            QVERIFY(t.font != callerFont);
        for (const auto &l : dc.Lines())
            QCOMPARE(l.penWidth, 6);
    }

    void datesAreLocalAndFromOneInstant()
    {
        // The tests run with TZ=Europe/Moscow (UTC+3): one second after local
        // midnight on 1 January is still the old year in UTC.
        std::tm local{};
        local.tm_year = 2025 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 1;
        local.tm_sec = 1;
        // A negative value lets mktime work out whether daylight saving time applies.
        local.tm_isdst = -1;
        const SheetTime t = std::mktime(&local);
        QCOMPARE(YearOf(t), 2025);
        // MonthOf counts from 1, unlike tm_mon, where January is 0.
        QCOMPARE(MonthOf(t), 1);
        QCOMPARE(DayOf(t), 1);
        // Two seconds earlier is 23:59:59 on 31 December 2024 local time, so year, month and day
        // must change together.
        QCOMPARE(YearOf(t - 2), 2024);
        QCOMPARE(MonthOf(t - 2), 12);
        QCOMPARE(DayOf(t - 2), 31);
    }
};

// The application object made here has to exist before the tests run, since fonts and painting on
// the PDF writer depend on it.
QTEST_MAIN(TestPrimitives)
#include "tst_primitives.moc"
