#include "ApplicantRecord.h"
#include "DialogTemplate.h"
#include "FieldPages.h"
#include "ListPages.h"
#include "MainDialog.h"
#include "RecordFile.h"
#include "RecordFixtures.h"
#include "StartWindow.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <map>

namespace {

// Scripted answers to every question the window asks. A question with no
// answer queued is noted and answered with "cancel".
class ScriptedDialogs : public UserDialogs {
public:
    std::deque<std::optional<QString>> openPaths;
    std::deque<std::optional<QString>> savePaths;
    std::deque<std::optional<QString>> printerPdfs; // a PDF file to print into, or cancel
    std::deque<bool> exitAnswers;
    std::deque<bool> keepIncompleteAnswers;

    QStringList errors; // "title: message"
    QStringList unexpected;
    int exitQuestions = 0;
    std::vector<PrintJobKind> printerQuestions;

    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job) override
    {
        printerQuestions.push_back(job);
        const std::optional<QString> pdf = Next(printerPdfs, QStringLiteral("printer"), std::optional<QString>());
        if (!pdf)
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*pdf);
        return printer;
    }
    std::optional<QString> AskOpenPath() override { return Next(openPaths, QStringLiteral("open"), std::optional<QString>()); }
    std::optional<QString> AskSavePath() override { return Next(savePaths, QStringLiteral("save"), std::optional<QString>()); }
    bool ConfirmExit() override
    {
        ++exitQuestions;
        return Next(exitAnswers, QStringLiteral("exit"), false);
    }
    void ShowError(const QString &title, const QString &message) override { errors.append(title + QStringLiteral(": ") + message); }
    bool KeepIncompleteLoad(const QString &, int) override
    {
        return Next(keepIncompleteAnswers, QStringLiteral("keep incomplete"), true);
    }

private:
    template <class T>
    T Next(std::deque<T> &queue, const QString &what, T otherwise)
    {
        if (queue.empty()) {
            unexpected.append(what);
            return otherwise;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// A fresh window over a fresh record, shown and active.
struct Fixture {
    ApplicantRecord record;
    ScriptedDialogs dialogs;
    MainDialog window{record, dialogs};

    Fixture()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
    }

    template <class T>
    T *Control(int id) const
    {
        T *control = FindControl<T>(&window, id);
        if (!control)
            qFatal("no control %d on the window", id);
        return control;
    }
    QLineEdit *Edit(int id) const { return Control<QLineEdit>(id); }
    QTabBar *Tabs() const { return window.TabControl(); }
    void ClickTab(int index) const { QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(index).center()); }
    void Click(int id) const { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }
};

