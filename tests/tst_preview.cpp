// The preview over the window: its pages, its findings, its PDF, and the
// question Печать asks when something will not fit on paper.
#include "cli/Commands.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "record/RecordFile.h"
#include "tests/FitFixtures.h"
#include "tests/FixedClock.h"
#include "tests/ScriptedDialogs.h"
#include "tests/TestSupport.h"
#include "window/MainDialog.h"
#include "window/PreviewWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ApplicantRecord)
Q_DECLARE_METATYPE(LossAnswer)

namespace {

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

QString AccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Child: the window over a record whose check and page drawings take a good
// part of a second; the preview opens, its first page at full size is being
// drawn and the record checked, and the program ends at once, as when the
// clerk quits then. The window goes first, then the application object.
int QuitWhileDrawing(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window w(FullRecord(20000, 20000));
    w.Click(MainId::Preview);
    PreviewWindow *preview = w.window.Preview();
    if (!preview)
        return 2;
    preview->SetZoom(PreviewWindow::Zoom::Actual);
    preview->ShowPage(1);
    return 0;
}

// The preview of a record that loses a child below sheet 1 (page 1), shown and checked.
struct LossyPreview {
    ScriptedDialogs dialogs;
    PreviewWindow preview{LossCases().at(0).record, dialogs, Noon, {}};
    QListView *list = preview.FindingsList();

