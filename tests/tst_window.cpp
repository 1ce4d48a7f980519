/*
 * Drives the main window as a clerk would, with clicks, keys, pastes and dropped files, and checks
 * controls, record and files against each other. StartWindow builds a Fixture, which joins a fresh
 * record, scripted answers to the window's questions and the window; cleanup() tears it down and
 * fails the test if a question had no answer. A page holds what is typed until a tab change, a
 * save, a print or a load that goes ahead commits it to the record, so tests often look at the
 * record on both sides of such a step. Answers have to be queued before the click that asks for
 * them, and item dialogs, being modal, have to be armed with AnswerNextItemDialog first.
 */
#include "ApplicantRecord.h"
#include "Bindings.h"
#include "ControlIds.h"
#include "Cp1251.h"
#include "DialogTemplate.h"
#include "FieldPages.h"
#include "ListPages.h"
#include "MainDialog.h"
#include "NoteMarks.h"
#include "Notes.h"
#include "RecordFields.h"
#include "RecordFile.h"
#include "RecordFixtures.h"
#include "ScriptedDialogs.h"
#include "StartWindow.h"
#include "TestSupport.h"
#include "TextInput.h"
#include "UserDialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include <map>
#include <optional>
#include <span>
#include <type_traits>

namespace {

// A fresh window over a fresh record, shown and active.
struct Fixture {
    // The order of these three members matters: the window works on the record and the dialogs by
    // reference, so they are built before it and destroyed after it.
    ApplicantRecord record;
    ScriptedDialogs dialogs;
    MainDialog window{record, dialogs};

    // Focus and key tests need an active window. A desktop that does not activate it gives a
    // warning here and not a failure, so tests that do not depend on focus can still pass.
    Fixture()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
    }

    // Finds a control on the window as it is now. A tab change or a load can replace the page, so
    // look a control up again afterwards instead of keeping the pointer. A wrong id stops the
    // whole program through qFatal, because a function that returns a value cannot use the QVERIFY
    // macros.
    template<class T, class Id> T *Control(Id id) const
    {
        T *control = FindControl<T>(&window, id);
        if (!control)
            qFatal("no control %d on the window", int(id));
        return control;
    }
    template<class Id> QLineEdit *Edit(Id id) const { return Control<QLineEdit>(id); }
    template<class Id> void Click(Id id) const { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }

    QTabBar *Tabs() const { return window.Tabs(); }
    // The cast relies on the Tab values following the order of the tab bar; MainDialog::TabIndex
    // goes the other way.
    Tab CurrentTab() const { return Tab(Tabs()->currentIndex()); }
    QString TabText(Tab tab) const { return Tabs()->tabText(MainDialog::TabIndex(tab)); }
    // Goes through a real mouse click on the middle of the tab, so the page change and its commit
    // run as they do for a user.
    void ClickTab(Tab tab) const
    {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(MainDialog::TabIndex(tab)).center());
    }

    // Calls `visit` with the ids of the list page of `tab` (a value of
    // ChildrenPageId or WorkPlacesPageId, whose type names the controls).
    template<class Visit> auto OnListPage(Tab tab, Visit visit) const
    {
        // Both calls are compiled whatever the tab is, so `visit` has to accept either id type and
        // return the same type for both. Any tab other than Children counts as the work places, so
        // pass one of the two list tabs.
        return tab == Tab::Children ? visit(ChildrenPageId{}) : visit(WorkPlacesPageId{});
    }
    QTreeWidget *List(Tab tab) const
    {
        // The value handed over is not read; decltype(id) turns it back into the enumeration whose
        // List is wanted.
        return OnListPage(tab, [this](auto id) { return Control<QTreeWidget>(decltype(id)::List); });
    }
    void ClickAdd(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Add); });
    }
    void ClickChange(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Change); });
    }
    void ClickDelete(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Delete); });
    }
};

// Typed key by key, as a keyboard would; QTest::keyClicks only knows Latin-1.
void Type(QWidget *widget, const QString &text)
{
    // Text goes in at the cursor and does not replace what is there: "45 01" followed by "7" gives
    // "45 017". Clear the edit first to replace it. A character arrives as one UTF-16 unit, so one
    // that needs two units, such as an emoji, has to go through Paste.
    widget->setFocus();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void Paste(QLineEdit *edit, const QString &text)
{
    // The whole text arrives in one step, so an edit takes or refuses it as a whole, whereas
    // typing is judged key by key. The tests below rely on that difference.
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// How the next item dialog is to be answered, and what it showed. Edits are
// keyed by their control names, so that one test can drive either dialog.
struct ItemDialogAnswer {
    // An edit not named here keeps the text the dialog opened with.
    std::map<QString, QString> typed; // edit -> the text that replaces its contents
    // False presses Cancel after the typing, to show that typed text is then dropped.
    bool ok = true;

    // Set once the timer has looked, whether or not it found a dialog; `opened` tells the two
    // cases apart. Wait for this one before reading the rest.
    bool answered = false;
    bool opened = false;
    QString caption;
    std::map<QString, QString> shown; // every edit's text when the dialog opened

    // Returns the answer itself, so several edits can be filled in one chain.
    template<class Id> ItemDialogAnswer &Enter(Id edit, const QString &text)
    {
        typed[ControlName(edit)] = text;
        return *this;
    }
    template<class Id> QString Shown(Id edit) const
    {
        // An edit the dialog did not have reads as an empty string, the same as an edit that was
        // empty.
        const auto found = shown.find(ControlName(edit));
        return found == shown.end() ? QString() : found->second;
    }
};

// Arms the answer for the next action. The item dialogs are modal: the timer
// fires inside their event loop, or finds none when no dialog opened.
// With `waitForDialog`, keeps looking until one opens (after a key that
// clicks its button a moment later).
void AnswerNextItemDialog(ItemDialogAnswer &answer, bool waitForDialog = false)
{
    // The timer keeps a reference to `answer`, so the caller has to keep it alive until `answered`
    // is set, which the tests do by waiting with QTRY_VERIFY. A zero delay is enough when the
    // click opens the dialog directly: the first event loop to run is then the dialog's own.
    QTimer::singleShot(waitForDialog ? 10 : 0, qApp, [&answer, waitForDialog] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && waitForDialog) {
            AnswerNextItemDialog(answer, true);
            return;
        }
        // Set even without a dialog, so a test can prove that a click opened nothing.
        answer.answered = true;
        if (!dialog)
            return;
        answer.opened = true;
        answer.caption = dialog->windowTitle();
        // Read before anything is typed, so `shown` holds what the dialog opened with.
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            answer.shown[edit->objectName()] = edit->text();
        // Replaces the text by clearing and typing, so the edit's own limits apply just as they do
        // to a user.
        for (const auto &[name, text] : answer.typed) {
            auto *edit = dialog->findChild<QLineEdit *>(name);
            QVERIFY2(edit, qPrintable(name));
            edit->clear();
            Type(edit, text);
        }
        // OK and Cancel are the same controls in both item dialogs.
        static_assert(int(ChildDialogId::Ok) == int(WorkPlaceDialogId::Ok)
                      && int(ChildDialogId::Cancel) == int(WorkPlaceDialogId::Cancel));
        // This comes last because it ends the dialog whose edits were read and filled above. The
        // click that opened the dialog returns only after it.
        QTest::mouseClick(FindControl<QPushButton>(dialog, answer.ok ? ChildDialogId::Ok : ChildDialogId::Cancel),
                          Qt::LeftButton);
    });
}

QList<QStringList> ListRows(const QTreeWidget *list)
{
    // Reads the rows as displayed, from top to bottom and column by column, in the same shape as
    // RecordRows, so that the two can be compared whole.
    QList<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts.append(list->topLevelItem(i)->text(c));
        rows.append(texts);
    }
    return rows;
}

template<class Entry>
QList<QStringList> RowsOf(const std::vector<Entry> &entries, std::span<const ListColumn<Entry>> columns)
{
    // Goes through the column table, so comparing it with a list checks the column order as well
    // as the texts.
    QList<QStringList> rows;
    for (const Entry &entry : entries)
        rows.append(RowOf(entry, columns));
    return rows;
}

// The rows the list page of `tab` shows for the record.
QList<QStringList> RecordRows(const ApplicantRecord &r, Tab tab)
{
    return tab == Tab::Children ? RowsOf<ChildEntry>(r.children, kChildColumns)
                                : RowsOf<WorkPlaceEntry>(r.workPlaces, kWorkPlaceColumns);
}

// The item dialog's edits, by name, in the order of the list's columns.
template<class Entry, class Id>
QStringList EditsByColumn(std::span<const ListColumn<Entry>> columns, FieldBindings<Entry, Id> fields)
{
    // Pairs a column with the edit bound to the same member of the entry. A column without an edit
    // adds nothing, so the result comes out shorter than the table; the list page test compares
    // the two sizes to catch that.
    QStringList names;
    for (const ListColumn<Entry> &column : columns)
        for (const auto &edit : fields.edits)
            if (edit.member == column.member)
                names.append(ControlName(edit.control));
    return names;
}

