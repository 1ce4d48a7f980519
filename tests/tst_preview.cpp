// The preview over the window: its pages, its findings, its PDF, and the
// question Печать asks when something will not fit on paper.
#include "app/Commands.h"
#include "app/MainDialog.h"
#include "app/PreviewWindow.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "record/RecordFile.h"
#include "tests/FitFixtures.h"
#include "tests/ScriptedDialogs.h"
#include "tests/TestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ApplicantRecord)
Q_DECLARE_METATYPE(LossAnswer)

namespace {

SheetTime Noon()
{
    return QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
}

// The window over `record`, loaded from a file as the clerk would.
struct Window {
    QTemporaryDir dir;
    ApplicantRecord record;
    ScriptedDialogs dialogs;
    MainDialog window{record, dialogs};

    explicit Window(const ApplicantRecord &loaded)
    {
        const QString path = dir.filePath(QStringLiteral("a.vkt"));
        if (!WriteRecordFile(path, loaded).Ok())
            qFatal("could not write the record");
        window.LoadChosenFile(path);
        window.show();
    }
    void Click(MainId id) { QTest::mouseClick(FindControl<QPushButton>(&window, id), Qt::LeftButton); }
};

void ClickButton(QWidget *window, const QString &name)
{
    auto *button = window->findChild<QPushButton *>(name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// pdftotext -bbox without the creation date.
QByteArray Boxes(const QString &pdf)
{
    QByteArray text = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray &l) { return l.contains("CreationDate"); });
    return lines.join('\n');
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsEveryPageOfBothJobs_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::addColumn<int>("pages");
        ApplicantRecord none = FullRecord();
        none.formerSurname1.clear();
        none.formerSurname2.clear();
        ApplicantRecord one = FullRecord();
        one.formerSurname2.clear();
        QTest::newRow("no former surname") << none << 4;
        QTest::newRow("one former surname") << one << 5;
        QTest::newRow("two former surnames") << FullRecord() << 6;
    }

    void showsEveryPageOfBothJobs()
    {
        QFETCH(ApplicantRecord, record);
        QFETCH(int, pages);
        Window w(record);
        w.Click(MainId::Preview);
        PreviewWindow *preview = w.window.Preview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->PageCount(), pages);
        preview->SetZoom(PreviewWindow::Zoom::Actual);
        for (int page = 0; page < pages; ++page) {
            const QSize size = preview->PagePixels(page);
            // The three portrait sheets, then the request sheets in landscape.
            QCOMPARE(size.width() < size.height(), page < 3);
            QCOMPARE(preview->CurrentPage(), page);
            QTRY_VERIFY(!preview->PageImage().isNull());
            // Something is drawn: the image is not blank white.
            const QImage image = preview->PageImage();
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; y += 2)
                for (int x = 0; x < image.width() && !ink; ++x)
                    ink = qGray(image.pixel(x, y)) < 160;
            QVERIFY(ink);
            ClickButton(preview, QStringLiteral("next"));
        }
        QCOMPARE(preview->CurrentPage(), pages - 1);
        QTRY_VERIFY(preview->Checked());
        QVERIFY(preview->Losses().empty());
    }

    void findingsAreListedAndShownOnThePage()
    {
        LossCase loss = LossCases().at(0); // a child below sheet 1
        loss.record.birthDate = QStringLiteral("31.02.1975");
        ScriptedDialogs dialogs;
        PreviewWindow preview(loss.record, dialogs, Noon, {});
        preview.show();
        QTRY_VERIFY(preview.Checked());
        QCOMPARE(preview.Losses().size(), size_t(1));
        QVERIFY(!preview.Notes().empty());
        QListWidget *list = preview.FindingsList();
        // A heading, the loss, a heading, the notes.
        QCOMPARE(list->count(), int(2 + preview.Losses().size() + preview.Notes().size()));
        QCOMPARE(list->item(1)->text(), preview.Losses()[0].Text());
        QVERIFY(list->item(3)->text().startsWith(QStringLiteral("замечание: дата рождения")));

        QVERIFY(preview.Highlight().isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(preview.CurrentPage(), 1);
        // Below the sheet: shown at its bottom edge.
        const QRectF place = preview.Highlight();
        QVERIFY(!place.isEmpty());
        QVERIFY(place.bottom() <= 1131 && place.bottom() > 1100);
        QTRY_VERIFY(!preview.PageImage().isNull());
    }

    void pdfButtonSavesTheExportedDocument()
    {
        QTemporaryDir dir;
        const ApplicantRecord record = FullRecord();
        const QString vkt = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteRecordFile(vkt, record).Ok());
        ScriptedDialogs dialogs;
        const QString saved = dir.filePath(QStringLiteral("preview.pdf"));
        dialogs.pdfPaths = {saved};
        PreviewWindow preview(record, dialogs, Noon, {});
        preview.show();
        ClickButton(&preview, QStringLiteral("pdf"));
        QCOMPARE(dialogs.proposedPdfNames, QStringList{QStringLiteral("Иванова Анна.pdf")});
        QCOMPARE(dialogs.errors, QStringList());

        CommandLine command;
        command.action = CommandLine::Action::ExportPdf;
        command.recordPath = vkt;
        command.pdfPath = dir.filePath(QStringLiteral("exported.pdf"));
        command.date = QDate(2024, 3, 5);
        QCOMPARE(RunExport(command), 0);
        const QByteArray exported = Boxes(command.pdfPath);
        QVERIFY(exported.contains("Иванова"));
        QCOMPARE(Boxes(saved), exported);
    }

    void printAsksOnlyWhenSomethingIsLost_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::addColumn<LossAnswer>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("printerQuestions");
        QTest::addColumn<bool>("preview");
        const ApplicantRecord lossy = LossCases().at(0).record;
        QTest::newRow("nothing lost") << FullRecord() << LossAnswer::Cancel << 0 << 2 << false;
        QTest::newRow("print anyway") << lossy << LossAnswer::PrintAnyway << 1 << 2 << false;
        QTest::newRow("preview") << lossy << LossAnswer::Preview << 1 << 0 << true;
        QTest::newRow("cancel") << lossy << LossAnswer::Cancel << 1 << 0 << false;
    }

    void printAsksOnlyWhenSomethingIsLost()
    {
        QFETCH(ApplicantRecord, record);
        QFETCH(LossAnswer, answer);
        QFETCH(int, questions);
        QFETCH(int, printerQuestions);
        QFETCH(bool, preview);
        Window w(record);
        // Every print dialog is cancelled: none has an answer queued.
        w.dialogs.lossAnswers = {answer};
        w.Click(MainId::Print);
        QCOMPARE(w.dialogs.lossQuestions.size(), questions);
        if (questions)
            QVERIFY(w.dialogs.lossQuestions[0].startsWith(LossCases().at(0).sheet));
        QCOMPARE(int(w.dialogs.printerQuestions.size()), printerQuestions);
        QCOMPARE(w.window.Preview() != nullptr, preview);
        if (preview) {
            // Печать from the preview goes straight to the printer dialogs.
            ClickButton(w.window.Preview(), QStringLiteral("print"));
            QCOMPARE(w.dialogs.lossQuestions.size(), 1);
            QCOMPARE(int(w.dialogs.printerQuestions.size()), 2);
            // And the window asks again next time.
            w.window.Preview()->close();
            w.Click(MainId::Print);
            QCOMPARE(w.dialogs.lossQuestions.size(), 2);
        }
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
