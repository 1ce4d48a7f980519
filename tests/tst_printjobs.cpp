/*
 * Checks that print jobs are drawn, asked for and described to the spooler as expected. The
 * drawing tests hand DrawJob a RecordingDevice, which keeps the calls in a list, so page
 * structure, positions and texts can be compared without a printer. The dialog tests run
 * PrintAllForms with a ScriptedChooser that answers with a PDF path or with a cancel, then look at
 * the outcome and at the PDF on disk. The option tests turn a JobSettings into the list of names
 * and values for CUPS, one data row per combination.
 */
#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "print/PrintJobs.h"
#include "print/Spooler.h"
#include "tests/FixedClock.h"
#include "tests/PrintTestSupport.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using Op = RecordingDevice::Op;

namespace {

// Keeps the four calls that frame a job and its pages and drops the rest, so a test can compare
// the skeleton of a job without depending on what is drawn on its pages. The order of the calls is
// kept.
std::vector<Op> Structure(const RecordingDevice &dc)
{
    std::vector<Op> ops;
    for (const auto &c : dc.Calls())
        if (c.op == Op::StartDoc || c.op == Op::StartPage || c.op == Op::EndPage || c.op == Op::EndDoc)
            ops.push_back(c.op);
    return ops;
}

// Job options as "name=value", in the order they go to CUPS.
QStringList Options(const Spooler::JobOptionList &options)
{
    // The pairs become one string each, so a QCOMPARE checks names, values and their order at
    // once. An empty value still leaves the equals sign, as in "landscape=".
    QStringList list;
    for (const auto &[name, value] : options)
        list.append(QString::fromUtf8(name + '=' + value));
    return list;
}

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portraitJobHasThreePagesUnderTheJobName()
    {
        // The upright form is 800 x 1131 logical units, so this size gives the factors used below:
        // 4960 / 800 is about 6.2 and 7016 / 1131 about 6.2034.
        RecordingDevice dc(4960, 7016);
        QVERIFY(DrawJob(dc, PrintJobKind::Portrait, FullRecord(), Noon));
        QCOMPARE(Structure(dc),
                 (std::vector<Op>{Op::StartDoc, Op::StartPage, Op::EndPage, Op::StartPage, Op::EndPage, Op::StartPage,
                                  Op::EndPage, Op::EndDoc}));
        QCOMPARE(dc.Calls().front().text, QStringLiteral("Загран-паспорт"));
        // The departure sheet is on the first page, scaled to the printable area.
        const auto heading = dc.Texts().front();
        QCOMPARE(heading.page, 0);
        QCOMPARE(heading.text, QStringLiteral("СВЕДЕНИЯ НА ОТЪЕЗЖАЮЩЕГО ЗА ГРАНИЦУ"));
        QCOMPARE(heading.x, 260);              // trunc(42 * 6.1999998)
        QCOMPARE(heading.y, 322);              // trunc(52 * 6.2033601)
        QCOMPARE(heading.font.cellHeight, 99); // trunc(16 * 6.2033601)
    }

    void landscapeJobUsesTheTurnedScale()
    {
        // The same area as for the upright job with its sides exchanged.
        RecordingDevice dc(7016, 4960);
        QVERIFY(DrawJob(dc, PrintJobKind::Landscape, FullRecord(), Noon));
        // Only the two ends of the job are pinned here, not its page count: the document opens
        // before the first page and closes after the last.
        const std::vector<Op> ops = Structure(dc);
        QCOMPARE(ops.front(), Op::StartDoc);
        QCOMPARE(ops[1], Op::StartPage);
        QCOMPARE(ops[ops.size() - 2], Op::EndPage);
        QCOMPARE(ops.back(), Op::EndDoc);
        QCOMPARE(dc.Calls().front().text, QStringLiteral("Загран-паспорт"));

        // 1131 x 800 logical units over the turned printable area; the upright
        // scale would put everything elsewhere.
        const PageScale turned = PageScale::Landscape(7016, 4960);
        // A guard for the checks below: if both scales gave the same x for 230, a job drawn with
        // the upright one would pass them too. Over 1131 units it is about 1426, over 800 about
        // 2017.
        QVERIFY(turned.X(230) != PageScale::Portrait(7016, 4960).X(230));
        const auto heading = dc.Texts().front();
        QCOMPARE(heading.text, QStringLiteral("ИЦ ГУВД МО"));
        QCOMPARE(heading.x, turned.X(230));
        QCOMPARE(heading.y, turned.Y(40));
        QCOMPARE(heading.font.cellHeight, turned.Y(20));
        // The first rule of the first copy: under "Исполнитель", x 20 to 545 at y 160.
        const auto rule = dc.Lines().front();
        QCOMPARE(rule.page, 0);
        QCOMPARE(std::tuple(rule.x1, rule.y1, rule.x2, rule.y2),
                 std::tuple(turned.X(20), turned.Y(160), turned.X(545), turned.Y(160)));
        // One logical unit is scaled and cut down like a coordinate: 4960 / 800 is 6.2, so the pen
        // is 6 device units wide.
        QCOMPARE(rule.penWidth, PageScale::Truncate(1, turned.sy));
    }

