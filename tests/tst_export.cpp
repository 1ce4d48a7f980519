// Every sheet of a full record, exported to PDF and read back with poppler's
// pdftotext: each heading on its page and where the layout puts it.
#include "PrintJobs.h"
#include "RecordFixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Word {
    QString text;
    double x, y; // top-left, in points
};

struct Page {
    double width, height; // points
    QList<Word> words;
};

QList<Page> ReadPdf(const QString &pdf)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        qFatal("pdftotext is needed by this test (poppler-utils)");
    QProcess p;
    p.start(program, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext failed: %s", p.readAllStandardError().constData());

    QList<Page> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        auto number = [&a](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == u"page") {
            pages.append({number("width"), number("height"), {}});
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const double x = number("xMin"), y = number("yMin");
            pages.last().words.append({xml.readElementText(), x, y});
        }
    }
    if (xml.hasError())
        qFatal("pdftotext output: %s", qPrintable(xml.errorString()));
    return pages;
}

// The word's position in logical units of its sheet, which spans the whole
// A4 page (800 x 1131 upright, 1131 x 800 turned).
QList<QPointF> Find(const Page &page, const QString &text)
{
    const bool landscape = page.width > page.height;
    const double perX = (landscape ? 1131 : 800) / page.width;
    const double perY = (landscape ? 800 : 1131) / page.height;
    QList<QPointF> found;
    for (const Word &w : page.words)
        if (w.text == text)
            found.append({w.x * perX, w.y * perY});
    return found;
}

// Text cells are placed by their top-left corner, so the word's box starts there.
bool Near(const QPointF &found, QPointF expected)
{
    return qAbs(found.x() - expected.x()) < 2 && qAbs(found.y() - expected.y()) < 3;
}

QString WordAfter(const Page &page, const QString &text)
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
        const QList<Page> pages = ReadPdf(pdf);
        QCOMPARE(pages.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(pages[i].width > pages[i].height, i >= 3);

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
        QVERIFY(!Find(pages[2], QStringLiteral("2024")).isEmpty());
        QVERIFY(!Find(pages[2], QStringLiteral("5.3.2024")).isEmpty());

        // Each request sheet under its own surname; a former surname by its first word.
        QCOMPARE(WordAfter(pages[3], QStringLiteral("Фамилия:")), QStringLiteral("Иванова"));
        QCOMPARE(WordAfter(pages[4], QStringLiteral("Фамилия:")), QStringLiteral("Петрова"));
        QCOMPARE(WordAfter(pages[5], QStringLiteral("Фамилия:")), QStringLiteral("Сидорова"));
        QVERIFY(Find(pages[5], QStringLiteral("Мария")).isEmpty());
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
