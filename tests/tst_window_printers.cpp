// Where the real print dialogs start, against a private CUPS scheduler with
// two queues (cups/with_two_queues.sh): the second dialog of a Print on the
// first one's choice, the next Print on the printer used last, and a printer
// since removed told of once.
#include "tests/WindowFixture.h"
#include "window/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace {

// What a modal dialog showed when it opened.
struct Shown {
    QString title;
    QString printer; // a print dialog's
    int copies = 0;  // a print dialog's
    QString text;    // a message box's
};

// Answers the modal dialogs as they open, each with the next answer; a
// dialog with no answer left is noted and cancelled, so that a test never
// hangs on one.
class Answerer : public QObject {
public:
    using Answer = std::function<void(QDialog *)>;

    Answerer()
    {
        connect(&poll_, &QTimer::timeout, this, &Answerer::Look);
        poll_.start(20);
    }
    void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
    std::vector<Shown> shown;
    int unexpected = 0;

private:
    void Look()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_ || !dialog->isVisible())
            return;
        last_ = dialog;
        Shown seen{dialog->windowTitle(), {}, 0, {}};
        if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            seen.printer = printers->currentText();
        if (auto *copies = dialog->findChild<QSpinBox *>(QStringLiteral("copies")))
            seen.copies = copies->value();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            seen.text = box->text();
        shown.push_back(seen);
        if (answers_.empty()) {
            ++unexpected;
            dialog->reject();
            return;
        }
        const Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(dialog);
    }

    QTimer poll_;
    std::deque<Answer> answers_;
    QPointer<QDialog> last_;
};

// The clerk picks `printer` and `copies` in a print dialog and presses Enter.
Answerer::Answer PrintOn(const QString &printer, int copies)
{
    return [printer, copies](QDialog *dialog) {
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("copies"));
        if (!printers || !count) {
            dialog->reject();
            return;
        }
        printers->setCurrentIndex(printers->findText(printer));
        count->setValue(copies);
        QTest::keyClick(dialog, Qt::Key_Return);
    };
}

const Answerer::Answer kEnter = [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); };
const Answerer::Answer kEscape = [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };

// One Print from a window of its own with the real dialogs, as one run of
// the program: `answers` in turn; what the dialogs showed.
std::vector<Shown> PrintInNewRun(std::initializer_list<Answerer::Answer> answers, int &unexpected)
{
    ApplicantRecord record;
    QtUserDialogs dialogs;
    MainDialog window(record, dialogs);
    dialogs.SetParent(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not shown");
    Answerer answerer;
    for (const Answerer::Answer &answer : answers)
        answerer.Queue(answer);
    QTest::mouseClick(FindControl<QPushButton>(&window, MainId::Print), Qt::LeftButton);
    unexpected += answerer.unexpected;
    return answerer.shown;
}

} // namespace

class TestWindowPrinters : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    void eachDialogStartsOnThePrinterLastChosen()
    {
        const QStringList queues = qEnvironmentVariable("BLANKIR_TEST_QUEUES").split(u' ', Qt::SkipEmptyParts);
        if (queues.size() != 2)
            QSKIP("needs a private CUPS scheduler with two queues: run through cups/with_two_queues.sh");
        const QString byDefault = queues[0], other = queues[1];
        QCOMPARE(QPrinterInfo::defaultPrinterName(), byDefault);
        const QString first = PrintDialogTitle(PrintJobKind::Portrait, 3);
        const QString second = PrintDialogTitle(PrintJobKind::Landscape, 1);
        int unexpected = 0;

        // The first dialog switched to the other queue with two copies and
        // printed; the second starts on them.
        std::vector<Shown> shown = PrintInNewRun({PrintOn(other, 2), kEscape}, unexpected);
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].title, first);
        QCOMPARE(shown[0].printer, byDefault);
        QCOMPARE(shown[1].title, second);
        QCOMPARE(shown[1].printer, other);
        QCOMPARE(shown[1].copies, 2);

        // A later run starts on it too, one copy for the next applicant; a
        // second dialog with nothing chosen in the first, as well.
        shown = PrintInNewRun({kEscape, kEscape}, unexpected);
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].printer, other);
        QCOMPARE(shown[0].copies, 1);
        QCOMPARE(shown[1].printer, other);

        // The queue removed: the clerk is told before the first dialog, which
        // starts on the default, and not told again.
        QCOMPARE(QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), other}), 0);
        shown = PrintInNewRun({kEnter, kEscape, kEscape}, unexpected);
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Принтер «%1», на котором печатали в прошлый раз, больше не "
                                "установлен; выбран принтер по умолчанию «%2».")
                     .arg(other, byDefault));
        QCOMPARE(shown[1].title, first);
        QCOMPARE(shown[1].printer, byDefault);
        QCOMPARE(shown[2].title, second);
        QCOMPARE(shown[2].printer, byDefault);
        shown = PrintInNewRun({kEscape, kEscape}, unexpected);
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].title, first);
        QCOMPARE(unexpected, 0);
    }

    // A printer whose driver file gives a printable area of nothing: the
    // job is refused with a message naming the printer and the area, and
    // nothing reaches the queue.
    void aPrinterWithoutPrintableAreaIsRefused()
    {
        const QString noArea = qEnvironmentVariable("BLANKIR_TEST_NO_AREA_QUEUE");
        if (noArea.isEmpty())
            QSKIP("needs a private CUPS scheduler: run through cups/with_two_queues.sh");
        int unexpected = 0;
        const std::vector<Shown> shown = PrintInNewRun({PrintOn(noArea, 1), kEnter, kEscape}, unexpected);
        QCOMPARE(shown.size(), size_t(3));
        QVERIFY2(shown[1].text.startsWith(QStringLiteral("Не удалось напечатать «сведения и заявление» на «%1»: "
                                                         "область печати принтера 0 × 0 мм на бумаге")
                                              .arg(noArea)),
                 qPrintable(shown[1].text));
        QVERIFY2(shown[1].text.contains(QStringLiteral("она пустая, бланк на ней не поместится")),
                 qPrintable(shown[1].text));
        QCOMPARE(shown[2].title, PrintDialogTitle(PrintJobKind::Landscape, 1));
        QCOMPARE(unexpected, 0);
        QProcess jobs;
        jobs.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), noArea});
        QVERIFY(jobs.waitForFinished());
        QCOMPARE(jobs.readAllStandardOutput(), QByteArray());
    }
};

QTEST_MAIN(TestWindowPrinters)
#include "tst_window_printers.moc"
