// Печать from the window: the commit before it, the two jobs' dialogs and
// their titles, and how each failure is told.
#include "print/Spooler.h"
#include "tests/WindowFixture.h"
#include "window/UserDialogs.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <vector>

// Checks what a press of the print button does to the record, which printer questions it asks and
// which errors it tells. The slots that click script the dialogs' answers in the fixture first,
// because the click runs the whole print, then read back from the same fixture what was asked and
// told. The others call one piece directly: the builders of the title and the loss question, the
// check whether the print service answers, and the real print dialog. A slot whose name ends in
// _data fills the table of rows for the slot named without it.
class TestWindowPrint : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Two prints from one window. In the first the portrait job goes to a file and the landscape
    // one is cancelled; in the second the portrait is cancelled and the landscape fails, so one
    // error must come from the failure alone and none from a cancel.
    void printCommitsThenAsksForBothJobsAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Смирнова"));
        // One answer for each job, in the order they are asked; an empty one stands for a dialog
        // closed without a printer.
        f.dialogs.printerPdfs = {portrait, std::nullopt};
        f.Click(MainId::Print);
        QCOMPARE(f.record.surname, QStringLiteral("Смирнова"));
        // Both jobs are asked for even though the second gets no printer.
        QCOMPARE(f.dialogs.printerQuestions,
                 (std::vector<PrintJobKind>{PrintJobKind::Portrait, PrintJobKind::Landscape}));
        QVERIFY(QFile(portrait).size() > 0);
        QVERIFY(f.dialogs.errors.isEmpty());
        // Carrying the text into the record must leave the field showing what was typed.
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Смирнова"));

        // The folder «нет» is never created inside the temporary one, so no file can be written at
        // this path.
        const QString nowhere = dir.filePath(QStringLiteral("нет/x.pdf"));
        f.dialogs.printerPdfs = {std::nullopt, nowhere};
        f.Click(MainId::Print);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Печать: ")), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
    }

    void printDialogTitlesTellTheJobsApart_data()
    {
        QTest::addColumn<int>("job"); // PrintJobKind
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("title");
        // The job's kind decides both the number and the orientation in the title: portrait is 1
        // of 2, landscape 2 of 2, whatever the count of sheets.
        QTest::newRow("portrait") << int(PrintJobKind::Portrait) << 3
                                  << QStringLiteral("Печать 1 из 2: сведения и заявление (3 листа, книжная)");
        QTest::newRow("one request sheet")
            << int(PrintJobKind::Landscape) << 1 << QStringLiteral("Печать 2 из 2: требование (1 лист, альбомная)");
        QTest::newRow("two request sheets")
            << int(PrintJobKind::Landscape) << 2 << QStringLiteral("Печать 2 из 2: требование (2 листа, альбомная)");
        // Eleven ends in 1 yet takes «листов», not «лист»: a choice by the last digit alone would
        // pass the rows above and fail here.
        QTest::newRow("eleven") << int(PrintJobKind::Landscape) << 11
                                << QStringLiteral("Печать 2 из 2: требование (11 листов, альбомная)");
    }

    void printDialogTitlesTellTheJobsApart()
    {
        QFETCH(int, job);
        QFETCH(int, sheets);
        QFETCH(QString, title);
        QCOMPARE(PrintDialogTitle(PrintJobKind(job), sheets), title);
    }

    // Uses the order of events as well as the texts: the fixture notes how many errors had been
    // told at the moment each printer question came.
    void eachPrintFailureIsToldAtOnceNamingTheJob()
    {
        QTemporaryDir dir;
        const QString nowhere = dir.filePath(QStringLiteral("нет/x.pdf"));
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Смирнова"));

        // The portrait job fails: told before the second dialog opens.
        f.dialogs.printerPdfs = {nowhere, std::nullopt};
        f.Click(MainId::Print);
        // Three sheets for the first job, one for the second; the second is still offered after
        // the first has failed.
        QCOMPARE(f.dialogs.sheetsAsked, (std::vector<int>{3, 1}));
        // No error before the first question, one before the second. Were failures gathered and
        // told at the end, this would read 0, 0.
        QCOMPARE(f.dialogs.errorsWhenAsked, (std::vector<qsizetype>{0, 1}));
        QCOMPARE(f.dialogs.errors.size(), 1);
        // Both paths go in through one call of arg, so a percent sign in the first could not be
        // taken for the place of the second.
        QCOMPARE(f.dialogs.errors[0],
                 QStringLiteral("Печать: Не удалось напечатать «сведения и заявление» на «%1»: "
                                "папка «%2» не существует.")
                     .arg(nowhere, dir.filePath(QStringLiteral("нет"))));

        // The request fails after the first job went out: the clerk must not print that again.
        f.dialogs.errors.clear();
        f.dialogs.printerPdfs = {dir.filePath(QStringLiteral("portrait.pdf")), nowhere};
        f.Click(MainId::Print);
        QCOMPARE(f.dialogs.errors.size(), 1);
        // The beginning and the end are checked apart, which leaves the wording of the cause
        // between them free.
        QVERIFY2(f.dialogs.errors[0].startsWith(
                     QStringLiteral("Печать: Не удалось напечатать «требование» на «%1»").arg(nowhere)),
                 qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].endsWith(
                     QStringLiteral("Сведения и заявление уже отправлены на печать: не печатайте их ещё раз.")),
                 qPrintable(f.dialogs.errors[0]));
    }

    // When nothing can print, the clerk is told why once, and asked for no
    // printer: with no printer installed, where the export is; with the print
    // service down, that cause, and the way out through the preview's PDF.
    void whenNothingCanPrintTheClerkIsToldOnce_data()
    {
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("notSaid");
        // Each row also lists the other cause's words as not to be said, so a message naming both
        // causes fails.
        QTest::newRow("no printer") << false
                                    << QStringList{QStringLiteral("не установлено ни одного принтера"),
                                                   QStringLiteral("--export-pdf")}
                                    << QStringList{QStringLiteral("CUPS")};
        QTest::newRow("print service down")
            << true
            << QStringList{QStringLiteral("Служба печати (CUPS) не работает"), QStringLiteral("«Сохранить в PDF…»")}
            << QStringList{QStringLiteral("не установлено")};
    }

    void whenNothingCanPrintTheClerkIsToldOnce()
    {
        QFETCH(bool, serviceDown);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);
        Fixture &f = StartWindow();
        // No printer is installed in either row; the flag for the service alone decides which
        // cause must be told.
        f.dialogs.printersInstalled = false;
        f.dialogs.printServiceDown = serviceDown;
        f.Click(MainId::Print);
        QVERIFY(f.dialogs.printerQuestions.empty());
        QCOMPARE(f.dialogs.errors.size(), 1);
        const QString error = f.dialogs.errors[0];
        for (const QString &words : said)
            QVERIFY2(error.contains(words), qPrintable(error));
        for (const QString &words : notSaid)
            QVERIFY2(!error.contains(words), qPrintable(error));
    }

    // Whether CUPS answers is asked of libcups, at its socket or host as
    // CUPS_SERVER names it.
    void theServiceIsDownWhenNothingAnswersAtItsAddress()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("cups.sock")));
        // No socket file exists at this path yet.
        QVERIFY(!Spooler::ServerAnswersAt(QFile::decodeName(path)));
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        // Nothing here calls accept or replies: a connection to a listening socket completes in
        // its queue, and that alone must count as an answer.
        QCOMPARE(listen(listening, 4), 0);
        QVERIFY(Spooler::ServerAnswersAt(QFile::decodeName(path)));
        close(listening);
        // A host with a port, then an IPv6 address, whose brackets keep its own colons apart from
        // the one before the port.
        QVERIFY(!Spooler::ServerAnswersAt(QStringLiteral("localhost:1")));
        QVERIFY(!Spooler::ServerAnswersAt(QStringLiteral("[::1]:1")));
    }

    // The question before printing what will be lost lists the first
    // findings itself, and says how many more there are.
    void theLossQuestionListsTheFirstFindings()
    {
        QStringList losses;
        // Eight findings, numbered from 1, so losses[5] below is the one about child 6.
        for (int i = 1; i <= 8; ++i)
            losses.append(QStringLiteral("Заявление, лист 1: ребёнок %1 «Сын» не помещается на лист").arg(i));
        const QString question = LossQuestion(losses);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(question.contains(losses[i]), qPrintable(question));
        QVERIFY(!question.contains(losses[5]));
        // Five of the eight are listed, which leaves 8 − 5 = 3 to be counted.
        QVERIFY2(question.contains(QStringLiteral("ещё 3")), qPrintable(question));
        // Two findings are under the limit of five; a line about further ones would add a third
        // line break.
        QCOMPARE(LossQuestion(losses.mid(0, 2)).count(u'\n'), 2);
    }

    // The print dialog is wide enough for its whole title.
    void thePrintDialogShowsItsWholeTitle()
    {
        QtUserDialogs dialogs;
        int width = 0;
        QString title;
        // Queued before the dialog opens, because ChoosePrinter returns only once it is closed;
        // the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, qApp, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            width = dialog->width();
            title = dialog->windowTitle();
            // Closing counts as a cancel, so ChoosePrinter must return no printer.
            dialog->close();
        });
        const std::unique_ptr<QPrinter> printer = dialogs.ChoosePrinter(PrintJobKind::Portrait, 3);
        QVERIFY(!printer);
        QCOMPARE(title, PrintDialogTitle(PrintJobKind::Portrait, 3));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The title bar is drawn outside the dialog, so its need is estimated: the title's width
        // in bold and 100 pixels more.
        QVERIFY2(width > QFontMetrics(bold).horizontalAdvance(title) + 100, qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(TestWindowPrint)
#include "tst_window_print.moc"