// Typed key by key, as a keyboard would; QTest::keyClicks only knows Latin-1.
void Type(QWidget *widget, const QString &text)
{
    widget->setFocus();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void Paste(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// How the next item dialog is to be answered, and what it showed.
struct ItemDialogAnswer {
    std::map<int, QString> type; // edit id -> the text that replaces its contents
    bool ok = true;

    bool answered = false;
    bool opened = false;
    QString caption;
    std::map<int, QString> shown; // every edit's text when the dialog opened
};

// Arms the answer for the next action. The item dialogs are modal: the timer
// fires inside their event loop, or finds none when no dialog opened.
void AnswerNextItemDialog(ItemDialogAnswer &answer)
{
    QTimer::singleShot(0, qApp, [&answer] {
        answer.answered = true;
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.opened = true;
        answer.caption = dialog->windowTitle();
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            answer.shown[edit->objectName().toInt()] = edit->text();
        for (const auto &[id, text] : answer.type) {
            QLineEdit *edit = FindControl<QLineEdit>(dialog, id);
            edit->clear();
            Type(edit, text);
        }
        QTest::mouseClick(FindControl<QPushButton>(dialog, answer.ok ? 1 : 2), Qt::LeftButton);
    });
}

QList<QStringList> ListRows(const QTreeWidget *list)
{
    QList<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts.append(list->topLevelItem(i)->text(c));
        rows.append(texts);
    }
    return rows;
}

QList<QStringList> RecordRows(const ApplicantRecord &r, int tab)
{
    QList<QStringList> rows;
    if (tab == 3)
        for (const ChildEntry &c : r.children)
            rows.append({c.fullName, c.birthDateAndPlace});
    else
        for (const WorkPlaceEntry &w : r.workPlaces)
            rows.append({w.startedOn, w.leftOn, w.positionAndPlace, w.address});
    return rows;
}

void SelectRow(QTreeWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnThePersonalPageWithTheDefaults()
    {
        Fixture f;
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Бланкир"));
        QVERIFY(!f.window.windowIcon().isNull());
        QCOMPARE(f.window.minimumSize(), f.window.maximumSize()); // fixed size

        QStringList captions;
        for (int i = 0; i < f.Tabs()->count(); ++i)
            captions.append(f.Tabs()->tabText(i));
        QCOMPARE(captions, (QStringList{QStringLiteral("Персональные данные"), QStringLiteral("Документ"),
                                        QStringLiteral("Загран-паспорт"), QStringLiteral("Дети: нет"),
                                        QStringLiteral("Места работы: нет")}));
        QCOMPARE(f.Tabs()->currentIndex(), 0);
        QVERIFY(qobject_cast<PersonalPage *>(f.window.CurrentPage()));

        // Buttons left to right, "Печать" the default.
        QList<QPushButton *> buttons;
        for (int id : {1004, 1002, 1003, 2})
            buttons.append(f.Control<QPushButton>(id));
        QCOMPARE(buttons[0]->text(), QStringLiteral("Сохранить"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("Загрузить"));
        QCOMPARE(buttons[2]->text(), QStringLiteral("Печать"));
        QCOMPARE(buttons[3]->text(), QStringLiteral("Выход"));
        for (int i = 1; i < buttons.size(); ++i)
            QVERIFY(buttons[i - 1]->x() < buttons[i]->x());
        QVERIFY(buttons[2]->isDefault());

        auto *marital = f.Control<QComboBox>(1017);
        auto *sex = f.Control<QComboBox>(1016);
        QCOMPARE(marital->currentText(), QStringLiteral("Холост"));
        QCOMPARE(sex->currentText(), QStringLiteral("Мужской"));
        QStringList items;
        for (int i = 0; i < marital->count(); ++i)
            items.append(marital->itemText(i));
        QCOMPARE(items, (QStringList{QStringLiteral("Холост"), QStringLiteral("Не замужем"), QStringLiteral("Женат"),
                                     QStringLiteral("Замужем"), QStringLiteral("Разведен"), QStringLiteral("Разведена")}));
        QCOMPARE(sex->count(), 2);
        QCOMPARE(sex->itemText(1), QStringLiteral("Женский"));
        QCOMPARE(f.Edit(1018)->text(), QStringLiteral("Нет"));
        for (int id : {1011, 1012, 1013, 1014, 1015, 1019, 1020, 1021, 1022})
            QVERIFY(f.Edit(id)->text().isEmpty());

        ApplicantRecord initial;
        ResetRecord(initial);
        QCOMPARE(f.record, initial);
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void theProgramsWindowOpensTheGivenFileAndQtSpeaksRussian()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("given.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord()).Ok());
        ApplicantRecord record;
        ScriptedDialogs dialogs;
        dialogs.exitAnswers = {true};

        // Looks at the running window from inside its event loop, then leaves.
        QString surname;
        QString yes;
        int polls = 0;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *window = qobject_cast<MainDialog *>(QApplication::activeModalWidget());
            if (!window)
                return;
            surname = FindControl<QLineEdit>(window, 1011)->text();
            if (surname.isEmpty() && ++polls < 500)
                return; // the file is read just after the window opens
            QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes);
            yes = box.button(QMessageBox::Yes)->text();
            poll.stop();
            window->reject();
        });
        poll.start();
        RunMainWindow(record, dialogs, path);

        QCOMPARE(surname, FullRecord().surname);
        QVERIFY2(yes.contains(QStringLiteral("Да")), qPrintable(yes));
        QCOMPARE(dialogs.exitQuestions, 1);
        QVERIFY(dialogs.errors.isEmpty());
        // The Russian came from the window's translation, which is gone with it.
        QMessageBox after(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes);
        QVERIFY(!after.button(QMessageBox::Yes)->text().contains(QStringLiteral("Да")));
    }

    void typedTextReachesTheRecordOnlyAtTheTabChange()
    {
        Fixture f;
        Type(f.Edit(1011), QStringLiteral("Иванова"));
        Type(f.Edit(1013), QStringLiteral("Сидорова"));
        Type(f.Edit(1022), QStringLiteral("д. 5, кв. 17"));
        f.Control<QComboBox>(1017)->setCurrentIndex(3);
        f.Control<QComboBox>(1016)->setCurrentIndex(1);
        QVERIFY(f.record.surname.isEmpty());
        QCOMPARE(f.record.maritalStatus, 0);

        // Clicking the tab already shown changes nothing.
        Page *shown = f.window.CurrentPage();
        f.ClickTab(0);
        QVERIFY(f.window.CurrentPage() == shown);
        QVERIFY(f.record.surname.isEmpty());

        f.ClickTab(1);
        QVERIFY(qobject_cast<DocumentPage *>(f.window.CurrentPage()));
        QCOMPARE(f.record.surname, QStringLiteral("Иванова"));
        QCOMPARE(f.record.formerSurname2, QStringLiteral("Сидорова"));
        QCOMPARE(f.record.residenceLine2, QStringLiteral("д. 5, кв. 17"));
        QCOMPARE(f.record.maritalStatus, 3);
        QCOMPARE(f.record.sex, 1);
        QCOMPARE(f.record.clearance, QStringLiteral("Нет"));

        f.ClickTab(0);
        QCOMPARE(f.Edit(1011)->text(), QStringLiteral("Иванова"));
        QCOMPARE(f.Edit(1013)->text(), QStringLiteral("Сидорова"));
        QCOMPARE(f.Control<QComboBox>(1017)->currentText(), QStringLiteral("Замужем"));
        QCOMPARE(f.Control<QComboBox>(1016)->currentText(), QStringLiteral("Женский"));
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void theTwoPassportPagesWriteTheirOwnFields()
    {
        Fixture f;
        f.ClickTab(1);
        Type(f.Edit(1022), QStringLiteral("46 03"));
        Type(f.Edit(1025), QStringLiteral("ОВД г. Королёва"));
        f.ClickTab(2);
        QVERIFY(qobject_cast<ForeignPassportPage *>(f.window.CurrentPage()));
        QVERIFY(f.Edit(1022)->text().isEmpty());
        QVERIFY(f.Edit(1025)->text().isEmpty());
        Type(f.Edit(1022), QStringLiteral("51"));
        Type(f.Edit(1023), QStringLiteral("7654321"));
        f.ClickTab(1);
        QCOMPARE(f.Edit(1022)->text(), QStringLiteral("46 03"));
        QVERIFY(f.Edit(1023)->text().isEmpty());
        f.ClickTab(2);
        QCOMPARE(f.Edit(1022)->text(), QStringLiteral("51"));
        QCOMPARE(f.Edit(1023)->text(), QStringLiteral("7654321"));
        // A new page takes the focus, ready for typing.
        QCOMPARE(QApplication::focusWidget(), f.Edit(1022));

        // The keyboard changes tabs too, through the same commit.
        Type(f.Edit(1024), QStringLiteral("01.02.2010"));
        QTest::keyClick(f.Edit(1024), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.Tabs()->currentIndex(), 3);
        QCOMPARE(f.record.fpIssuedOn, QStringLiteral("01.02.2010"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.Tabs()->currentIndex(), 2);

        QCOMPARE(f.record.idSeries, QStringLiteral("46 03"));
        QCOMPARE(f.record.idIssuedBy, QStringLiteral("ОВД г. Королёва"));
        QVERIFY(f.record.idNumber.isEmpty());
        QCOMPARE(f.record.fpSeries, QStringLiteral("51"));
        QCOMPARE(f.record.fpNumber, QStringLiteral("7654321"));
        QVERIFY(f.record.fpIssuedBy.isEmpty());
        QVERIFY(f.record.residenceLine2.isEmpty()); // 1022 on the personal page
    }

    void listPagesEditRowsAndCommitThemWhole_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("listId");
        QTest::addColumn<QList<int>>("edits"); // the item dialog's edits, in column order
        QTest::addColumn<QString>("dialogCaption");
        QTest::addColumn<QString>("tabWord");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("children") << 3 << 1026 << QList<int>{1031, 1020} << QStringLiteral("Данные о ребенке")
                                  << QStringLiteral("Дети")
                                  << QStringList{QStringLiteral("Имя"), QStringLiteral("Дата и место рождения")}
                                  << QList<int>{200, 300};
        QTest::newRow("work places") << 4 << 1027 << QList<int>{1033, 1034, 1035, 1036}
                                     << QStringLiteral("Место работы") << QStringLiteral("Места работы")
                                     << QStringList{QStringLiteral("Поступил"), QStringLiteral("Уволен"),
                                                    QStringLiteral("Наименование места"), QStringLiteral("Адрес")}
                                     << QList<int>{100, 100, 200, 200};
    }

    void listPagesEditRowsAndCommitThemWhole()
    {
        QFETCH(int, tab);
        QFETCH(int, listId);
        QFETCH(QList<int>, edits);
        QFETCH(QString, dialogCaption);
        QFETCH(QString, tabWord);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, widths);

        Fixture f;
        f.ClickTab(tab);
        auto *list = f.Control<QTreeWidget>(listId);
        QStringList shownHeadings;
        QList<int> shownWidths;
        for (int c = 0; c < list->columnCount(); ++c) {
            shownHeadings.append(list->headerItem()->text(c));
            shownWidths.append(list->columnWidth(c));
        }
        QCOMPARE(shownHeadings, headings);
        QCOMPARE(shownWidths, widths);

        const auto rowOf = [&](const QString &name) {
            QStringList texts;
            for (int c = 0; c < edits.size(); ++c)
                texts.append(QStringLiteral("%1 %2").arg(name).arg(c));
            return texts;
        };
        const auto add = [&](const QStringList &texts, bool ok) {
            ItemDialogAnswer answer;
            for (int c = 0; c < edits.size(); ++c)
                answer.type[edits[c]] = texts[c];
            answer.ok = ok;
            AnswerNextItemDialog(answer);
            f.Click(1028);
            QTRY_VERIFY(answer.answered);
            QVERIFY(answer.opened);
            QCOMPARE(answer.caption, dialogCaption);
            for (int id : edits)
                QVERIFY2(answer.shown[id].isEmpty(), "a new entry starts empty");
        };

        // Added rows go after the last one, unselected.
        add(rowOf(QStringLiteral("А")), true);
        add(rowOf(QStringLiteral("Б")), true);
        add(rowOf(QStringLiteral("В")), true);
        add(rowOf(QStringLiteral("Отменённая")), false);
        const QStringList empty(edits.size());
        add(empty, true); // OK with nothing typed still appends a row
        QList<QStringList> expected = {rowOf(QStringLiteral("А")), rowOf(QStringLiteral("Б")),
                                       rowOf(QStringLiteral("В")), empty};
        QCOMPARE(ListRows(list), expected);
        QVERIFY(list->selectedItems().isEmpty());

        // Edit and Delete with no row selected do nothing.
        ItemDialogAnswer none;
        AnswerNextItemDialog(none);
        f.Click(1029);
        QTRY_VERIFY(none.answered);
        QVERIFY(!none.opened);
        f.Click(1030);
        QCOMPARE(ListRows(list), expected);

        // Edit shows the selected row; Cancel keeps it.
        SelectRow(list, 1);
        ItemDialogAnswer cancelled;
        cancelled.type[edits.last()] = QStringLiteral("не то");
        cancelled.ok = false;
        AnswerNextItemDialog(cancelled);
        f.Click(1029);
        QTRY_VERIFY(cancelled.answered);
        QVERIFY(cancelled.opened);
        for (int c = 0; c < edits.size(); ++c)
            QCOMPARE(cancelled.shown[edits[c]], expected[1][c]);
        QCOMPARE(ListRows(list), expected);

        // OK rewrites the row from the dialog: only the changed column differs.
        ItemDialogAnswer changed;
        changed.type[edits[1]] = QStringLiteral("изменено");
        AnswerNextItemDialog(changed);
        f.Click(1029);
        QTRY_VERIFY(changed.answered);
        expected[1][1] = QStringLiteral("изменено");
        QCOMPARE(ListRows(list), expected);

        // None of this has reached the record, nor the tab caption.
        QVERIFY(RecordRows(f.record, tab).isEmpty());

        // Delete takes the selected row at once, without a question.
        SelectRow(list, 1);
        f.Click(1030);
        expected.removeAt(1);
        QCOMPARE(ListRows(list), expected);
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        QCOMPARE(f.Tabs()->tabText(tab), tabWord + QStringLiteral(": нет"));

        f.ClickTab(0);
        QCOMPARE(RecordRows(f.record, tab), expected);
        QCOMPARE(f.Tabs()->tabText(tab), tabWord + QStringLiteral(": 3"));

        // Back on the page, the rows are as committed; deleting them all
        // empties the list and the caption says so after the next change.
        f.ClickTab(tab);
        list = f.Control<QTreeWidget>(listId);
        QCOMPARE(ListRows(list), expected);
        while (list->topLevelItemCount() > 0) {
            SelectRow(list, 0);
            f.Click(1030);
        }
        f.ClickTab(1);
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        QCOMPARE(f.Tabs()->tabText(tab), tabWord + QStringLiteral(": нет"));
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void saveCommitsThePageButLeavesTheCaptions()
    {
        QTemporaryDir dir;
        Fixture f;
        f.ClickTab(3);
        for (const QString &name : {QStringLiteral("Пётр"), QStringLiteral("Мария")}) {
            ItemDialogAnswer answer;
            answer.type = {{1031, name}, {1020, QStringLiteral("2001, г. Москва")}};
            AnswerNextItemDialog(answer);
            f.Click(1028);
            QTRY_VERIFY(answer.answered);
        }

        // Cancelling the save dialog comes after the commit.
        f.dialogs.savePaths = {std::nullopt};
        f.Click(1004);
        QCOMPARE(f.record.ChildCount(), 2);
        QVERIFY(qobject_cast<ChildrenPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(1026)).size(), 2);

        const QString path = dir.filePath(QStringLiteral("анкета.vkt"));
        f.dialogs.savePaths = {path};
        f.Click(1004);
        QVERIFY(f.dialogs.errors.isEmpty());
        ApplicantRecord saved;
        QVERIFY(ReadRecordFile(path, saved).Ok());
        QCOMPARE(saved, f.record);
        QCOMPARE(saved.ChildCount(), 2);
        QCOMPARE(saved.children[1].fullName, QStringLiteral("Мария"));
        QCOMPARE(f.Tabs()->tabText(3), QStringLiteral("Дети: нет"));

        // A save that fails says where and why.
        const QString nowhere = dir.filePath(QStringLiteral("нет такой папки/анкета.vkt"));
        f.dialogs.savePaths = {nowhere};
        f.Click(1004);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не существует")), qPrintable(f.dialogs.errors[0]));
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void loadReplacesWhatThePageShows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("three.vkt"));
        const ApplicantRecord onFile = FullRecord(1, 3);
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture f;
        f.ClickTab(4);
        ItemDialogAnswer answer;
        answer.type = {{1033, QStringLiteral("1990")}, {1035, QStringLiteral("прежняя строка")}};
        AnswerNextItemDialog(answer);
        f.Click(1028);
        QTRY_VERIFY(answer.answered);

        f.dialogs.openPaths = {path};
        f.Click(1002);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.record, onFile);
        QVERIFY(qobject_cast<WorkPlacesPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(1027)), RecordRows(onFile, 4));
        QCOMPARE(f.Tabs()->tabText(4), QStringLiteral("Места работы: нет")); // until the next tab change

        // A file that cannot be read leaves the record and the page as they were.
        f.dialogs.openPaths = {dir.filePath(QStringLiteral("нет.vkt"))};
        f.Click(1002);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(dir.filePath(QStringLiteral("нет.vkt"))), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не найден")), qPrintable(f.dialogs.errors[0]));
        QCOMPARE(f.record, onFile);
        QCOMPARE(ListRows(f.Control<QTreeWidget>(1027)).size(), 3);

        f.ClickTab(0);
        QCOMPARE(f.Tabs()->tabText(3), QStringLiteral("Дети: 1"));
        QCOMPARE(f.Tabs()->tabText(4), QStringLiteral("Места работы: 3"));
        QCOMPARE(f.Edit(1011)->text(), onFile.surname);
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void anIncompleteFileIsKeptOnlyIfTheClerkSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.vkt"));
        // The first ten lines of a full file.
        const QList<QByteArray> lines = EncodeRecord(FullRecord(2, 0)).split('\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.mid(0, 10).join('\n') + '\n');
        file.close();

        Fixture f;
        Type(f.Edit(1014), QStringLiteral("Ольга"));
        f.dialogs.openPaths = {path};
        f.dialogs.keepIncompleteAnswers = {false};
        f.Click(1002);
        // No: the form is as it was before the load, committed edits included.
        QCOMPARE(f.record.givenName, QStringLiteral("Ольга"));
        QVERIFY(f.record.surname.isEmpty());
        QCOMPARE(f.Edit(1014)->text(), QStringLiteral("Ольга"));

        f.dialogs.openPaths = {path};
        f.dialogs.keepIncompleteAnswers = {true};
        f.Click(1002);
        QCOMPARE(f.record.surname, FullRecord().surname);
        QCOMPARE(f.record.birthPlace, FullRecord().birthPlace); // line 10
        QVERIFY(f.record.residenceLine1.isEmpty());
        QCOMPARE(f.Edit(1011)->text(), FullRecord().surname);
        QVERIFY(f.dialogs.errors.isEmpty());
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void cancellingTheOpenDialogKeepsTheTypedText()
    {
        Fixture f;
        Type(f.Edit(1011), QStringLiteral("Петров"));
        Page *shown = f.window.CurrentPage();
        f.dialogs.openPaths = {std::nullopt};
        f.Click(1002);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(1011)->text(), QStringLiteral("Петров"));
        QVERIFY(f.record.surname.isEmpty());
        f.ClickTab(2);
        QCOMPARE(f.record.surname, QStringLiteral("Петров"));
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void aMaritalStatusOutsideTheListShowsNothingAndCommitsAsMinusOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("six.vkt"));
        ApplicantRecord six;
        ResetRecord(six);
        six.maritalStatus = 6;
        QVERIFY(WriteRecordFile(path, six).Ok());

        Fixture f;
        f.dialogs.openPaths = {path};
        f.Click(1002);
        QCOMPARE(f.record.maritalStatus, 6);
        QCOMPARE(f.Control<QComboBox>(1017)->currentIndex(), -1);
        QVERIFY(f.Control<QComboBox>(1017)->currentText().isEmpty());
        f.ClickTab(1);
        QCOMPARE(f.record.maritalStatus, -1);
        QCOMPARE(f.record.sex, 0);
        f.ClickTab(0);
        f.Control<QComboBox>(1017)->setCurrentIndex(2);
        f.ClickTab(1);
        QCOMPARE(f.record.maritalStatus, 2);
    }

    void editsHoldAtMost254CharactersOfTheCodePage()
    {
        Fixture f;
        QString pasted;
        for (int i = 0; i < 300; ++i)
            pasted.append(QChar(u'а' + i % 32));
        Paste(f.Edit(1011), pasted);
        QCOMPARE(f.Edit(1011)->text(), pasted.left(254));

        // A character the file cannot hold is refused, typed or pasted.
        Type(f.Edit(1014), QStringLiteral("Jürgen €"));
        QCOMPARE(f.Edit(1014)->text(), QStringLiteral("Jrgen €"));
        Paste(f.Edit(1015), QStringLiteral("Müller"));
        QVERIFY(f.Edit(1015)->text().isEmpty());
        Paste(f.Edit(1021), QStringLiteral("г. Королёв,\nул. Ленина"));
        QCOMPARE(f.Edit(1021)->text(), QStringLiteral("г. Королёв, ул. Ленина"));

        f.ClickTab(1);
        QCOMPARE(f.record.surname, pasted.left(254));
        QCOMPARE(f.record.givenName, QStringLiteral("Jrgen €"));
        QVERIFY(f.record.patronymic.isEmpty());
        QCOMPARE(f.record.residenceLine1, QStringLiteral("г. Королёв, ул. Ленина"));
    }

    void aLongTextFromAFileIsCutOnlyWhenItPassesThroughAnItemDialog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        ApplicantRecord onFile = FullRecord(0, 2);
        onFile.workPlaces[0].positionAndPlace = QString(400, u'ж');
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture f;
        f.dialogs.openPaths = {path};
        f.Click(1002);
        f.ClickTab(4);
        auto *list = f.Control<QTreeWidget>(1027);
        QCOMPARE(list->topLevelItem(0)->text(2).size(), 400);
        f.ClickTab(0);
        QCOMPARE(f.record.workPlaces[0].positionAndPlace.size(), 400);

        f.ClickTab(4);
        list = f.Control<QTreeWidget>(1027);
        SelectRow(list, 0);
        ItemDialogAnswer unchanged;
        AnswerNextItemDialog(unchanged);
        f.Click(1029);
        QTRY_VERIFY(unchanged.answered);
        QCOMPARE(list->topLevelItem(0)->text(2), QString(254, u'ж'));
        QCOMPARE(list->topLevelItem(0)->text(3), onFile.workPlaces[0].address);
    }

    void escInsideAPageDoesNothing()
    {
        Fixture f;
        Type(f.Edit(1011), QStringLiteral("Сидоров"));
        Page *shown = f.window.CurrentPage();
        QTest::keyClick(f.Edit(1011), Qt::Key_Escape);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(1011)->text(), QStringLiteral("Сидоров"));
        QVERIFY(f.record.surname.isEmpty());
        f.ClickTab(3);
        QTest::keyClick(f.Control<QPushButton>(1028), Qt::Key_Escape);
        QTest::keyClick(f.Control<QTreeWidget>(1026), Qt::Key_Escape);
        QCOMPARE(f.dialogs.exitQuestions, 0);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.record.surname, QStringLiteral("Сидоров"));
    }

    void enterInsideAPageMovesOnAndNeverPrints()
    {
        Fixture f;
        // Enter walks the fields in the template's tab order, the former
        // surnames last, and from the last back to the first, never out to
        // the window's buttons.
        QList<int> visited;
        f.Edit(1011)->setFocus();
        for (int i = 0; i < 13; ++i) {
            QWidget *focus = QApplication::focusWidget();
            visited.append(focus->objectName().toInt());
            QTest::keyClick(focus, i % 2 ? Qt::Key_Enter : Qt::Key_Return, i % 2 ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(visited, (QList<int>{1011, 1014, 1015, 1017, 1016, 1018, 1019, 1020, 1021, 1022, 1012, 1013, 1011}));
        QVERIFY(f.dialogs.printerQuestions.empty());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage()->isVisible());

        // On a list, Enter opens the selected row.
        f.ClickTab(3);
        ItemDialogAnswer first;
        first.type = {{1031, QStringLiteral("Анна")}};
        AnswerNextItemDialog(first);
        f.Click(1028);
        QTRY_VERIFY(first.answered);
        auto *list = f.Control<QTreeWidget>(1026);
        SelectRow(list, 0);
        ItemDialogAnswer opened;
        opened.ok = false;
        AnswerNextItemDialog(opened);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(opened.answered);
        QVERIFY(opened.opened);
        QCOMPARE(opened.shown[1031], QStringLiteral("Анна"));
        QVERIFY(f.dialogs.printerQuestions.empty());
    }

    void leavingAsksFirstAndSavesNothing_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Выход") << 0;
        QTest::newRow("Esc on a button of the window") << 1;
        QTest::newRow("close box") << 2;
    }

    void leavingAsksFirstAndSavesNothing()
    {
        QFETCH(int, way);
        Fixture f;
        Type(f.Edit(1011), QStringLiteral("Кузнецов"));
        Page *shown = f.window.CurrentPage();
        const auto leave = [&] {
            switch (way) {
            case 0: f.Click(2); break;
            case 1: QTest::keyClick(f.Control<QPushButton>(1003), Qt::Key_Escape); break;
            case 2: f.window.close(); break;
            }
        };

        f.dialogs.exitAnswers = {false};
        leave();
        QCOMPARE(f.dialogs.exitQuestions, 1);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(1011)->text(), QStringLiteral("Кузнецов"));
        QVERIFY(f.record.surname.isEmpty());

        f.dialogs.exitAnswers = {true};
        leave();
        QCOMPARE(f.dialogs.exitQuestions, 2);
        QVERIFY(!f.window.isVisible());
        QCOMPARE(f.window.result(), int(QDialog::Rejected));
        QVERIFY(f.record.surname.isEmpty());
        QVERIFY(f.dialogs.printerQuestions.empty());
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }

    void printCommitsThenAsksForBothJobsAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        Fixture f;
        Type(f.Edit(1011), QStringLiteral("Смирнова"));
        f.dialogs.printerPdfs = {portrait, std::nullopt};
        f.Click(1003);
        QCOMPARE(f.record.surname, QStringLiteral("Смирнова"));
        QCOMPARE(f.dialogs.printerQuestions,
                 (std::vector<PrintJobKind>{PrintJobKind::Portrait, PrintJobKind::Landscape}));
        QVERIFY(QFile(portrait).size() > 0);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.Edit(1011)->text(), QStringLiteral("Смирнова"));

        const QString nowhere = dir.filePath(QStringLiteral("нет/x.pdf"));
        f.dialogs.printerPdfs = {std::nullopt, nowhere};
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        f.Click(1003);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Печать: ")), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
        QVERIFY(f.dialogs.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
