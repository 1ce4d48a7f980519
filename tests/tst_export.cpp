// Every sheet of a full record, exported to PDF and read back with poppler's
// pdftotext: each heading on its page and where the layout puts it.
#include "draw/PageSetUp.h"
#include "draw/PainterDevice.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfExport.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The word's position in logical units of its sheet, which spans the whole
// A4 page (800 x 1131 upright, 1131 x 800 turned).
QList<QPointF> Find(const PdfPage &page, const QString &text)
{
    const bool landscape = page.width > page.height;
    const double perX = (landscape ? 1131 : 800) / page.width;
    const double perY = (landscape ? 800 : 1131) / page.height;
    QList<QPointF> found;
    for (const PdfWord &w : page.words)
        if (w.text == text)
            found.append({w.x * perX, w.y * perY});
    return found;
}

// Text cells are placed by their top-left corner, so the word's box starts there.
bool Near(const QPointF &found, QPointF expected)
{
    return qAbs(found.x() - expected.x()) < 2 && qAbs(found.y() - expected.y()) < 3;
}

// Every page's size and every word with its box, as poppler reads them: two
// PDFs laid out alike give equal lists.
QStringList WordBoxes(const QString &pdf)
{
    QStringList all;
    for (const PdfPage &page : ReadPdf(pdf)) {
        all << QStringLiteral("page %1 x %2").arg(page.width).arg(page.height);
        for (const PdfWord &w : page.words)
            all << QStringLiteral("%1 %2 %3 %4 %5").arg(w.text).arg(w.x).arg(w.y).arg(w.right).arg(w.bottom);
    }
    return all;
}