    LossyPreview()
    {
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview))
            qWarning("the preview was not shown");
        QTRY_VERIFY(preview.Checked());
    }
    QModelIndex Row(int row) const { return list->model()->index(row, 0); }
};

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
        QListView *list = preview.FindingsList();
        const QAbstractItemModel *rows = list->model();
        const auto text = [rows](int row) { return rows->index(row, 0).data().toString(); };
        // A heading, the loss, a heading, the notes.
        QCOMPARE(rows->rowCount(), int(2 + preview.Losses().size() + preview.Notes().size()));
        QCOMPARE(text(1), preview.Losses()[0].Text());
        QVERIFY(text(3).startsWith(QStringLiteral("замечание: дата рождения")));
        QVERIFY(!(rows->flags(rows->index(0, 0)) & Qt::ItemIsSelectable));

        QVERIFY(preview.Highlight().isEmpty());
        QTRY_VERIFY(list->visualRect(rows->index(1, 0)).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(1, 0)).center());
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
        // The clerk is told where the file went.
        QCOMPARE(dialogs.notices.size(), 1);
        QVERIFY(dialogs.notices[0].contains(saved));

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

    // «Вся страница» fits the page to its area on the first showing, and the
    // window fits the screen's free area.
    void opensWithThePageFittedWithinTheScreen()
    {
        Window w(FullRecord());
        w.Click(MainId::Preview);
        PreviewWindow *preview = w.window.Preview();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        auto *area = preview->findChild<QScrollArea *>(QStringLiteral("pageArea"));
        QWidget *page = preview->findChild<QWidget *>(QStringLiteral("page"));
        QVERIFY(area && page);
        const QSize room = area->viewport()->size();
        // One side of the page fills the area but for the margin; the other is inside it.
        QVERIFY2(room.width() - page->width() <= 10 || room.height() - page->height() <= 10,
                 qPrintable(QStringLiteral("page %1x%2 in %3x%4")
                                .arg(page->width())
                                .arg(page->height())
                                .arg(room.width())
                                .arg(room.height())));
        QVERIFY(page->width() <= room.width() && page->height() <= room.height());
        const QRect screen = preview->screen()->availableGeometry();
        QVERIFY2(preview->width() <= screen.width() && preview->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(preview->width())
                                .arg(preview->height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

    // What a screen reader reads: every control named, in words alone; the
    // page label and the page area name the sheet as the findings do.
    void namesItsControlsAndSheetsForScreenReaders()
    {
        LossyPreview p;
        PreviewWindow &preview = p.preview;
        const auto named = [&preview](const QString &object) {
            QWidget *widget = preview.findChild<QWidget *>(object);
            return widget ? AccessibleName(widget) : QStringLiteral("(no %1)").arg(object);
        };
        QCOMPARE(named(QStringLiteral("previous")), QStringLiteral("Назад"));
        QCOMPARE(named(QStringLiteral("next")), QStringLiteral("Вперёд"));
        // On Linux Qt names a drop-down list by its current item, the widget's
        // own name is what every platform gets.
        QCOMPARE(preview.findChild<QComboBox *>(QStringLiteral("zoom"))->accessibleName(), QStringLiteral("Масштаб"));
        QVERIFY(!named(QStringLiteral("findings")).isEmpty());
        QCOMPARE(named(QStringLiteral("pageArea")), QStringLiteral("Страница: Сведения на отъезжающего"));
        auto *label = preview.findChild<QLabel *>(QStringLiteral("pageLabel"));
        const QString sheet = LossCases().at(0).sheet;
        preview.ShowPage(preview.Losses()[0].page);
        QVERIFY(preview.Losses()[0].Text().startsWith(sheet));
        const int pages = preview.PageCount();
        QCOMPARE(label->text(), sheet + QStringLiteral(" (страница 2 из %1)").arg(pages));
        QCOMPARE(named(QStringLiteral("pageArea")), QStringLiteral("Страница: ") + sheet);
        preview.ShowPage(pages - 1);
        const QString last
            = pages > 4 ? QStringLiteral("Требование, лист %1").arg(pages - 3) : QStringLiteral("Требование");
        QCOMPARE(label->text(), last + QStringLiteral(" (страница %1 из %1)").arg(pages));
    }

    // The buttons stay put from page to page, the page's name on one line;
    // a finding longer than the list is wrapped, not cut.
    void nothingMovesOrIsCutBetweenPages()
    {
        LossyPreview p;
        PreviewWindow &preview = p.preview;
        preview.resize(800, 600);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *next = preview.findChild<QPushButton *>(QStringLiteral("next"));
        auto *label = preview.findChild<QLabel *>(QStringLiteral("pageLabel"));
        const QRect nextAt = next->geometry();
        for (int page = 0; page < preview.PageCount(); ++page) {
            preview.ShowPage(page);
            QCoreApplication::processEvents();
            QCOMPARE(next->geometry(), nextAt);
            QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(), qPrintable(label->text()));
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        }
        QListView *list = preview.FindingsList();
        QTRY_VERIFY(preview.Checked());
        QModelIndex widest;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (!widest.isValid()
                || list->fontMetrics().horizontalAdvance(index.data().toString())
                    > list->fontMetrics().horizontalAdvance(widest.data().toString()))
                widest = index;
        }
        QVERIFY(list->fontMetrics().horizontalAdvance(widest.data().toString()) > list->viewport()->width());
        QTRY_VERIFY(list->visualRect(widest).height() >= 2 * list->fontMetrics().lineSpacing());
    }

    // A finding on the page already shown moves the box; the drawing stays.
    // Enter and Space on a finding go to its place as a click does.
    void findingsWorkOnTheShownPageAndFromTheKeyboard()
    {
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space), 0}) {
            LossyPreview p;
            const int lossPage = p.preview.Losses()[0].page;
            p.preview.ShowPage(lossPage);
            QTRY_VERIFY(!p.preview.PageImage().isNull());
            if (key) {
                p.list->setFocus();
                p.list->setCurrentIndex(p.Row(1));
                QTest::keyClick(p.list, Qt::Key(key));
            } else {
                QTRY_VERIFY(p.list->visualRect(p.Row(1)).isValid());
                QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, p.list->visualRect(p.Row(1)).center());
            }
            QVERIFY2(!p.preview.Highlight().isEmpty(), qPrintable(QString::number(key)));
            QVERIFY2(!p.preview.PageImage().isNull(), qPrintable(QString::number(key)));
            // From another page the key goes there too.
            p.preview.ShowPage(0);
            if (key) {
                QTest::keyClick(p.list, Qt::Key(key));
                QCOMPARE(p.preview.CurrentPage(), lossPage);
            }
        }
    }

    // PgUp/PgDn and Home/End turn pages from the page area; «Вперёд» turned
    // off on the last page hands the focus to «Назад», not to the zoom box.
    void pageKeysAndTheFocusOnTheLastPage()
    {
        ScriptedDialogs dialogs;
        PreviewWindow preview(FullRecord(), dialogs, Noon, {});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *area = preview.findChild<QScrollArea *>(QStringLiteral("pageArea"));
        QCOMPARE(preview.focusWidget(), area);
        const int last = preview.PageCount() - 1;
        const struct {
            Qt::Key key;
            int page;
        } steps[] = {{Qt::Key_PageDown, 1},    {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_End, last},
                     {Qt::Key_PageDown, last}, {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0}};
        for (const auto &step : steps) {
            QTest::keyClick(area, step.key);
            QCOMPARE(preview.CurrentPage(), step.page);
        }
        auto *next = preview.findChild<QPushButton *>(QStringLiteral("next"));
        auto *previous = preview.findChild<QPushButton *>(QStringLiteral("previous"));
        preview.ShowPage(last - 1);
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Space);
        QCOMPARE(preview.CurrentPage(), last);
        QVERIFY(!next->isEnabled());
        QCOMPARE(preview.focusWidget(), previous);
        // The next Space goes back a page rather than opening the zoom list.
        QTest::keyClick(previous, Qt::Key_Space);
        QCOMPARE(preview.CurrentPage(), last - 1);
        QVERIFY(!preview.findChild<QComboBox *>(QStringLiteral("zoom"))->view()->isVisible());
        // The buttons' keys reach the window: Home from «Назад».
        QTest::keyClick(previous, Qt::Key_Home);
        QCOMPARE(preview.CurrentPage(), 0);
    }

    // The check and the drawings still running when the program ends are
    // done before Qt's fonts and painting go with the application object,
    // not during the process's exit (where they crashed it now and then).
    void quittingWhileAPageIsDrawn()
    {
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TST_PREVIEW_QUIT_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(120000));
            const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(errors));
            QVERIFY2(child.exitCode() == 0, qPrintable(errors));
            QVERIFY2(!errors.contains(QStringLiteral("QThread")), qPrintable(errors));
        }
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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_PREVIEW_QUIT_CHILD"))
        return QuitWhileDrawing(argc, argv);
    // As QTEST_MAIN sets a widgets test up.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPreview test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preview.moc"