    void aJobTheDeviceRefusesIsNotReportedAsPrinted()
    {
        RecordingDevice dc(4960, 7016);
        // Must come before the jobs are drawn, since the refusal is what DrawJob meets when it
        // starts the document.
        dc.RefuseJobs(Failure{QStringLiteral("не удалось начать печать"), QStringLiteral("нет бумаги")});
        // The device's own failure comes back unchanged, and nothing is drawn.
        for (const Result<> &job : {DrawJob(dc, PrintJobKind::Portrait, FullRecord(), Noon),
                                    DrawJob(dc, PrintJobKind::Landscape, FullRecord(), Noon)}) {
            // Both jobs have run by the time the first one is checked, because the list in the
            // loop's head is built first.
            QVERIFY(!job);
            QCOMPARE(job.Error().cause, QStringLiteral("не удалось начать печать"));
            QCOMPARE(job.Error().detail, QStringLiteral("нет бумаги"));
        }
        // Both jobs drew on the same device, so this one count covers the two of them.
        QCOMPARE(dc.PageCount(), 0);
    }

    void bothChoicesAreAskedAndEachDecidesItsOwnJob()
    {
        QTemporaryDir dir;
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        const QString landscape = dir.filePath(QStringLiteral("landscape.pdf"));

        ScriptedChooser cancelFirst;
        // The answers are used in the order of the questions; an empty one stands for a cancelled
        // dialog. Cancelling the first must not keep the second from being asked.
        cancelFirst.answers = {std::nullopt, landscape};
        PrintOutcome outcome = PrintAllForms(FullRecord(), cancelFirst, Noon);
        QCOMPARE(cancelFirst.asked, (std::vector<PrintJobKind>{PrintJobKind::Portrait, PrintJobKind::Landscape}));
        // A cancelled job is a value, not a failure, so Value() may be taken from it.
        QCOMPARE(outcome.portrait.Value(), JobEnd::Cancelled);
        QCOMPARE(outcome.landscape.Value(), JobEnd::Printed);
        QVERIFY(!QFile::exists(portrait));
        const QList<QSizeF> turned = PdfPageSizes(landscape);
        // Without this an unreadable or empty PDF would pass the loop below, which would have no
        // page to look at.
        QVERIFY(!turned.isEmpty());
        for (const QSizeF &page : turned)
            QVERIFY2(page.width() > page.height(), "the second job is landscape");

        ScriptedChooser both;
        // A new chooser, so that the record of questions starts empty again and the count of 2
        // below belongs to this run alone.
        both.answers = {portrait, std::nullopt};
        outcome = PrintAllForms(FullRecord(), both, Noon);
        QCOMPARE(both.asked.size(), size_t(2));
        QCOMPARE(outcome.portrait.Value(), JobEnd::Printed);
        QCOMPARE(outcome.landscape.Value(), JobEnd::Cancelled);
        const QList<QSizeF> upright = PdfPageSizes(portrait);
        QCOMPARE(upright.size(), 3);
        // A file chosen in the dialog is kept as the export is: titled with the applicant.
        QVERIFY(QString::fromUtf8(RunPoppler(QStringLiteral("pdfinfo"), {portrait}))
                    .contains(QStringLiteral("Title:           Загран-паспорт — Иванова Анна Сергеевна\n")));
        for (const QSizeF &page : upright)
            QVERIFY(page.height() > page.width());
    }

    void aPrinterThatCannotBeOpenedIsReported()
    {
        ScriptedChooser chooser;
        // The second dialog is cancelled so that the failure comes from the upright job alone.
        chooser.answers = {QStringLiteral("/nonexistent-folder/x.pdf"), std::nullopt};
        const PrintOutcome outcome = PrintAllForms(FullRecord(), chooser, Noon);
        QVERIFY(!outcome.portrait.Ok());
        // The file is written as the export writes one, and fails as it fails.
        QCOMPARE(outcome.portrait.Error().Text(), QStringLiteral("папка «/nonexistent-folder» не существует"));
        // The outcome names the chosen printer or file even when its job failed, so that a message
        // can tell which one it was.
        QCOMPARE(outcome.portraitPrinter, QStringLiteral("/nonexistent-folder/x.pdf"));
    }

