#include "PageScale.h"
#include "PrintJobs.h"
#include "RecordFixtures.h"
#include "RecordingDevice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using Op = RecordingDevice::Op;

namespace {

SheetTime FixedTime()
{
    return 1709629200; // 2024-03-05 12:00 Moscow
}

// Scripted printer choices: a PDF file for each job, or nothing (cancel).
class ScriptedChooser : public PrinterChooser {
public:
    std::vector<std::optional<QString>> answers;
    std::vector<PrintJobKind> asked;

    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job) override
    {
        const size_t i = asked.size();
        asked.push_back(job);
        if (i >= answers.size() || !answers[i])
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*answers[i]);
        return printer;
    }
};

QString Run(const QString &program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        qFatal("%s is needed by this test (poppler-utils)", qPrintable(program));
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page sizes in points, as pdfinfo reports them.
QList<QSizeF> PageSizes(const QString &pdf)
{
    const QString info
        = Run(QStringLiteral("pdfinfo"),
              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf});
    QList<QSizeF> sizes;
    static const QRegularExpression re(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))"));
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return sizes;
}

std::vector<Op> Structure(const RecordingDevice &dc)
{
    std::vector<Op> ops;
    for (const auto &c : dc.Calls())
        if (c.op == Op::StartDoc || c.op == Op::StartPage || c.op == Op::EndPage || c.op == Op::EndDoc)
            ops.push_back(c.op);
    return ops;
}

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portraitJobHasThreePagesUnderTheJobName()
    {
        RecordingDevice dc(4960, 7016);
        QVERIFY(PrintApplicationSet(dc, FullRecord(), FixedTime));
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
        RecordingDevice dc(7016, 4960);
        QVERIFY(PrintRequestSet(dc, FullRecord(), FixedTime));
        const std::vector<Op> ops = Structure(dc);
        QCOMPARE(ops.front(), Op::StartDoc);
        QCOMPARE(ops[1], Op::StartPage);
        QCOMPARE(ops[ops.size() - 2], Op::EndPage);
        QCOMPARE(ops.back(), Op::EndDoc);
        QCOMPARE(dc.Calls().front().text, QStringLiteral("Загран-паспорт"));
    }

    void aJobTheDeviceRefusesIsNotReportedAsPrinted()
    {
        RecordingDevice dc(4960, 7016);
        dc.RefuseJobs(Failure{QStringLiteral("не удалось начать печать"), {}});
        QVERIFY(!PrintApplicationSet(dc, FullRecord(), FixedTime));
        QVERIFY(!PrintRequestSet(dc, FullRecord(), FixedTime));
        QCOMPARE(dc.PageCount(), 0);
    }

    void bothChoicesAreAskedAndEachDecidesItsOwnJob()
    {
        QTemporaryDir dir;
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        const QString landscape = dir.filePath(QStringLiteral("landscape.pdf"));

        ScriptedChooser cancelFirst;
        cancelFirst.answers = {std::nullopt, landscape};
        PrintOutcome outcome = PrintAllForms(FullRecord(), cancelFirst, FixedTime);
        QCOMPARE(cancelFirst.asked, (std::vector<PrintJobKind>{PrintJobKind::Portrait, PrintJobKind::Landscape}));
        QCOMPARE(outcome.portrait.Value(), JobEnd::Cancelled);
        QCOMPARE(outcome.landscape.Value(), JobEnd::Printed);
        QVERIFY(!QFile::exists(portrait));
        const QList<QSizeF> turned = PageSizes(landscape);
        QVERIFY(!turned.isEmpty());
        for (const QSizeF &page : turned)
            QVERIFY2(page.width() > page.height(), "the second job is landscape");

        ScriptedChooser both;
        both.answers = {portrait, std::nullopt};
        outcome = PrintAllForms(FullRecord(), both, FixedTime);
        QCOMPARE(both.asked.size(), size_t(2));
        QCOMPARE(outcome.portrait.Value(), JobEnd::Printed);
        QCOMPARE(outcome.landscape.Value(), JobEnd::Cancelled);
        const QList<QSizeF> upright = PageSizes(portrait);
        QCOMPARE(upright.size(), 3);
        for (const QSizeF &page : upright)
            QVERIFY(page.height() > page.width());
    }

    void aPrinterThatCannotBeOpenedIsReported()
    {
        ScriptedChooser chooser;
        chooser.answers = {QStringLiteral("/nonexistent-folder/x.pdf"), std::nullopt};
        const PrintOutcome outcome = PrintAllForms(FullRecord(), chooser, FixedTime);
        QVERIFY(!outcome.portrait.Ok());
        QCOMPARE(outcome.portrait.Error().cause, QStringLiteral("не удалось начать печать"));
        QCOMPARE(outcome.portraitPrinter, QStringLiteral("/nonexistent-folder/x.pdf"));
    }

    void exportedPdfShowsTheDepartureSheetFirst()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        const Result<> exported = ExportPdf(FullRecord(), pdf, FixedTime);
        QVERIFY2(exported, exported ? "" : qPrintable(exported.Error().Text()));

        const QList<QSizeF> pages = PageSizes(pdf);
        QCOMPARE(pages.size(), 6); // three portrait sheets, three request sheets (two former surnames)
        for (int i = 0; i < 3; ++i)
            QVERIFY(qAbs(pages[i].width() - 595.3) < 1 && qAbs(pages[i].height() - 841.9) < 1);
        QVERIFY(qAbs(pages[3].width() - 841.9) < 1 && qAbs(pages[3].height() - 595.3) < 1);

        // The heading's first word, where the layout puts it: x 42 and the cell
        // top at y 52 of 800 x 1131, on A4 without margins.
        const QString html = Run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                  QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        static const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">СВЕДЕНИЯ</word>)re"));
        const auto m = word.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html.left(2000)));
        const double pt = 595.2756 / 800;
        QVERIFY2(qAbs(m.captured(1).toDouble() - 42 * pt) < 1.5, qPrintable(m.captured(1)));
        QVERIFY2(qAbs(m.captured(2).toDouble() - 52 * pt) < 2, qPrintable(m.captured(2)));
        QVERIFY(html.contains(QStringLiteral(">Иванова</word>")));
        QVERIFY(html.contains(QStringLiteral(">2024</word>")));
    }

    void anExportCutShortKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        // Limits below, at and between the writer's buffer sizes: the last
        // piece of the file is written only by the final flush.
        for (int limit : {4096, 16384, 20000, 32768})
            QTest::newRow(qPrintable(QString::number(limit))) << limit;
    }

    void anExportCutShortKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // A file size limit stops the write part way, as a full disk would,
        // and does so for root as well.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = limit;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result<> exported = ExportPdf(FullRecord(), pdf, FixedTime);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);

        QVERIFY(!exported);
        QCOMPARE(exported.Error().cause, QStringLiteral("ошибка записи"));
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("forms.pdf")});
    }

    void aFailedExportLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("missing/forms.pdf"));
        const Result<> exported = ExportPdf(FullRecord(), pdf, FixedTime);
        QVERIFY(!exported);
        QCOMPARE(exported.Error().cause, QStringLiteral("не удалось открыть файл"));
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