QString WordAfter(const PdfPage &page, const QString &text)
{
    for (qsizetype i = 0; i + 1 < page.words.size(); ++i)
        if (page.words[i].text == text)
            return page.words[i + 1].text;
    return {};
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySheetOnItsPage()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        // FullRecord has two former surnames: three request sheets.
        const Result<> exported = ExportPdf(FullRecord(3, 3), pdf, [] { return SheetTime(1709629200); });
        QVERIFY2(exported, exported ? "" : qPrintable(exported.Error().Text()));
        const QList<PdfPage> pages = ReadPdf(pdf);
        QCOMPARE(pages.size(), 6);
        // A4 without margins, turned for the request sheets.
        for (int i = 0; i < 6; ++i) {
            const QSizeF a4 = i < 3 ? QSizeF(595.3, 841.9) : QSizeF(841.9, 595.3);
            QVERIFY2(qAbs(pages[i].width - a4.width()) < 1 && qAbs(pages[i].height - a4.height()) < 1,
                     qPrintable(QStringLiteral("page %1: %2 x %3").arg(i).arg(pages[i].width).arg(pages[i].height)));
        }

        struct Heading {
            int page;
            QString word;
            QPointF at;
        };
        const QList<Heading> headings = {
            {0, QStringLiteral("СВЕДЕНИЯ"), {42, 52}}, {1, QStringLiteral("ЗАЯВЛЕНИЕ"), {220, 60}},
            {2, QStringLiteral("15."), {40, 50}},      {3, QStringLiteral("ИЦ"), {230, 40}},
            {4, QStringLiteral("ИЦ"), {230, 40}},      {5, QStringLiteral("ИЦ"), {230, 40}},
        };
        for (const Heading &h : headings) {
            const QList<QPointF> found = Find(pages[h.page], h.word);
            QVERIFY2(!found.isEmpty(), qPrintable(h.word));
            QVERIFY2(
                Near(found.front(), h.at),
                qPrintable(QStringLiteral("%1 at %2, %3").arg(h.word).arg(found.front().x()).arg(found.front().y())));
            if (h.page >= 3) {
                // The request's second copy, 565 to the right.
                QCOMPARE(found.size(), 2);
                QVERIFY(Near(found[1], h.at + QPointF(565, 0)));
            }
            for (int other = 0; other < 3; ++other)
                QVERIFY2(other == h.page || Find(pages[other], h.word).isEmpty(), qPrintable(h.word));
        }
        // The record's own text and the sheet's date are on the departure sheet.
        QVERIFY(!Find(pages[0], QStringLiteral("Иванова")).isEmpty());
        const QList<QPointF> year = Find(pages[0], QStringLiteral("2024"));
        QCOMPARE(year.size(), 1);
        QVERIFY(Near(year.front(), {462, 172}));
        QVERIFY(!Find(pages[2], QStringLiteral("2024")).isEmpty());
        QVERIFY(!Find(pages[2], QStringLiteral("5.3.2024")).isEmpty());

        // Each request sheet under its own surname; a former surname by its first word.
        QCOMPARE(WordAfter(pages[3], QStringLiteral("Фамилия:")), QStringLiteral("Иванова"));
        QCOMPARE(WordAfter(pages[4], QStringLiteral("Фамилия:")), QStringLiteral("Петрова"));
        QCOMPARE(WordAfter(pages[5], QStringLiteral("Фамилия:")), QStringLiteral("Сидорова"));
        QVERIFY(Find(pages[5], QStringLiteral("Мария")).isEmpty());
    }

    // The export writes its PDF itself; a printer is drawn on by QPainter.
    // Both must put every word in the same place, to the last digit
    // pdftotext gives, a list that runs off the sheet included.
    void theExportLaysOutAsThePrinterDoes_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("full record") << 3;
        QTest::newRow("lists past the sheet's edge") << 60;
    }

    void theExportLaysOutAsThePrinterDoes()
    {
        QFETCH(int, entries);
        QTemporaryDir dir;
        const ApplicantRecord record = FullRecord(entries, entries);
        const Clock clock = [] { return SheetTime(1709629200); };
        const QString exported = dir.filePath(QStringLiteral("exported.pdf"));
        const Result<> written = ExportPdf(record, exported, clock);
        QVERIFY2(written, written ? "" : qPrintable(written.Error().Text()));

        // Each job on its own, as the printer takes them.
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        const QString landscape = dir.filePath(QStringLiteral("landscape.pdf"));
        for (const PrintJobKind job : {PrintJobKind::Portrait, PrintJobKind::Landscape}) {
            QPdfWriter writer(job == PrintJobKind::Portrait ? portrait : landscape);
            SetUpPage(writer, job, Paper::A4WithoutMargins);
            PainterDevice device(&writer);
            QVERIFY(DrawJob(device, job, record, clock));
        }
        const QStringList fromExport = WordBoxes(exported), fromPrinter = WordBoxes(portrait) + WordBoxes(landscape);
        QVERIFY(fromPrinter.size() > 500);
        QCOMPARE(fromExport, fromPrinter);
    }

    // A print job is written by the same writer on the printer's page set-up:
    // margins, another resolution, and a landscape job drawn inside a turned
    // printable area. QPainter on a PDF writer of that set-up must agree word
    // for word.
    void aPrintJobLaysOutAsThePrinterDoes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QRect>("printable");
        QTest::newRow("portrait with margins at 600 dpi")
            << int(PrintJobKind::Portrait) << 600 << QMarginsF(12, 18, 15, 9) << QRect();
        QTest::newRow("landscape inside a turned area at 300 dpi")
            << int(PrintJobKind::Landscape) << 300 << QMarginsF() << QRect(75, 150, 3358, 2180);
    }

    void aPrintJobLaysOutAsThePrinterDoes()
    {
        QFETCH(int, kind);
        QFETCH(int, resolution);
        QFETCH(QMarginsF, margins);
        QFETCH(QRect, printable);
        const auto job = PrintJobKind(kind);
        const QPageLayout layout(QPageSize(QPageSize::A4),
                                 job == PrintJobKind::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                                 margins, QPageLayout::Point);
        QTemporaryDir dir;
        const ApplicantRecord record = FullRecord(3, 3);
        const Clock clock = [] { return SheetTime(1709629200); };
        const QString ours = dir.filePath(QStringLiteral("job.pdf"));
        const Result<> written = WritePrintJob(record, job, layout, resolution, printable, ours, clock);
        QVERIFY2(written, qPrintable(written.Error().Text()));
        const QString painted = dir.filePath(QStringLiteral("painted.pdf"));
        {
            QPdfWriter writer(painted);
            writer.setResolution(resolution);
            QVERIFY(writer.setPageLayout(layout));
            PainterDevice device(&writer);
            device.SetPrintableArea(printable);
            QVERIFY(DrawJob(device, job, record, clock));
        }
        const QStringList fromPrinter = WordBoxes(painted);
        QVERIFY(fromPrinter.size() > 200);
        QCOMPARE(WordBoxes(ours), fromPrinter);
    }

    // A printer whose printable area has fractional points: both jobs start
    // at its exact corner, the portrait job at the paint rectangle's, the
    // landscape job at the turned area's, neither rounded to a device pixel.
    void bothJobsStartAtTheExactCornerOfAFractionalArea()
    {
        // ImageableArea 12.5 17.3 583.1 829.7 on A4 (595 x 842 pt), at 300 dpi.
        const QMarginsF upright(12.5, 842 - 829.7, 595 - 583.1, 17.3);
        const QPageLayout printer(QPageSize(QSizeF(595, 842), QPageSize::Point), QPageLayout::Portrait, upright,
                                  QPageLayout::Point, upright);
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("unused.pdf")));
        writer.setResolution(300);
        QVERIFY(writer.setPageLayout(printer));
        QVERIFY(SetUpPage(writer, PrintJobKind::Portrait, Paper::Chosen).isEmpty());
        const QPointF portrait = writer.pageLayout().paintRect(QPageLayout::Point).topLeft();
        QVERIFY2(qFuzzyCompare(portrait.x(), 12.5) && qFuzzyCompare(portrait.y(), 842 - 829.7),
                 qPrintable(QStringLiteral("%1, %2").arg(portrait.x()).arg(portrait.y())));
        // Turned, the larger margin of each pair: 17.3 across, 12.5 down.
        const QRectF landscape = SetUpPage(writer, PrintJobKind::Landscape, Paper::Chosen);
        const QPointF corner = landscape.topLeft() * (72.0 / 300);
        QVERIFY2(qAbs(corner.x() - 17.3) < 1e-9 && qAbs(corner.y() - 12.5) < 1e-9,
                 qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
        // Whole pixels across the area, as the printer counts them.
        QCOMPARE(landscape.size(), QSizeF(landscape.size().toSize()));
    }

    void theTitleNamesTheApplicant_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("givenName");
        QTest::addColumn<QString>("patronymic");
        QTest::addColumn<QString>("title");
        QTest::newRow("full name") << u"Иванова"_s << u"Анна"_s << u"Сергеевна"_s
                                   << u"Загран-паспорт — Иванова Анна Сергеевна"_s;
        QTest::newRow("no name") << QString() << QString() << QString() << u"Загран-паспорт"_s;
        QTest::newRow("surname alone") << u"Иванова"_s << QString() << u" "_s << u"Загран-паспорт — Иванова"_s;
        // One line without control characters, for the information and XMP alike.
        QTest::newRow("controls and breaks") << u"Ива\x01нова\n"_s << u"\tАнна"_s << u"Сер\u00adгеевна"_s
                                             << u"Загран-паспорт — Ива нова Анна Сергеевна"_s;
        // A letter beyond the first plane is kept whole; a half of one alone is no letter.
        QTest::newRow("beyond the first plane") << u"Łukasz 名前 \U0001F600"_s << u"Анна\xD800"_s << QString()
                                                << u"Загран-паспорт — Łukasz 名前 \U0001F600 Анна"_s;
        // A name past what a string of the file holds, twice over (UTF-16, and
        // XMP at up to six bytes a unit), is cut where a letter ends.
        const qsizetype prefix = u"Загран-паспорт — "_s.size();
        const qsizetype kept = kMostTitleUnits - 1 - prefix;
        QTest::newRow("a name of 65,530 letters")
            << QString(65530, u'Щ') << QString() << QString() << u"Загран-паспорт — "_s + QString(kept, u'Щ') + u'…';
        // The cut falls inside a pair of halves, and then before the letter.
        QTest::newRow("cut before a letter beyond the first plane")
            << u"Щ"_s + u"\U0001F600"_s.repeated(1000) << QString() << QString()
            << u"Загран-паспорт — Щ"_s + u"\U0001F600"_s.repeated((kept - 1) / 2) + u'…';
        // A letter and its mark stay together.
        QTest::newRow("cut before a letter with its mark") << QString(kept - 1, u'Щ')
                + u"и\u0301а"_s << QString() << QString() << u"Загран-паспорт — "_s + QString(kept - 1, u'Щ') + u'…';
    }

    void theTitleNamesTheApplicant()
    {
        QFETCH(QString, surname);
        QFETCH(QString, givenName);
        QFETCH(QString, patronymic);
        QFETCH(QString, title);
        ApplicantRecord record;
        record.surname = surname;
        record.givenName = givenName;
        record.patronymic = patronymic;
        QCOMPARE(DocumentTitle(record), title);
    }

    // A reader of PDF 1.4, and so PDF/A-1, takes no array of more than 8,191
    // elements. A surname of 10,000 characters the face lacks makes a code of
    // its own for each: the widths go in runs, every code with its width.
    void theWidthsGoInRunsAReaderTakes()
    {
        ApplicantRecord record = FullRecord();
        record.surname.clear();
        for (char16_t c = 0x4E00; c < 0x4E00 + 10000; ++c)
            record.surname += QChar(c);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("forms.pdf"));
        QVERIFY(ExportPdf(record, path, [] { return SheetTime(1709629200); }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        static const QRegularExpression run(QStringLiteral(R"((\d+) \[([^\]]*)\] ?)"));
        qsizetype most = 0;
        for (qsizetype at = pdf.indexOf("/W ["); at >= 0; at = pdf.indexOf("/W [", at + 1)) {
            const qsizetype end = pdf.indexOf("]\n", at);
            const QString widths = QString::fromLatin1(pdf.mid(at + 4, end - at - 4));
            qsizetype codes = 0, read = 0;
            for (const QRegularExpressionMatch &m : run.globalMatch(widths)) {
                QCOMPARE(m.capturedStart(), read);
                QCOMPARE(m.captured(1).toLongLong(), codes);
                const qsizetype count = m.captured(2).split(u' ', Qt::SkipEmptyParts).size();
                QVERIFY2(count <= 8191, qPrintable(QString::number(count)));
                codes += count;
                read = m.capturedEnd();
            }
            QCOMPARE(read, widths.size());
            most = std::max(most, codes);
        }
        QVERIFY2(most > 10000, qPrintable(QString::number(most)));
    }

    // Copied out, a control character or a non-character in a name is a
    // space, as in the title: not a line break in the middle of the surname,
    // nor a character no text holds.
    void controlsAndNonCharactersCopyOutAsSpaces()
    {
        ApplicantRecord record = FullRecord();
        record.surname = u"Ива\x01но\uFFFEв\x0Bа\U0001FFFFя\x85ю"_s;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("forms.pdf"));
        QVERIFY(ExportPdf(record, path, [] { return SheetTime(1709629200); }));
        const QList<PdfPage> pages = ReadPdf(path);
        QVERIFY(!pages.isEmpty());
        QStringList words;
        for (QString word = u"Фамилия:"_s; words.size() < 7 && !word.isEmpty(); word = WordAfter(pages[0], word))
            words << word;
        QCOMPARE(words, (QStringList{u"Фамилия:"_s, u"Ива"_s, u"но"_s, u"в"_s, u"а"_s, u"я"_s, u"ю"_s}));
    }

    // The request's letter-spaced heading is read, and copied from the
    // structure, as its word: each time it is drawn, its paragraph says so.
    void theSpacedHeadingReadsAsItsWord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("forms.pdf"));
        QVERIFY(ExportPdf(FullRecord(), path, [] { return SheetTime(1709629200); }));
        const QString word = u"ТРЕБОВАНИЕ"_s;
        qsizetype drawn = 0;
        for (const PdfPage &page : ReadPdf(path))
            for (qsizetype i = 0; i + word.size() <= page.words.size(); ++i) {
                QString letters;
                for (qsizetype k = i; k < i + word.size(); ++k)
                    letters += page.words[k].text;
                drawn += letters == word ? 1 : 0;
            }
        QByteArray actualText("/ActualText <FEFF");
        for (QChar c : word)
            actualText += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        actualText += '>';
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(drawn > 0);
        QCOMPARE(file.readAll().count(actualText), drawn);
    }

    // Viewers find the objects through the table at the end of the file;
    // poppler rebuilds a broken table silently, so it is checked here.
    void theCrossReferenceTableFindsEveryObject()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("forms.pdf"));
        QVERIFY(ExportPdf(FullRecord(), path, [] { return SheetTime(1709629200); }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF-1.4\n"));
        QVERIFY(pdf.endsWith("%%EOF\n"));
        const qsizetype start = pdf.lastIndexOf("startxref\n");
        QVERIFY(start > 0);
        const qsizetype table = pdf.mid(start + 10).split('\n').value(0).toLongLong();
        const QList<QByteArray> lines = pdf.mid(table).split('\n');
        QCOMPARE(lines.value(0), QByteArray("xref"));
        const int count = lines.value(1).split(' ').value(1).toInt();
        QVERIFY(count > 20);
        for (int object = 1; object < count; ++object) {
            const QByteArray entry = lines.value(2 + object);
            QCOMPARE(entry.size(), 19); // with the line end, the 20 bytes an entry must take
            const qsizetype at = entry.left(10).toLongLong();
            QVERIFY2(pdf.mid(at).startsWith(QByteArray::number(object) + " 0 obj\n"),
                     qPrintable(QStringLiteral("object %1 at %2").arg(object).arg(at)));
        }
    }

    void aListPastTheSheetsEdgeAddsNothingToThePdf()
    {
        // 100 rows already run past the end of every page they are listed on.
        // What lies beyond the page is left out of the file, so a thousand
        // more of the same last entries (some sheets show the last work place)
        // write the same pages and no more than a few bytes more.
        QTemporaryDir dir;
        const auto exportOf = [&dir](const ApplicantRecord &record) {
            const QString pdf = dir.filePath(QStringLiteral("forms-%1.pdf").arg(record.children.size()));
            const Result<> exported = ExportPdf(record, pdf, [] { return SheetTime(1709629200); });
            return exported ? pdf : QString();
        };
        const ApplicantRecord some = FullRecord(100, 100);
        ApplicantRecord many = some;
        for (int i = 0; i < 1000; ++i) {
            many.children.push_back(some.children.back());
            many.workPlaces.push_back(some.workPlaces.back());
        }
        const QString somePdf = exportOf(some), manyPdf = exportOf(many);
        QVERIFY(!somePdf.isEmpty() && !manyPdf.isEmpty());
        const auto wordsOf = [](const QString &pdf) {
            QStringList words;
            for (const PdfPage &page : ReadPdf(pdf))
                for (const PdfWord &w : page.words)
                    words << QStringLiteral("%1 %2 %3").arg(w.text).arg(w.x, 0, 'f', 1).arg(w.y, 0, 'f', 1);
            return words;
        };
        QCOMPARE(wordsOf(manyPdf), wordsOf(somePdf));
        const qint64 grown = QFileInfo(manyPdf).size() - QFileInfo(somePdf).size();
        QVERIFY2(grown < 1024, qPrintable(QStringLiteral("%1 bytes more").arg(grown)));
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
        std::optional<Result<>> exported;
        {
            const FileSizeLimit small(limit);
            QVERIFY(small.Active());
            exported = ExportPdf(FullRecord(), pdf, [] { return SheetTime(1709629200); });
        }
        QVERIFY(!*exported);
        QCOMPARE(exported->Error().cause,
                 QStringLiteral("файл превысил наибольший размер, который система позволяет записать"));
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("forms.pdf")});
    }

    void aFailedExportLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("missing/forms.pdf"));
        const Result<> exported = ExportPdf(FullRecord(), pdf, [] { return SheetTime(1709629200); });
        QVERIFY(!exported);
        QVERIFY2(exported.Error().cause.startsWith(QStringLiteral("папка «")), qPrintable(exported.Error().Text()));
        QVERIFY(!QFile::exists(pdf));
    }

    // A device or a named pipe is written as it is and never replaced by a
    // file; what fails to be written there is a failure, not a short PDF.
    void devicesAndPipesAreWrittenDirectly()
    {
        QTemporaryDir dir;
        const auto [null, full] = MakeTestDevices(dir.path());
        QVERIFY2(!null.isEmpty(), "the test's device nodes could not be made");
        const Clock clock = [] { return SheetTime(1709629200); };

        const Result<> toNull = ExportPdf(FullRecord(), null, clock);
        QVERIFY2(toNull.Ok(), qPrintable(toNull.Error().Text()));
        QVERIFY(IsCharDevice(null));

        const Result<> toFull = ExportPdf(FullRecord(), full, clock);
        QVERIFY(!toFull);
        QCOMPARE(toFull.Error().Text(), QStringLiteral("на диске нет места"));
        QVERIFY(IsCharDevice(full));

        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        Result<> toFifo;
        const std::optional<QByteArray> fromFifo
            = ThroughFifo(fifo, [&] { toFifo = ExportPdf(FullRecord(), fifo, clock); });
        QVERIFY(fromFifo);
        QVERIFY2(toFifo.Ok(), qPrintable(toFifo.Error().Text()));
        const QByteArray &received = *fromFifo;
        QVERIFY(received.startsWith("%PDF-"));
        QVERIFY(received.trimmed().endsWith("%%EOF"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), ::geteuid() == 0 ? 3 : 1);
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