    void jobOptions_data()
    {
        // The enums travel through the table as int and are cast back in jobOptions().
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<int>("duplex");         // QPrinter::DuplexMode
        QTest::addColumn<int>("orientation");    // QPageLayout::Orientation
        QTest::addColumn<QStringList>("driver"); // name, value, name, value...
        QTest::addColumn<QStringList>("expected");

        const int P = QPageLayout::Portrait, L = QPageLayout::Landscape;
        const QString media = QStringLiteral("media=A4");
        const QString landscape = QStringLiteral("landscape=");
        const QString oneSided = QStringLiteral("sides=one-sided");
        const QString longEdge = QStringLiteral("sides=two-sided-long-edge");
        const QString shortEdge = QStringLiteral("sides=two-sided-short-edge");
        // Collation is asked for, yet neither option appears: with a single copy there is nothing
        // to collate.
        QTest::newRow("one copy names no copies")
            << 1 << true << int(QPrinter::DuplexNone) << P << QStringList{} << QStringList{media, oneSided};
        QTest::newRow("copies collated") << 3 << true << int(QPrinter::DuplexNone) << P << QStringList{}
                                         << QStringList{media, QStringLiteral("copies=3"),
                                                        QStringLiteral("Collate=True"), oneSided};
        // Uncollated is told by leaving Collate out; no "Collate=False" is expected.
        QTest::newRow("copies uncollated") << 2 << false << int(QPrinter::DuplexNone) << P << QStringList{}
                                           << QStringList{media, QStringLiteral("copies=2"), oneSided};
        // The landscape option has an empty value and stands after the sides option.
        QTest::newRow("one-sided landscape")
            << 1 << false << int(QPrinter::DuplexNone) << L << QStringList{} << QStringList{media, oneSided, landscape};
        // The printer's own choice binds a page on its long side as it is read:
        // the long edge of the paper upright, the short edge turned.
        QTest::newRow("auto duplex portrait")
            << 1 << false << int(QPrinter::DuplexAuto) << P << QStringList{} << QStringList{media, longEdge};
        QTest::newRow("auto duplex landscape") << 1 << false << int(QPrinter::DuplexAuto) << L << QStringList{}
                                               << QStringList{media, shortEdge, landscape};
        // An edge the clerk named is kept, whatever the orientation.
        QTest::newRow("long edge portrait")
            << 1 << false << int(QPrinter::DuplexLongSide) << P << QStringList{} << QStringList{media, longEdge};
        QTest::newRow("long edge landscape") << 1 << false << int(QPrinter::DuplexLongSide) << L << QStringList{}
                                             << QStringList{media, longEdge, landscape};
        QTest::newRow("short edge portrait")
            << 1 << false << int(QPrinter::DuplexShortSide) << P << QStringList{} << QStringList{media, shortEdge};
        QTest::newRow("short edge landscape") << 1 << false << int(QPrinter::DuplexShortSide) << L << QStringList{}
                                              << QStringList{media, shortEdge, landscape};
        // The driver's flat list is taken two by two, "InputSlot", "Tray2" becoming
        // "InputSlot=Tray2", and the pairs come after the program's own options.
        QTest::newRow("driver options follow in their order")
            << 2 << true << int(QPrinter::DuplexLongSide) << P
            << QStringList{QStringLiteral("InputSlot"), QStringLiteral("Tray2"), QStringLiteral("MediaType"),
                           QStringLiteral("Plain")}
            << QStringList{media,    QStringLiteral("copies=2"),        QStringLiteral("Collate=True"),
                           longEdge, QStringLiteral("InputSlot=Tray2"), QStringLiteral("MediaType=Plain")};
    }

    void jobOptions()
    {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(int, duplex);
        QFETCH(int, orientation);
        QFETCH(QStringList, driver);
        QFETCH(QStringList, expected);

        // Filled by position, so this list must follow the order in which JobSettings declares its
        // members.
        const Spooler::JobSettings settings{QStringLiteral("A4"),
                                            copies,
                                            collate,
                                            QPrinter::DuplexMode(duplex),
                                            QPageLayout::Orientation(orientation),
                                            driver};
        QCOMPARE(Options(Spooler::JobOptions(settings)), expected);
    }
};

// Sets up the application object before the tests run, which drawing text with Qt's fonts needs.
// The moc file comes after the class because the class is declared in this source and not in a
// header.
QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