void SelectRow(QTreeWidget *list, int row)
{
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the tree widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private:
    // The window of the test function that is running; cleanup() checks it
    // and closes it.
    std::optional<Fixture> fixture_;
    // Removed from disk with its contents when the test object is destroyed.
    QTemporaryDir settingsHome_;

    // The reference is good until cleanup() runs. A second call in one test would destroy the
    // first window and build another.
    Fixture &StartWindow() { return fixture_.emplace(); }

private Q_SLOTS:
    // Nothing the window remembers reaches the real user's settings.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Without a usable folder the redirection below would have nowhere to point, so the run
        // stops here.
        QVERIFY(settingsHome_.isValid());
        // Affects QSettings objects made afterwards, so it has to come before the first window.
        // Both formats are redirected, whichever the program uses.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome_.path());
    }

    // Every question the window asked had an answer waiting: a test that
    // expects none would otherwise pass on "cancel".
    void cleanup()
    {
        // Runs after every test function, including those that build no fixture.
        if (!fixture_)
            return;
        // Copied out first because the list belongs to the fixture. The window is then closed
        // before the check, since a failing QVERIFY2 returns at once and would leave the window
        // open for the next test.
        const QStringList unexpected = fixture_->dialogs.unexpected;
        fixture_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("unexpected questions: ") + unexpected.join(u", ")));
    }

    void startsOnThePersonalPageWithTheDefaults()
    {
        Fixture &f = StartWindow();
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Бланкир"));
        QVERIFY(!f.window.windowIcon().isNull());
        QCOMPARE(f.window.minimumSize(), f.window.maximumSize()); // fixed size

        QStringList captions;
        for (int i = 0; i < f.Tabs()->count(); ++i)
            captions.append(f.Tabs()->tabText(i));
        // The list tabs carry their count in the caption, and a count of zero is written as a
        // word.
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("Персональные данные"), QStringLiteral("Документ"),
                              QStringLiteral("Загран-паспорт"), QStringLiteral("Дети: нет"),
                              QStringLiteral("Места работы: нет")}));
        QCOMPARE(f.CurrentTab(), Tab::Personal);
        QVERIFY(qobject_cast<PersonalPage *>(f.window.CurrentPage()));

        // Buttons left to right, "Печать" the default.
        QList<QPushButton *> buttons;
        for (MainId id : {MainId::Save, MainId::Load, MainId::Print, MainId::Exit})
            buttons.append(f.Control<QPushButton>(id));
        // The words with their mnemonic letters, each its own.
        QCOMPARE(buttons[0]->text(), QStringLiteral("&Сохранить"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("&Загрузить"));
        QCOMPARE(buttons[2]->text(), QStringLiteral("&Печать"));
        QCOMPARE(buttons[3]->text(), QStringLiteral("&Выход"));
        // Compares neighbours by position, so the visual order is tested and not the order of
        // creation.
        for (int i = 1; i < buttons.size(); ++i)
            QVERIFY(buttons[i - 1]->x() < buttons[i]->x());
        QVERIFY(buttons[2]->isDefault());

        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        auto *sex = f.Control<QComboBox>(PersonalId::Sex);
        QCOMPARE(marital->currentText(), QStringLiteral("Холост"));
        QCOMPARE(sex->currentText(), QStringLiteral("Мужской"));
        QStringList items;
        for (int i = 0; i < marital->count(); ++i)
            items.append(marital->itemText(i));
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Холост"), QStringLiteral("Не замужем"), QStringLiteral("Женат"),
                              QStringLiteral("Замужем"), QStringLiteral("Разведен"), QStringLiteral("Разведена")}));
        QCOMPARE(sex->count(), 2);
        QCOMPARE(sex->itemText(1), QStringLiteral("Женский"));
        QCOMPARE(f.Edit(PersonalId::Clearance)->text(), QStringLiteral("Нет"));

        // Opening the window must not change the record, and the edits must show its defaults,
        // such as the clearance that is filled in from the start.
        const ApplicantRecord initial = FreshRecord();
        QCOMPARE(f.record, initial);
        for (const auto &edit : kPersonalEdits)
            QCOMPARE(f.Edit(edit.control)->text(), initial.*edit.member);
    }

    void everyFieldOfTheRecordHasOneControl()
    {
        // Each text and integer of the record is shown by exactly one control
        // of one page; each text of an entry by one edit of its dialog and
        // one column of its list.
        const auto uses = [](const auto &bindings, auto member) {
            // Adds one for each binding whose member pointer equals the wanted one; the comparison
            // counts as 0 or 1.
            int count = 0;
            for (const auto &binding : bindings)
                count += binding.member == member;
            return count;
        };
        // The sum runs over all three pages. Zero would mean a text that nobody can see or edit,
        // and two would mean two controls that can overwrite each other's value on commit.
        for (const auto &field : kApplicantTexts)
            QVERIFY2(uses(kPersonalEdits, field.member) + uses(kDocumentEdits, field.member)
                             + uses(kForeignPassportEdits, field.member)
                         == 1,
                     qPrintable(field.name.toString()));
        for (const auto &field : kApplicantIntegers)
            QVERIFY2(uses(kPersonalCombos, field.member) == 1, qPrintable(field.name.toString()));
        // An entry's text needs both: without the edit it could not be entered, without the column
        // it would not appear in the list.
        for (const auto &field : kChildTexts) {
            QVERIFY2(uses(kChildEdits, field.member) == 1, qPrintable(field.name.toString()));
            QVERIFY2(uses(kChildColumns, field.member) == 1, qPrintable(field.name.toString()));
        }
        for (const auto &field : kWorkPlaceTexts) {
            QVERIFY2(uses(kWorkPlaceEdits, field.member) == 1, qPrintable(field.name.toString()));
            QVERIFY2(uses(kWorkPlaceColumns, field.member) == 1, qPrintable(field.name.toString()));
        }
    }

    void aLoadedRecordShowsInEveryControlAndComesBackWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.vkt"));
        // Two children and three work places: unequal counts, so that a mix-up of the lists would
        // show.
        const ApplicantRecord onFile = FullRecord(2, 3);
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        // Queued before the click, because the window asks for the file while the click is still
        // being handled.
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QCOMPARE(f.record, onFile);

        // Walks a page's binding table, so a field added to the table is covered without a change
        // here. It has to run while that page is the one shown.
        const auto showsRecord = [&](const auto &fields) {
            for (const auto &edit : fields.edits)
                QCOMPARE(f.Edit(edit.control)->text(), onFile.*edit.member);
            for (const auto &combo : fields.combos)
                QCOMPARE(f.Control<QComboBox>(combo.control)->currentIndex(), onFile.*combo.member);
        };
        showsRecord(kPersonalFields);
        f.ClickTab(Tab::Document);
        showsRecord(kDocumentFields);
        f.ClickTab(Tab::ForeignPassport);
        showsRecord(kForeignPassportFields);
        // Each click commits the page being left, so by the end of this walk all pages but the
        // last have written to the record.
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.ClickTab(tab);
            QCOMPARE(ListRows(f.List(tab)), RecordRows(onFile, tab));
        }
        // A failed QCOMPARE inside the lambda returns from the lambda alone, so the test has to
        // ask here whether one failed before it goes on.
        QVERIFY(!QTest::currentTestFailed());

        // The item dialog shows the selected entry, each text in its edit.
        SelectRow(f.List(Tab::WorkPlaces), 1);
        // The work places page is still shown, being the last one in the loop above. The dialog is
        // cancelled, so it cannot alter the row.
        ItemDialogAnswer opened;
        opened.ok = false;
        AnswerNextItemDialog(opened);
        f.ClickChange(Tab::WorkPlaces);
        QTRY_VERIFY(opened.answered);
        QVERIFY(opened.opened);
        for (const auto &edit : kWorkPlaceEdits)
            QCOMPARE(opened.Shown(edit.control), onFile.workPlaces[1].*edit.member);

        // Every page committed what it showed, unchanged.
        f.ClickTab(Tab::Personal);
        // Equality with the file's record shows that going through the controls neither cut nor
        // reformatted a text.
        QCOMPARE(f.record, onFile);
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
        QString childrenCaption;
        QString yes;
        int polls = 0;
        // RunMainWindow returns only when the window has closed, so everything that needs the open
        // window has to happen in this timer.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            // The cast gives null until the main window is the active modal widget, and the tick
            // is then skipped.
            auto *window = qobject_cast<MainDialog *>(QApplication::activeModalWidget());
            if (!window)
                return;
            surname = FindControl<QLineEdit>(window, PersonalId::Surname)->text();
            childrenCaption = window->Tabs()->tabText(MainDialog::TabIndex(Tab::Children));
            // Waits for the file for up to 500 ticks of 10 ms, about five seconds, and then goes
            // on with an empty surname. The window still closes, and the test fails on the
            // comparison below instead of hanging.
            if (surname.isEmpty() && ++polls < 500)
                return; // the file is read just after the window opens
            // The box is built and not shown; the text of its Yes button tells which language Qt's
            // own buttons use while the window is open.
            QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes);
            yes = box.button(QMessageBox::Yes)->text();
            // Stopped before leaving, because rejecting the window asks the exit question and a
            // further tick must not reject it again.
            poll.stop();
            window->reject();
        });
        poll.start();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Бланкир")); // as main() sets it
        RunMainWindow(record, dialogs, path);

        QCOMPARE(surname, FullRecord().surname);
        // The tabs count what the file held from the start.
        QCOMPARE(childrenCaption, QStringLiteral("Дети: %1").arg(FullRecord().ChildCount()));
        // Qt would append the display name to every other caption.
        QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
        QVERIFY2(yes.contains(QStringLiteral("Да")), qPrintable(yes));
        QCOMPARE(dialogs.exitQuestions, 1);
        QVERIFY(dialogs.errors.isEmpty());
        // The Russian came from the window's translation, which is gone with it.
        QMessageBox after(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes);
        QVERIFY(!after.button(QMessageBox::Yes)->text().contains(QStringLiteral("Да")));
    }

    void everyEditShowsTheBeginningOfItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        // Eight times 23 characters less the trimmed last space makes 183: wider than the edits,
        // yet below their limit of 254 characters, so nothing is cut and the record can be
        // compared whole at the end.
        const QString longText = QStringLiteral("Скопинский-Задунайский ").repeated(8).trimmed();
        ApplicantRecord onFile = FullRecord(1, 1);
        for (const auto &field : kApplicantTexts)
            onFile.*field.member = longText;
        onFile.children[0] = {longText, longText};
        onFile.workPlaces[0] = {longText, longText, longText, longText};
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        const auto showsStart = [](QWidget *root, const QString &where) {
            const QList<QLineEdit *> edits = root->findChildren<QLineEdit *>();
            QVERIFY(!edits.isEmpty());
            for (QLineEdit *edit : edits) {
                // Guards the test itself: a text that fits its edit would show its beginning
                // wherever the cursor stood.
                QVERIFY2(edit->width() < edit->fontMetrics().horizontalAdvance(edit->text()),
                         qPrintable(where + QStringLiteral(": the text fits, proving nothing")));
                QVERIFY2(edit->cursorPosition() == 0, qPrintable(where + u' ' + edit->objectName()));
            }
        };
        for (Tab tab : {Tab::Personal, Tab::Document, Tab::ForeignPassport}) {
            f.ClickTab(tab);
            showsStart(f.window.CurrentPage(), f.TabText(tab));
        }
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.ClickTab(tab);
            SelectRow(f.List(tab), 0);
            // The cursor positions have to be read inside the dialog, and ItemDialogAnswer keeps
            // only texts, so this uses a timer of its own. The findings are collected in a string
            // and checked once the dialog is gone.
            QString failure;
            QTimer::singleShot(0, qApp, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                    if (edit->cursorPosition() != 0)
                        failure += edit->objectName() + u' ';
                // Closing without OK leaves the row as it was, which the last comparison of the
                // record depends on.
                dialog->close();
            });
            f.ClickChange(tab);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // Back on the first page (focused on its first edit): still the beginning.
        f.ClickTab(Tab::Personal);
        showsStart(f.window.CurrentPage(), QStringLiteral("again"));
        // The pages have been committed several times on the way, and none of the long texts was
        // changed by it.
        QCOMPARE(f.record, onFile);
    }

    void theIncompleteFileQuestionSaysWhatLoadedOverIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.vkt"));
        // The applicant and the list counts, cut inside the second child.
        const ApplicantRecord full = FullRecord(2, 1);
        // The encoded record has one value per line, so cutting the list of lines cuts the file at
        // a known value.
        const QList<QByteArray> lines = EncodeRecord(full).split('\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.mid(0, 26).join('\n') + '\n');
        file.close();

        Fixture &f = StartWindow();
        QString surnameShown;
        // Runs while the question is pending and so tells what the clerk sees behind it: the
        // window shows the loaded surname before the answer is given.
        f.dialogs.whileAskingIncomplete = [&f, &surnameShown] { surnameShown = f.Edit(PersonalId::Surname)->text(); };
        f.dialogs.openPaths = {path};
        f.dialogs.keepIncompleteAnswers = {true};
        f.Click(MainId::Load);
        QCOMPARE(surnameShown, full.surname);
        QCOMPARE(f.dialogs.incompleteQuestions.size(), 1);
        const QString question = f.dialogs.incompleteQuestions[0];
        // The counts are taken from the record as it was kept, so the question has to state what
        // was really read and not what the file had announced.
        for (const QString &part : {path, QStringLiteral("перед строкой 27"), full.surname,
                                    QStringLiteral("детей — %1").arg(f.record.ChildCount()),
                                    QStringLiteral("мест работы — %1").arg(f.record.WorkPlaceCount())})
            QVERIFY2(question.contains(part), qPrintable(question + QStringLiteral(" lacks ") + part));
    }

    void aUtf8FileLoadsWithOneNoticeNamingWhatCannotBeSaved()
    {
        QTemporaryDir dir;
        const QString utf8 = dir.filePath(QStringLiteral("utf8.vkt"));
        const QString cp1251 = dir.filePath(QStringLiteral("cp1251.vkt"));
        ApplicantRecord record = FullRecord(0, 0);
        QVERIFY(WriteRecordFile(cp1251, record).Ok());
        // The same record as another tool writes it: UTF-8, with letters the
        // code page lacks standing in for two placeholders.
        record.givenName = QStringLiteral("@1@");
        record.birthPlace = QStringLiteral("@2@");
        QString text = FromCp1251(EncodeRecord(record));
        text.replace(QStringLiteral("@1@"), QStringLiteral("Jürgen"));
        text.replace(QStringLiteral("@2@"), QStringLiteral("Αθήνα ü"));
        QFile file(utf8);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        Fixture &f = StartWindow();
        // One path for each of the two clicks, taken in this order.
        f.dialogs.openPaths = {cp1251, utf8};
        f.Click(MainId::Load);
        // A file in the usual code page loads without a word, so the notice counted below belongs
        // to the UTF-8 file.
        QVERIFY(f.dialogs.notices.isEmpty());
        f.Click(MainId::Load);
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
        QCOMPARE(f.record.givenName, QStringLiteral("Jürgen"));
        QCOMPARE(f.dialogs.notices.size(), 1);
        const QString notice = f.dialogs.notices[0];
        for (const QString &part : {utf8, QStringLiteral("UTF-8"), QStringLiteral("Windows-1251"),
                                    QStringLiteral("«ü»"), QStringLiteral("«Α»"), QStringLiteral("«ή»")})
            QVERIFY2(notice.contains(part), qPrintable(notice + QStringLiteral(" lacks ") + part));
        // Only letters the code page lacks may be listed. The J of the same name is plain Latin
        // and can be saved.
        QVERIFY2(!notice.contains(QStringLiteral("«J»")), qPrintable(notice));
    }

    void aRefusedCharacterIsNamedBesideTheField()
    {
        Fixture &f = StartWindow();
        // The paste contains one character that cannot be stored, so all of it is refused and the
        // three letters typed before stay.
        QLineEdit *name = f.Edit(PersonalId::GivenName);
        Type(name, QStringLiteral("Мар"));
        Paste(name, QStringLiteral("Мария😀"));
        QCOMPARE(name->text(), QStringLiteral("Мар"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), RefusalNote(QStringLiteral("😀")));
        QVERIFY(QToolTip::text().contains(QStringLiteral("😀")));
        // Hidden by hand so that the next wait cannot be satisfied by the tip of the first
        // refusal.
        QToolTip::hideText();
        Type(name, QStringLiteral("ü"));
        QCOMPARE(name->text(), QStringLiteral("Мар"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), RefusalNote(QStringLiteral("ü")));
        QToolTip::hideText();
    }

    void itemDialogsKeepTheirOwnCaptions()
    {
        ChildEntry child;
        WorkPlaceEntry place;
        // The dialogs are built but not run, since the caption is set as soon as they exist.
        QCOMPARE(ChildDialog(&child).windowTitle(), QStringLiteral("Данные о ребенке"));
        QCOMPARE(WorkPlaceDialog(&place).windowTitle(), QStringLiteral("Место работы"));
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Бланкир"));
        // Has to clear a display name that is already set, as it is by the time the program's
        // window opens.
        UsePlainCaptions();
        QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
    }

    void recentRecordsAreKeptAcrossRuns()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The inner block ends the first QSettings, which writes the file, so the second one
            // below reads from disk as a new run would.
            QSettings settings(ini, QSettings::IniFormat);
            RecentRecords recent(settings);
            QVERIFY(recent.Files().isEmpty());
            QVERIFY(recent.LastFolder().isEmpty());
            // Numbers 0 to kMaxFiles + 1 go in, two more than fit, so 0 and 1 drop out.
            // Remembering 3 again moves it to the front without pushing another one out, and the
            // last number of the loop comes second.
            for (int i = 0; i < RecentRecords::kMaxFiles + 2; ++i)
                recent.Remember(dir.filePath(QStringLiteral("%1.vkt").arg(i)));
            recent.Remember(dir.filePath(QStringLiteral("3.vkt"))); // again: to the front, once
        }
        QSettings settings(ini, QSettings::IniFormat);
        const RecentRecords recent(settings);
        const QStringList files = recent.Files();
        QCOMPARE(files.size(), RecentRecords::kMaxFiles);
        QCOMPARE(files[0], dir.filePath(QStringLiteral("3.vkt")));
        QCOMPARE(files[1], dir.filePath(QStringLiteral("%1.vkt").arg(RecentRecords::kMaxFiles + 1)));
        QCOMPARE(files.count(dir.filePath(QStringLiteral("3.vkt"))), 1);
        QVERIFY(!files.contains(dir.filePath(QStringLiteral("0.vkt"))));
        QCOMPARE(recent.LastFolder(), QDir(dir.path()).absolutePath());
    }

    void aDroppedRecordFileLoadsAsLoadDoes()
    {
        QTemporaryDir dir;
        // The extension is in capitals on purpose: a record file has to be recognised whatever its
        // case.
        const QString path = dir.filePath(QStringLiteral("dropped.VKT"));
        const ApplicantRecord onFile = FullRecord(1, 2);
        QVERIFY(WriteRecordFile(path, onFile).Ok());
        const QString text = dir.filePath(QStringLiteral("note.txt"));
        // The text file holds a valid record, so refusing it can rest on nothing but its name.
        QVERIFY(WriteRecordFile(text, FullRecord(0, 0)).Ok());

        Fixture &f = StartWindow();
        // Sends the drop even if the enter event was refused, and returns the answer to the enter
        // event. The check that the record stayed empty therefore covers the drop handler as well.
        const auto drop = [](QWidget *target, const QString &file) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
            // A file manager may offer the path as text too. An edit would gladly insert that, so
            // it is included to prove that the window takes the file first.
            data.setText(file);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            return accepted;
        };
        QVERIFY(!drop(&f.window, text)); // not a record file: refused, nothing loaded
        QVERIFY(f.record.surname.isEmpty());

        // On an edit it loads too, instead of landing there as text.
        Type(f.Edit(PersonalId::Patronymic), QStringLiteral("набрано"));
        QVERIFY(drop(f.Edit(PersonalId::Surname), path));
        // The patronymic typed just before is gone too: a load replaces the whole record, edits on
        // the shown page included.
        QCOMPARE(f.record, onFile);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), onFile.surname);
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 2"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A failure says so, as after "Загрузить".
        QFile::remove(path);
        // The file no longer exists, yet the drag is still accepted, because the name alone
        // decides that. The failure appears when the file is read.
        QVERIFY(drop(&f.window, path));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Загрузка: ")), qPrintable(f.dialogs.errors[0]));
    }

    void buttonsAnswerTheirKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The tag under which the scripted dialogs note a question that had no answer waiting.
        QTest::addColumn<QString>("question");
        // Alt goes with the Cyrillic letter underlined on the button, Ctrl with the customary
        // Latin one. Exit has no Ctrl row.
        QTest::newRow("Alt+С") << int(u'С') << int(Qt::AltModifier) << QStringLiteral("save");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringLiteral("save");
        QTest::newRow("Alt+З") << int(u'З') << int(Qt::AltModifier) << QStringLiteral("open");
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << QStringLiteral("open");
        QTest::newRow("Alt+П") << int(u'П') << int(Qt::AltModifier) << QStringLiteral("printer");
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << QStringLiteral("printer");
        QTest::newRow("Alt+В") << int(u'В') << int(Qt::AltModifier) << QStringLiteral("exit");
    }

    void buttonsAnswerTheirKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, question);
        Fixture &f = StartWindow();
        QLineEdit *surname = f.Edit(PersonalId::Surname);
        // The keys are sent to a focused edit, where a letter could be taken as typing; they must
        // reach the button from there.
        surname->setFocus();
        // Sent as the key itself: QTest's key names know only Latin-1 letters.
        QTest::sendKeyEvent(QTest::Click, surname, Qt::Key(key), QString(), Qt::KeyboardModifiers(modifiers));
        // Each asked its own question (print one per job), which went
        // unanswered; nothing was typed. A mnemonic clicks a moment later.
        QTRY_VERIFY(!f.dialogs.unexpected.isEmpty());
        // Compares the number of matching questions with the number of all, because printing asks
        // twice, once per job, while the others ask once.
        QCOMPARE(f.dialogs.unexpected.constFirst(), question);
        QCOMPARE(f.dialogs.unexpected.count(question), f.dialogs.unexpected.size());
        // These questions were meant to go unanswered, so they are cleared before cleanup() would
        // report them.
        f.dialogs.unexpected.clear();
        QVERIFY(f.Edit(PersonalId::Surname)->text().isEmpty()); // the page may be a new one
        QVERIFY(f.record.surname.isEmpty());
    }

    void listPageButtonsHaveTheirOwnLetters()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Children);
        ItemDialogAnswer answer;
        answer.Enter(ChildDialogId::FullName, QStringLiteral("Пётр"));
        // Has to keep looking, because the mnemonic presses its button a moment after the key and
        // the first look may find no dialog yet.
        AnswerNextItemDialog(answer, true);
        QTest::sendKeyEvent(QTest::Click, f.List(Tab::Children), Qt::Key(u'Д'), QString(), Qt::AltModifier);
        QTRY_VERIFY(answer.answered);
        QVERIFY(answer.opened);
        f.window.activateWindow(); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        SelectRow(f.List(Tab::Children), 0);
        QTest::sendKeyEvent(QTest::Click, f.List(Tab::Children), Qt::Key(u'У'), QString(), Qt::AltModifier);
        // Waited for, since the delete button is also clicked with a delay after its key.
        QTRY_COMPARE(f.List(Tab::Children)->topLevelItemCount(), 0);
        // The letters differ from one another and from the window's buttons.
        QSet<QChar> letters;
        for (QPushButton *button : f.window.findChildren<QPushButton *>()) {
            // The letter after the ampersand is the mnemonic. A button without one fails, as does
            // a letter used twice, since the key would then no longer press one definite button.
            const qsizetype amp = button->text().indexOf(u'&');
            QVERIFY2(amp >= 0, qPrintable(button->text()));
            QVERIFY2(!letters.contains(button->text().at(amp + 1)), qPrintable(button->text()));
            letters.insert(button->text().at(amp + 1));
        }
        QCOMPARE(letters.size(), 8); // five on the window, three on the list page
    }

    void everyInputHasANameForScreenReaders()
    {
        Fixture &f = StartWindow();
        QStringList nameless;
        int inputs = 0;
        // Counts each input it finds, so that a page that did not open or a search that found
        // nothing shows up in the total and does not pass as "nobody is nameless".
        const auto check = [&](QWidget *root, const QString &where) {
            for (QWidget *w : root->findChildren<QWidget *>()) {
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QTreeWidget *>(w))
                    continue;
                ++inputs;
                // On Linux Qt reports a drop-down list's current item as its
                // name and the label as a relation; the widget's own name is
                // what every platform gets.
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                if (!a || a->text(QAccessible::Name).trimmed().isEmpty() || w->accessibleName().trimmed().isEmpty())
                    nameless.append(where + u' ' + w->objectName());
            }
        };
        for (int i = 0; i < f.Tabs()->count(); ++i) {
            f.Tabs()->setCurrentIndex(i);
            check(f.window.CurrentPage(), f.Tabs()->tabText(i));
        }
        ChildEntry child;
        WorkPlaceEntry place;
        ChildDialog childDialog(&child);
        WorkPlaceDialog placeDialog(&place);
        check(&childDialog, childDialog.windowTitle());
        check(&placeDialog, placeDialog.windowTitle());
        // In order: the personal page, the two passport pages, the two lists, the child dialog and
        // the work place dialog. Adding an input means changing this sum.
        QCOMPARE(inputs, 12 + 4 + 4 + 1 + 1 + 2 + 4);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u", ")));

        // The label's words, without the colon.
        f.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Personal));
        QCOMPARE(QAccessible::queryAccessibleInterface(f.Edit(PersonalId::Surname))->text(QAccessible::Name),
                 QStringLiteral("Фамилия"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::Sex)->accessibleName(), QStringLiteral("Пол"));
        QCOMPARE(QAccessible::queryAccessibleInterface(FindControl<QLineEdit>(&placeDialog, WorkPlaceDialogId::LeftOn))
                     ->text(QAccessible::Name),
                 QStringLiteral("Уволен"));
    }

    // A mark is the style's warning sign, inside an edit and beside a list
    // alike, however late the sign is looked up.
    void theMarksShowTheStylesWarningSign()
    {
        Fixture &f = StartWindow(); // an empty record: no surname
        const QIcon warning = f.window.style()->standardIcon(QStyle::SP_MessageBoxWarning);
        QVERIFY(!warning.isNull());

        QLineEdit *surname = f.Edit(PersonalId::Surname);
        // An empty surname is worth a note, so the mark is there from the start without any
        // typing.
        QVERIFY(!NoteBeside(surname).isEmpty());
        QCOMPARE(surname->actions().size(), 1);
        const QIcon inside = surname->actions().constFirst()->icon();
        QVERIFY(!inside.isNull());
        // Icons cannot be compared directly, so they are drawn at several sizes and the images
        // compared.
        for (const int side : {12, 16, 32})
            QCOMPARE(inside.pixmap(side, side).toImage(), warning.pixmap(side, side).toImage());

        // A female status for a man.
        f.Control<QComboBox>(PersonalId::Sex)->setCurrentIndex(0);
        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        marital->setCurrentIndex(3);
        QVERIFY(!NoteBeside(marital).isEmpty());
        // The mark beside a drop-down list is a label of its own. It is found by its accessible
        // name together with the note it describes, so marks of other fields are passed over.
        QLabel *beside = nullptr;
        for (QLabel *label : f.window.findChildren<QLabel *>())
            if (label->accessibleName() == u"Замечание" && label->accessibleDescription() == NoteBeside(marital))
                beside = label;
        QVERIFY(beside);
        QVERIFY(!beside->pixmap().isNull());
        // The same size as the label, so the sign is neither cut off nor stretched.
        QCOMPARE(beside->pixmap().size(), beside->size());
        beside->grab(); // drawn, as on the screen
        QCOMPARE(beside->pixmap().toImage(), warning.pixmap(beside->size()).toImage());
    }

    void aNoteAppearsBesideItsFieldAndGoesWhenCorrected()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Document);
        // Two groups of two digits pass without a note. The fifth digit brings one, and removing
        // it takes the note away, so the check runs at each keystroke and not only when the page
        // is left.
        QLineEdit *series = f.Edit(PassportId::Series);
        Type(series, QStringLiteral("45 01"));
        QVERIFY2(NoteBeside(series).isEmpty(), qPrintable(NoteBeside(series)));
        Type(series, QStringLiteral("7"));
        const QString note = NoteBeside(series);
        QVERIFY2(note.contains(QStringLiteral("четыре цифры")), qPrintable(note));
        QCOMPARE(series->accessibleDescription(), note);
        // Beside the field, nothing else: no dialog, and the text as typed.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &f.window);
        QCOMPARE(series->text(), QStringLiteral("45 017"));
        QTest::keyClick(series, Qt::Key_Backspace);
        QVERIFY(NoteBeside(series).isEmpty());
        QVERIFY(series->accessibleDescription().isEmpty());

        // Drop-down lists have theirs too: a female status for a man.
        f.ClickTab(Tab::Personal);
        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        auto *sex = f.Control<QComboBox>(PersonalId::Sex);
        sex->setCurrentIndex(0);
        marital->setCurrentIndex(3); // "Замужем"
        QVERIFY2(NoteBeside(marital).contains(QStringLiteral("Замужем")), qPrintable(NoteBeside(marital)));
        // The status list itself is not touched here: its note depends on two fields, so changing
        // the other one has to refresh it.
        sex->setCurrentIndex(1);
        QVERIFY(NoteBeside(marital).isEmpty());

        // On a list page, per row.
        f.ClickTab(Tab::Children);
        ItemDialogAnswer answer;
        // February has no 31st day, so the entry is accepted by the dialog and marked in the list.
        answer.Enter(ChildDialogId::FullName, QStringLiteral("Пётр"))
            .Enter(ChildDialogId::BirthDateAndPlace, QStringLiteral("31.02.2015 г. Москва"));
        AnswerNextItemDialog(answer);
        f.ClickAdd(Tab::Children);
        QTRY_VERIFY(answer.answered);
        // The pointer is used again after the change below, which works because a change rewrites
        // the row in place and does not build a new item.
        QTreeWidgetItem *row = f.List(Tab::Children)->topLevelItem(0);
        QVERIFY2(row->toolTip(0).contains(QStringLiteral("31.02.2015")), qPrintable(row->toolTip(0)));
        QVERIFY(!row->icon(0).isNull());
        SelectRow(f.List(Tab::Children), 0);
        ItemDialogAnswer fixed;
        fixed.Enter(ChildDialogId::BirthDateAndPlace, QStringLiteral("28.02.2015 г. Москва"));
        AnswerNextItemDialog(fixed);
        f.ClickChange(Tab::Children);
        QTRY_VERIFY(fixed.answered);
        QVERIFY2(row->toolTip(0).isEmpty(), qPrintable(row->toolTip(0)));
        QVERIFY(row->icon(0).isNull());
    }

    void notesNeverChangeTheSavedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.vkt"));
        // Notes on nearly every page: dates out of the calendar, a wrong
        // series, a female status for a man, a child born before the applicant.
        ApplicantRecord withNotes = FullRecord(1, 2);
        withNotes.birthDate = QStringLiteral("31.02.1975");
        withNotes.idSeries = QStringLiteral("4501 7");
        withNotes.sex = 0;
        withNotes.maritalStatus = 3;
        withNotes.children[0].birthDateAndPlace = QStringLiteral("1950 г. Тула");
        withNotes.workPlaces[1].leftOn = QStringLiteral("13.2001");
        // Makes sure the record really does draw notes, otherwise the comparison of the bytes
        // would prove nothing.
        QVERIFY(!CheckRecord(withNotes, QDate::currentDate()).empty());
        QVERIFY(WriteRecordFile(path, withNotes).Ok());
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Compared byte for byte later, which also covers line ends and the order of the values.
        const QByteArray bytes = original.readAll();

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QVERIFY(!NoteBeside(f.Edit(PersonalId::BirthDate)).isEmpty());
        // Through every page, each checked as it is shown.
        for (int i = 0; i < f.Tabs()->count(); ++i)
            f.Tabs()->setCurrentIndex(i);
        // Saved under another name, so that the original stays on disk for comparison.
        const QString resaved = dir.filePath(QStringLiteral("resaved.vkt"));
        f.dialogs.savePaths = {resaved};
        f.Click(MainId::Save);
        QFile saved(resaved);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);

        // Typed to a note and back: the same file as typed without one.
        f.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Personal));
        // Looked up again, because going through the tabs has replaced the page.
        QLineEdit *birth = f.Edit(PersonalId::BirthDate);
        birth->clear();
        Type(birth, QStringLiteral("12.04.1975"));
        QVERIFY(NoteBeside(birth).isEmpty());
        const QString corrected = dir.filePath(QStringLiteral("corrected.vkt"));
        f.dialogs.savePaths = {corrected};
        f.Click(MainId::Save);
        // Differs from the loaded record in the birth date alone: the other values that carry
        // notes have to be saved just as they were.
        ApplicantRecord expected = withNotes;
        expected.birthDate = QStringLiteral("12.04.1975");
        QFile correctedFile(corrected);
        QVERIFY(correctedFile.open(QIODevice::ReadOnly));
        QCOMPARE(correctedFile.readAll(), EncodeRecord(expected));
    }

    void typedTextReachesTheRecordOnlyAtTheTabChange()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Иванова"));
        Type(f.Edit(PersonalId::FormerSurname2), QStringLiteral("Сидорова"));
        Type(f.Edit(PersonalId::ResidenceLine2), QStringLiteral("д. 5, кв. 17"));
        f.Control<QComboBox>(PersonalId::MaritalStatus)->setCurrentIndex(3);
        f.Control<QComboBox>(PersonalId::Sex)->setCurrentIndex(1);
        // The page still holds the changes; the record keeps its defaults, 0 for the marital
        // status among them.
        QVERIFY(f.record.surname.isEmpty());
        QCOMPARE(f.record.maritalStatus, 0);

        // Clicking the tab already shown changes nothing.
        Page *shown = f.window.CurrentPage();
        f.ClickTab(Tab::Personal);
        QVERIFY(f.window.CurrentPage() == shown);
        QVERIFY(f.record.surname.isEmpty());

        f.ClickTab(Tab::Document);
        QVERIFY(qobject_cast<DocumentPage *>(f.window.CurrentPage()));
        QCOMPARE(f.record.surname, QStringLiteral("Иванова"));
        QCOMPARE(f.record.formerSurname2, QStringLiteral("Сидорова"));
        QCOMPARE(f.record.residenceLine2, QStringLiteral("д. 5, кв. 17"));
        QCOMPARE(f.record.maritalStatus, 3);
        QCOMPARE(f.record.sex, 1);
        // A field nobody touched is committed with the text it showed, so its default survives.
        QCOMPARE(f.record.clearance, QStringLiteral("Нет"));

        // The page is filled from the record again, which shows that the values can be read back
        // as well as written.
        f.ClickTab(Tab::Personal);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Иванова"));
        QCOMPARE(f.Edit(PersonalId::FormerSurname2)->text(), QStringLiteral("Сидорова"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentText(), QStringLiteral("Замужем"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::Sex)->currentText(), QStringLiteral("Женский"));
    }

    void theTwoPassportPagesWriteTheirOwnFields()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Document);
        Type(f.Edit(PassportId::Series), QStringLiteral("46 03"));
        Type(f.Edit(PassportId::IssuedBy), QStringLiteral("ОВД г. Королёва"));
        f.ClickTab(Tab::ForeignPassport);
        QVERIFY(qobject_cast<ForeignPassportPage *>(f.window.CurrentPage()));
        // Both pages use the same PassportId values, so this edit belongs to the page now shown.
        // Being empty proves that the first page's series did not leak into it.
        QVERIFY(f.Edit(PassportId::Series)->text().isEmpty());
        QVERIFY(f.Edit(PassportId::IssuedBy)->text().isEmpty());
        Type(f.Edit(PassportId::Series), QStringLiteral("51"));
        Type(f.Edit(PassportId::Number), QStringLiteral("7654321"));
        f.ClickTab(Tab::Document);
        QCOMPARE(f.Edit(PassportId::Series)->text(), QStringLiteral("46 03"));
        QVERIFY(f.Edit(PassportId::Number)->text().isEmpty());
        f.ClickTab(Tab::ForeignPassport);
        QCOMPARE(f.Edit(PassportId::Series)->text(), QStringLiteral("51"));
        QCOMPARE(f.Edit(PassportId::Number)->text(), QStringLiteral("7654321"));
        // A new page takes the focus, ready for typing.
        QCOMPARE(QApplication::focusWidget(), f.Edit(PassportId::Series));

        // The keyboard changes tabs too, through the same commit.
        Type(f.Edit(PassportId::IssuedOn), QStringLiteral("01.02.2010"));
        QTest::keyClick(f.Edit(PassportId::IssuedOn), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.CurrentTab(), Tab::Children);
        QCOMPARE(f.record.fpIssuedOn, QStringLiteral("01.02.2010"));
        // The focus has moved to the children page by now, so the key goes to whichever widget has
        // it and must work from there too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.CurrentTab(), Tab::ForeignPassport);

        // The id fields belong to the first passport page and the fp fields to the second. What
        // was left empty on one page must stay empty although the other page has a value under the
        // same control id.
        QCOMPARE(f.record.idSeries, QStringLiteral("46 03"));
        QCOMPARE(f.record.idIssuedBy, QStringLiteral("ОВД г. Королёва"));
        QVERIFY(f.record.idNumber.isEmpty());
        QCOMPARE(f.record.fpSeries, QStringLiteral("51"));
        QCOMPARE(f.record.fpNumber, QStringLiteral("7654321"));
        QVERIFY(f.record.fpIssuedBy.isEmpty());
        QVERIFY(f.record.residenceLine2.isEmpty()); // the same id as the series, on the personal page
    }

    void listPagesEditRowsAndCommitThemWhole_data()
    {
        // One test body runs for both list pages; a row supplies whatever differs between them,
        // and the edits are looked up by column so that texts can be compared by index.
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QStringList>("edits"); // the item dialog's edits, in column order
        QTest::addColumn<QString>("dialogCaption");
        QTest::addColumn<QString>("tabWord");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("children") << Tab::Children << EditsByColumn<ChildEntry>(kChildColumns, kChildFields)
                                  << QStringLiteral("Данные о ребенке") << QStringLiteral("Дети")
                                  << QStringList{QStringLiteral("Имя"), QStringLiteral("Дата и место рождения")}
                                  << QList<int>{200, 300};
        QTest::newRow("work places") << Tab::WorkPlaces
                                     << EditsByColumn<WorkPlaceEntry>(kWorkPlaceColumns, kWorkPlaceFields)
                                     << QStringLiteral("Место работы") << QStringLiteral("Места работы")
                                     << QStringList{QStringLiteral("Поступил"), QStringLiteral("Уволен"),
                                                    QStringLiteral("Наименование места"), QStringLiteral("Адрес")}
                                     << QList<int>{100, 100, 200, 200};
    }

    void listPagesEditRowsAndCommitThemWhole()
    {
        QFETCH(Tab, tab);
        QFETCH(QStringList, edits);
        QFETCH(QString, dialogCaption);
        QFETCH(QString, tabWord);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, widths);

        Fixture &f = StartWindow();
        f.ClickTab(tab);
        auto *list = f.List(tab);
        QCOMPARE(edits.size(), list->columnCount()); // every column has its edit
        QStringList shownHeadings;
        QList<int> shownWidths;
        for (int c = 0; c < list->columnCount(); ++c) {
            shownHeadings.append(list->headerItem()->text(c));
            shownWidths.append(list->columnWidth(c));
        }
        QCOMPARE(shownHeadings, headings);
        QCOMPARE(shownWidths, widths);

        // Makes a different text for every cell, for example "А 0" and "А 1", so that two swapped
        // columns cannot go unnoticed.
        const auto rowOf = [&](const QString &name) {
            QStringList texts;
            for (int c = 0; c < edits.size(); ++c)
                texts.append(QStringLiteral("%1 %2").arg(name).arg(c));
            return texts;
        };
        // Adds one row through the dialog. It also checks that the dialog opens empty each time,
        // so nothing typed for an earlier entry, cancelled or not, turns up again.
        const auto add = [&](const QStringList &texts, bool ok) {
            ItemDialogAnswer answer;
            for (int c = 0; c < edits.size(); ++c)
                answer.typed[edits[c]] = texts[c];
            answer.ok = ok;
            AnswerNextItemDialog(answer);
            f.ClickAdd(tab);
            QTRY_VERIFY(answer.answered);
            QVERIFY(answer.opened);
            QCOMPARE(answer.caption, dialogCaption);
            QCOMPARE(answer.shown.size(), size_t(edits.size()));
            for (const QString &edit : edits)
                QVERIFY2(answer.shown[edit].isEmpty(), "a new entry starts empty");
        };

        // Added rows go after the last one, unselected.
        add(rowOf(QStringLiteral("А")), true);
        add(rowOf(QStringLiteral("Б")), true);
        add(rowOf(QStringLiteral("В")), true);
        add(rowOf(QStringLiteral("Отменённая")), false);
        // One empty string per column, which is how a row without any text reads back.
        const QStringList empty(edits.size());
        add(empty, true); // OK with nothing typed still appends a row
        QList<QStringList> expected
            = {rowOf(QStringLiteral("А")), rowOf(QStringLiteral("Б")), rowOf(QStringLiteral("В")), empty};
        QCOMPARE(ListRows(list), expected);
        QVERIFY(list->selectedItems().isEmpty());

        // Edit and Delete with no row selected do nothing.
        ItemDialogAnswer none;
        // The click returns at once because no dialog opens, so the timer fires later, while
        // QTRY_VERIFY processes events, and finds none.
        AnswerNextItemDialog(none);
        f.ClickChange(tab);
        QTRY_VERIFY(none.answered);
        QVERIFY(!none.opened);
        f.ClickDelete(tab);
        QCOMPARE(ListRows(list), expected);

        // Edit shows the selected row; Cancel keeps it.
        SelectRow(list, 1);
        ItemDialogAnswer cancelled;
        // Typed and then cancelled, to show that the row is written on OK and not while typing.
        cancelled.typed[edits.last()] = QStringLiteral("не то");
        cancelled.ok = false;
        AnswerNextItemDialog(cancelled);
        f.ClickChange(tab);
        QTRY_VERIFY(cancelled.answered);
        QVERIFY(cancelled.opened);
        for (int c = 0; c < edits.size(); ++c)
            QCOMPARE(cancelled.shown[edits[c]], expected[1][c]);
        QCOMPARE(ListRows(list), expected);

        // OK rewrites the row from the dialog: only the changed column differs.
        ItemDialogAnswer changed;
        // The other edits are left alone and return the text they opened with, so the row keeps
        // its remaining columns.
        changed.typed[edits[1]] = QStringLiteral("изменено");
        AnswerNextItemDialog(changed);
        f.ClickChange(tab);
        QTRY_VERIFY(changed.answered);
        expected[1][1] = QStringLiteral("изменено");
        QCOMPARE(ListRows(list), expected);

        // None of this has reached the record; the tab counts the rows shown.
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        // Three named rows and the empty one make four; the cancelled one was not added.
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 4"));

        // Delete takes the selected row at once, without a question, and
        // leaves no row selected: a second click deletes nothing more.
        SelectRow(list, 1);
        f.ClickDelete(tab);
        expected.removeAt(1);
        QCOMPARE(ListRows(list), expected);
        QVERIFY(list->selectedItems().isEmpty());
        // One single and one double click with no row selected must both leave the list alone, so
        // an impatient clerk loses one row and not several.
        f.ClickDelete(tab);
        f.OnListPage(
            tab, [&f](auto id) { QTest::mouseDClick(f.Control<QPushButton>(decltype(id)::Delete), Qt::LeftButton); });
        QCOMPARE(ListRows(list), expected);
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 3"));

        f.ClickTab(Tab::Personal);
        // Leaving the page replaces the record's entries with all the rows shown, in their order.
        QCOMPARE(RecordRows(f.record, tab), expected);
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 3"));

        // Back on the page, the rows are as committed; deleting them all
        // empties the list and the caption says so after the next change.
        f.ClickTab(tab);
        // The list belongs to a new page now, so the earlier pointer is not used again.
        list = f.List(tab);
        QCOMPARE(ListRows(list), expected);
        while (list->topLevelItemCount() > 0) {
            // Selected anew on each pass, because a delete leaves no row selected and the next
            // click would then do nothing, keeping the loop going for ever.
            SelectRow(list, 0);
            f.ClickDelete(tab);
        }
        f.ClickTab(Tab::Document);
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": нет"));
    }

    void saveCommitsThePageAndTheCaptionsFollowTheRecord()
    {
        QTemporaryDir dir;
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Children);
        // The two rows exist on the page alone until the first click on Save.
        for (const QString &name : {QStringLiteral("Пётр"), QStringLiteral("Мария")}) {
            ItemDialogAnswer answer;
            answer.Enter(ChildDialogId::FullName, name)
                .Enter(ChildDialogId::BirthDateAndPlace, QStringLiteral("2001, г. Москва"));
            AnswerNextItemDialog(answer);
            f.Click(ChildrenPageId::Add);
            QTRY_VERIFY(answer.answered);
        }

        // Cancelling the save dialog comes after the commit.
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
        // The dialog was cancelled and no file was written, yet the record holds both children:
        // Save commits the page before it asks for a name.
        QCOMPARE(f.record.ChildCount(), 2);
        QVERIFY(qobject_cast<ChildrenPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(ChildrenPageId::List)).size(), 2);

        const QString path = dir.filePath(QStringLiteral("анкета.vkt"));
        f.dialogs.savePaths = {path};
        f.Click(MainId::Save);
        QVERIFY(f.dialogs.errors.isEmpty());
        ApplicantRecord saved;
        // Read back from disk into a separate record, so the comparison covers writing and reading
        // together.
        QVERIFY(ReadRecordFile(path, saved).Ok());
        QCOMPARE(saved, f.record);
        QCOMPARE(saved.ChildCount(), 2);
        QCOMPARE(saved.children[1].fullName, QStringLiteral("Мария"));
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 2"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A save that fails says where and why.
        const QString nowhere = dir.filePath(QStringLiteral("нет такой папки/анкета.vkt"));
        // The folder in this path is not there, so the file cannot be created.
        f.dialogs.savePaths = {nowhere};
        f.Click(MainId::Save);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не существует")), qPrintable(f.dialogs.errors[0]));

        // Only the save that worked is remembered, and proposed next time.
        QCOMPARE(f.dialogs.remembered, QStringList{path});
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
        // Four saves, four proposals: the first was cancelled and the second succeeded, both with
        // nothing to propose. The third failed and the fourth still proposes the name that worked.
        QCOMPARE(f.dialogs.proposedSavePaths, (QStringList{QString(), QString(), path, path}));
    }

    void loadReplacesWhatThePageShows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("three.vkt"));
        const ApplicantRecord onFile = FullRecord(1, 3);
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.ClickTab(Tab::WorkPlaces);
        ItemDialogAnswer answer;
        // This row is on the page and not yet in the record; the load has to remove it along with
        // the page.
        answer.Enter(WorkPlaceDialogId::StartedOn, QStringLiteral("1990"))
            .Enter(WorkPlaceDialogId::PositionAndPlace, QStringLiteral("прежняя строка"));
        AnswerNextItemDialog(answer);
        f.Click(WorkPlacesPageId::Add);
        QTRY_VERIFY(answer.answered);

        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.record, onFile);
        QVERIFY(qobject_cast<WorkPlacesPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(WorkPlacesPageId::List)), RecordRows(onFile, Tab::WorkPlaces));
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 3"));
        // The caption of a tab that is not shown has to follow the loaded record as well.
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A file that cannot be read leaves the record and the page as they were.
        f.dialogs.openPaths = {dir.filePath(QStringLiteral("нет.vkt"))};
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(dir.filePath(QStringLiteral("нет.vkt"))),
                 qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не найден")), qPrintable(f.dialogs.errors[0]));
        // A failed read must not leave half a record behind.
        QCOMPARE(f.record, onFile);
        QCOMPARE(ListRows(f.Control<QTreeWidget>(WorkPlacesPageId::List)).size(), 3);

        f.ClickTab(Tab::Personal);
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 3"));
        // Leaving the page after the failed load commits the same rows again, and the personal
        // page still shows the loaded person.
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), onFile.surname);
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

        Fixture &f = StartWindow();
        // Typed before the load and not committed by a tab change; it has to survive a "no" all
        // the same.
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Ольга"));
        f.dialogs.openPaths = {path};
        // A refusal, answered after the file has already been read.
        f.dialogs.keepIncompleteAnswers = {false};
        f.Click(MainId::Load);
        // No: the form is as it was before the load, committed edits included.
        QCOMPARE(f.record.givenName, QStringLiteral("Ольга"));
        QVERIFY(f.record.surname.isEmpty());
        QCOMPARE(f.Edit(PersonalId::GivenName)->text(), QStringLiteral("Ольга"));

        f.dialogs.openPaths = {path};
        f.dialogs.keepIncompleteAnswers = {true};
        f.Click(MainId::Load);
        QCOMPARE(f.record.surname, FullRecord().surname);
        QCOMPARE(f.record.birthPlace, FullRecord().birthPlace); // line 10
        QVERIFY(f.record.residenceLine1.isEmpty());
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), FullRecord().surname);
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    void cancellingTheOpenDialogKeepsTheTypedText()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Петров"));
        Page *shown = f.window.CurrentPage();
        // An empty answer stands for Cancel in the file dialog.
        f.dialogs.openPaths = {std::nullopt};
        f.Click(MainId::Load);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Петров"));
        // Unlike Save, a cancelled Load does not commit: the text stays on the page and reaches
        // the record at the next tab change, as the end of the test shows.
        QVERIFY(f.record.surname.isEmpty());
        f.ClickTab(Tab::ForeignPassport);
        QCOMPARE(f.record.surname, QStringLiteral("Петров"));
    }

    void aMaritalStatusOutsideTheListShowsNothingAndCommitsAsMinusOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("six.vkt"));
        ApplicantRecord six = FreshRecord();
        // The list has six entries, 0 to 5, so 6 is the first value past its end.
        six.maritalStatus = 6;
        QVERIFY(WriteRecordFile(path, six).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QCOMPARE(f.record.maritalStatus, 6);
        QCOMPARE(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentIndex(), -1);
        QVERIFY(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentText().isEmpty());
        f.ClickTab(Tab::Document);
        // Loading keeps the 6, but leaving the page writes the list's current index, and with
        // nothing selected that is -1. The file's value is lost by merely visiting another tab.
        QCOMPARE(f.record.maritalStatus, -1);
        QCOMPARE(f.record.sex, 0);
        f.ClickTab(Tab::Personal);
        // Choosing an entry brings the field back into the range of the list.
        f.Control<QComboBox>(PersonalId::MaritalStatus)->setCurrentIndex(2);
        f.ClickTab(Tab::Document);
        QCOMPARE(f.record.maritalStatus, 2);
    }

    void editsHoldAtMost254CharactersOfTheCodePage()
    {
        Fixture &f = StartWindow();
        QString pasted;
        // 300 letters running through the 32 from "а" to "я", so that a cut in the wrong place
        // would show and not just a wrong length.
        for (int i = 0; i < 300; ++i)
            pasted.append(QChar(u'а' + i % 32));
        Paste(f.Edit(PersonalId::Surname), pasted);
        // Text that is too long is shortened to its first 254 characters and not refused, unlike
        // text with a character that cannot be stored.
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), pasted.left(254));

        // A character the file cannot hold is refused, typed or pasted.
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Jürgen €"));
        // Typed key by key, so only the ü is missing. The euro sign is in the code page and stays.
        QCOMPARE(f.Edit(PersonalId::GivenName)->text(), QStringLiteral("Jrgen €"));
        // The same letter in a paste turns the whole text away, so the edit stays empty.
        Paste(f.Edit(PersonalId::Patronymic), QStringLiteral("Müller"));
        QVERIFY(f.Edit(PersonalId::Patronymic)->text().isEmpty());
        // A line break is no reason to refuse a paste: it becomes a space, and an address copied
        // from two lines arrives as one.
        Paste(f.Edit(PersonalId::ResidenceLine1), QStringLiteral("г. Королёв,\nул. Ленина"));
        QCOMPARE(f.Edit(PersonalId::ResidenceLine1)->text(), QStringLiteral("г. Королёв, ул. Ленина"));

        f.ClickTab(Tab::Document);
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
        // 400 characters, more than the 254 an edit can hold; a file may still contain them.
        onFile.workPlaces[0].positionAndPlace = QString(400, u'ж');
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        f.ClickTab(Tab::WorkPlaces);
        auto *list = f.Control<QTreeWidget>(WorkPlacesPageId::List);
        QCOMPARE(list->topLevelItem(0)->text(2).size(), 400);
        f.ClickTab(Tab::Personal);
        // The list page keeps the texts in its rows and not in edits, so showing and committing it
        // does not shorten them.
        QCOMPARE(f.record.workPlaces[0].positionAndPlace.size(), 400);

        f.ClickTab(Tab::WorkPlaces);
        list = f.Control<QTreeWidget>(WorkPlacesPageId::List);
        SelectRow(list, 0);
        // OK without any typing still rewrites the row from the edits, which is where the text
        // drops to 254 characters.
        ItemDialogAnswer unchanged;
        AnswerNextItemDialog(unchanged);
        f.Click(WorkPlacesPageId::Change);
        QTRY_VERIFY(unchanged.answered);
        QCOMPARE(list->topLevelItem(0)->text(2), QString(254, u'ж'));
        QCOMPARE(list->topLevelItem(0)->text(3), onFile.workPlaces[0].address);
    }

    void escInsideAPageDoesNothing()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Сидоров"));
        Page *shown = f.window.CurrentPage();
        // The page must not close and leave the window without it, which is what Esc does to an
        // ordinary dialog.
        QTest::keyClick(f.Edit(PersonalId::Surname), Qt::Key_Escape);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Сидоров"));
        QVERIFY(f.record.surname.isEmpty());
        f.ClickTab(Tab::Children);
        QTest::keyClick(f.Control<QPushButton>(ChildrenPageId::Add), Qt::Key_Escape);
        QTest::keyClick(f.Control<QTreeWidget>(ChildrenPageId::List), Qt::Key_Escape);
        // Esc was pressed in an edit, on a button and in a list of a page, and none of them
        // counted as a wish to leave the program.
        QCOMPARE(f.dialogs.exitQuestions, 0);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.record.surname, QStringLiteral("Сидоров"));
    }

    void enterInsideAPageMovesOnAndNeverPrints()
    {
        Fixture &f = StartWindow();
        // Enter walks the fields in the template's tab order, the former
        // surnames last, and from the last back to the first, never out to
        // the window's buttons.
        QStringList visited;
        f.Edit(PersonalId::Surname)->setFocus();
        // Twelve fields and one more press: the thirteenth name has to be the first field again.
        // Odd steps use the Enter key of the keypad, which sends a different code from the main
        // one.
        for (int i = 0; i < 13; ++i) {
            QWidget *focus = QApplication::focusWidget();
            // The name is noted before the key is pressed, so the list starts with the field that
            // had the focus at first.
            visited.append(focus->objectName());
            QTest::keyClick(focus, i % 2 ? Qt::Key_Enter : Qt::Key_Return, i % 2 ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QStringList expected;
        for (PersonalId id : {PersonalId::Surname, PersonalId::GivenName, PersonalId::Patronymic,
                              PersonalId::MaritalStatus, PersonalId::Sex, PersonalId::Clearance, PersonalId::BirthDate,
                              PersonalId::BirthPlace, PersonalId::ResidenceLine1, PersonalId::ResidenceLine2,
                              PersonalId::FormerSurname1, PersonalId::FormerSurname2, PersonalId::Surname})
            expected.append(ControlName(id));
        QCOMPARE(visited, expected);
        // "Печать" is the window's default button, so an Enter that escaped from the page would
        // have asked for a printer.
        QVERIFY(f.dialogs.printerQuestions.empty());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage()->isVisible());

        // On a list, Enter opens the selected row.
        f.ClickTab(Tab::Children);
        ItemDialogAnswer first;
        first.Enter(ChildDialogId::FullName, QStringLiteral("Анна"));
        AnswerNextItemDialog(first);
        f.Click(ChildrenPageId::Add);
        QTRY_VERIFY(first.answered);
        auto *list = f.Control<QTreeWidget>(ChildrenPageId::List);
        SelectRow(list, 0);
        ItemDialogAnswer opened;
        // Cancelled, since the test is about the dialog opening on the selected row and not about
        // changing it.
        opened.ok = false;
        AnswerNextItemDialog(opened);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(opened.answered);
        QVERIFY(opened.opened);
        QCOMPARE(opened.Shown(ChildDialogId::FullName), QStringLiteral("Анна"));
        QVERIFY(f.dialogs.printerQuestions.empty());
    }

    void leavingAsksFirstAndSavesNothing_data()
    {
        // Selects a way out in the switch of the test; all three must ask the same question with
        // the same results.
        QTest::addColumn<int>("way");
        QTest::newRow("Выход") << 0;
        QTest::newRow("Esc on a button of the window") << 1;
        QTest::newRow("close box") << 2;
    }

    void leavingAsksFirstAndSavesNothing()
    {
        QFETCH(int, way);
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Кузнецов"));
        Page *shown = f.window.CurrentPage();
        const auto leave = [&] {
            switch (way) {
            case 0: f.Click(MainId::Exit); break;
            case 1: QTest::keyClick(f.Control<QPushButton>(MainId::Print), Qt::Key_Escape); break;
            case 2: f.window.close(); break;
            }
        };

        // With "no" the window has to go on as if nothing had happened: the same page, the typed
        // text still in it and nothing committed.
        f.dialogs.exitAnswers = {false};
        leave();
        QCOMPARE(f.dialogs.exitQuestions, 1);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Кузнецов"));
        QVERIFY(f.record.surname.isEmpty());

        f.dialogs.exitAnswers = {true};
        leave();
        QCOMPARE(f.dialogs.exitQuestions, 2);
        QVERIFY(!f.window.isVisible());
        // Leaving counts as a rejection whichever way was used.
        QCOMPARE(f.window.result(), int(QDialog::Rejected));
        // Even a confirmed exit does not commit the page, so the typed surname is discarded.
        QVERIFY(f.record.surname.isEmpty());
        QVERIFY(f.dialogs.printerQuestions.empty());
    }

    void printCommitsThenAsksForBothJobsAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Смирнова"));
        // A PDF path takes the place of a chosen printer, and an empty answer cancels that job.
        // Portrait is asked first, so the first entry belongs to it.
        f.dialogs.printerPdfs = {portrait, std::nullopt};
        f.Click(MainId::Print);
        QCOMPARE(f.record.surname, QStringLiteral("Смирнова"));
        // Cancelling one job does not skip the other; both are asked for, in this order.
        QCOMPARE(f.dialogs.printerQuestions,
                 (std::vector<PrintJobKind>{PrintJobKind::Portrait, PrintJobKind::Landscape}));
        QVERIFY(QFile(portrait).size() > 0);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Смирнова"));

        const QString nowhere = dir.filePath(QStringLiteral("нет/x.pdf"));
        f.dialogs.printerPdfs = {std::nullopt, nowhere};
        // Qt prints this warning when it cannot open the output file. Announcing it keeps the log
        // quiet, and the test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        f.Click(MainId::Print);
        // The first job was cancelled and the second could not start: only the second is an error.
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Печать: ")), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
    }

    void printDialogTitlesTellTheJobsApart_data()
    {
        QTest::addColumn<int>("job"); // PrintJobKind
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("title");
        // The rows cover the Russian plural forms: one for 1, another for 2 and 3, a third for 11,
        // which does not follow 1 although it ends in the same digit.
        QTest::newRow("portrait") << int(PrintJobKind::Portrait) << 3
                                  << QStringLiteral("Печать 1 из 2: сведения и заявление (3 листа, книжная)");
        QTest::newRow("one request sheet")
            << int(PrintJobKind::Landscape) << 1 << QStringLiteral("Печать 2 из 2: требование (1 лист, альбомная)");
        QTest::newRow("two request sheets")
            << int(PrintJobKind::Landscape) << 2 << QStringLiteral("Печать 2 из 2: требование (2 листа, альбомная)");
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

    void eachPrintFailureIsToldAtOnceNamingTheJob()
    {
        QTemporaryDir dir;
        const QString nowhere = dir.filePath(QStringLiteral("нет/x.pdf"));
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Смирнова"));

        // The portrait job fails: told before the second dialog opens.
        f.dialogs.printerPdfs = {nowhere, std::nullopt};
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        f.Click(MainId::Print);
        // Three portrait sheets, and a single request sheet because this record has no former
        // surname.
        QCOMPARE(f.dialogs.sheetsAsked, (std::vector<int>{3, 1}));
        // The number of errors already shown when each printer dialog opened: none before the
        // first, one before the second. Reporting both at the end would give 0 and 0.
        QCOMPARE(f.dialogs.errorsWhenAsked, (std::vector<qsizetype>{0, 1}));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(f.dialogs.errors[0],
                 QStringLiteral("Печать: Не удалось напечатать «сведения и заявление» на «%1»: "
                                "не удалось начать печать.")
                     .arg(nowhere));

        // The request fails after the first job went out: the clerk must not print that again.
        f.dialogs.errors.clear();
        f.dialogs.printerPdfs = {dir.filePath(QStringLiteral("portrait.pdf")), nowhere};
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        f.Click(MainId::Print);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(
                     QStringLiteral("Печать: Не удалось напечатать «требование» на «%1»").arg(nowhere)),
                 qPrintable(f.dialogs.errors[0]));
        // The warning not to print again belongs to this case, where the first job really went out
        // and a second try at both would duplicate it.
        QVERIFY2(f.dialogs.errors[0].endsWith(
                     QStringLiteral("Сведения и заявление уже отправлены на печать: не печатайте их ещё раз.")),
                 qPrintable(f.dialogs.errors[0]));
    }

    void withNoPrinterTheClerkIsToldOnce()
    {
        Fixture &f = StartWindow();
        f.dialogs.printersInstalled = false;
        f.Click(MainId::Print);
        QVERIFY(f.dialogs.printerQuestions.empty());
        // One message for the whole click, not one per job, and it comes before any printer
        // dialog.
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не установлено ни одного принтера")),
                 qPrintable(f.dialogs.errors[0]));
        // The message also names the option that gives a PDF without a printer.
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("--export-pdf")), qPrintable(f.dialogs.errors[0]));
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
