// The window through a working day: the clerk's place kept across every
// action, a new applicant, the caption and the status line, and a record
// file that another process holds or changes.
#include "pages/Templates.h"
#include "record/RecordFile.h"
#include "record/RecordLock.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"
#include "window/PreviewWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The actions that leave the clerk where she was.
enum class Action { Save, Print, PrintCancelled, Preview, LoadCancelled, TabAwayAndBack };

// Shared by the two tests of the clerk's place, so that each runs once for every action. A new
// action needs a row here and a case in Perform.
void AddActionRows()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("save") << Action::Save;
    QTest::newRow("print") << Action::Print;
    QTest::newRow("print cancelled") << Action::PrintCancelled;
    QTest::newRow("preview") << Action::Preview;
    QTest::newRow("load cancelled") << Action::LoadCancelled;
    QTest::newRow("tab away and back") << Action::TabAwayAndBack;
}

// Does one action as the clerk would, with the answers to its dialogs scripted before the key or
// click that opens them. Shortcuts are sent to whatever has the focus, since the tests are about
// an action started from there. A check that fails here marks the test failed and leaves this
// function, while the caller goes on to its own checks.
void Perform(Fixture &f, Action action, const QTemporaryDir &dir)
{
    switch (action) {
    case Action::Save:
        f.dialogs.savePaths = {dir.filePath(QStringLiteral("place.vkt"))};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        break;
    case Action::Print:
        // The same action runs on an almost empty record and on one with forty children, so the
        // question about losses has its answer ready should it come.
        f.dialogs.lossAnswers = {LossAnswer::PrintAnyway};
        // One file for each of the two jobs, portrait first.
        f.dialogs.printerPdfs = {dir.filePath(QStringLiteral("1.pdf")), dir.filePath(QStringLiteral("2.pdf"))};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        break;
    case Action::PrintCancelled:
        f.dialogs.lossAnswers = {LossAnswer::PrintAnyway};
        f.dialogs.printerPdfs = {std::nullopt, std::nullopt};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        break;
    case Action::Preview:
        f.Click(MainId::Preview);
        // Escape must reach a preview that is on the screen, so its opening is waited for.
        QTRY_VERIFY(f.window.Preview() && f.window.Preview()->isVisible());
        QTest::keyClick(f.window.Preview(), Qt::Key_Escape);
        // The closed preview has to be gone before the caller looks at the focus.
        QTRY_VERIFY(!f.window.Preview());
        break;
    case Action::LoadCancelled:
        f.dialogs.openPaths = {std::nullopt};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        break;
    case Action::TabAwayAndBack:
        // The focus widget is looked up anew for the second key, because the first one has moved
        // to another page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        break;
    }
    // After a dialog or the preview closes, the window may become active only once further events
    // are handled; the focus compared by the callers means little before that.
    QTRY_VERIFY(f.window.isActiveWindow());
    // Compared with an empty list rather than only counted, so that a failure prints the texts.
    QCOMPARE(f.dialogs.errors, QStringList());
}

// The test program run again as another clerk's program: holds a record
// file's lock until it is killed, or writes a record over the file.
int ActAsColleague(const QString &what, const QString &path)
{
    if (what == u"--hold") {
        // The lock belongs to this local, so it lasts as long as the wait below keeps the function
        // from returning.
        LockAttempt attempt = RecordLock::Acquire(path);
        if (!attempt.lock.Held())
            return 1;
        // The flush of endl matters: output to a pipe is buffered, and the test waits for this
        // line as the sign that the lock is taken.
        std::cout << "held" << std::endl;
        std::string line;
        std::getline(std::cin, line); // until killed, or told to end
        return 0;
    }
    // Differs from the FullRecord(1, 1) the tests write in the place of birth alone, which is
    // enough to make the file on disk another one.
    ApplicantRecord changed = FullRecord(1, 1);
    changed.birthPlace = QStringLiteral("г. Тверь");
    return WriteRecordFile(path, changed) ? 0 : 1;
}

// Runs this same program with --rewrite and waits until it ends, so the file has changed by the
// time of return. Gives an empty string on success and otherwise a text with the exit code, which
// a QCOMPARE against QString() then prints.
QString ColleagueRewrites(const QString &path)
{
    const int code = QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--rewrite"), path});
    return code == 0 ? QString() : QStringLiteral("the colleague's save failed: %1").arg(code);
}

} // namespace

// Each slot works on record files in a temporary folder of its own and a window from the fixture,
// whose dialogs take scripted answers and keep what they were asked. Where another process is
// needed, it is this program started again with an argument that main handles before any test
// runs.
class TestWindowSession : public WindowTestCase {
    Q_OBJECT

private Q_SLOTS:
    void theCursorSelectionAndUndoOutliveEveryAction_data() { AddActionRows(); }
    void theCursorSelectionAndUndoOutliveEveryAction()
    {
        QFETCH(Action, action);
        QTemporaryDir dir;
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Document);
        QLineEdit *issuedBy = f.Edit(PassportId::IssuedBy);
        Type(issuedBy, QStringLiteral("ОВД г. Королёва"));
        // A letter typed in the middle, then the word after it selected.
        issuedBy->setCursorPosition(4);
        // Position 4 is just before «г», after «ОВД» and a space, so the text becomes «ОВД Жг.
        // Королёва».
        Type(issuedBy, QStringLiteral("Ж"));
        // From 5, past the new letter, three characters: «г», the dot and the space.
        issuedBy->setSelection(5, 3);
        QCOMPARE(issuedBy->selectedText(), QStringLiteral("г. "));

        Perform(f, action, dir);

        QCOMPARE(f.CurrentTab(), Tab::Document);
        QCOMPARE(QApplication::focusWidget(), issuedBy);
        // Equal text alone would not show that the field was left untouched: setting the same text
        // again would drop the selection and the undo history, which the checks below look at.
        QCOMPARE(issuedBy->text(), QStringLiteral("ОВД Жг. Королёва"));
        QCOMPARE(issuedBy->selectionStart(), 5);
        QCOMPARE(issuedBy->selectedText(), QStringLiteral("г. "));
        // The last typing is still what Ctrl+Z undoes, and the record follows.
        QTest::keyClick(issuedBy, Qt::Key_Z, Qt::ControlModifier);
        // Only the «Ж» goes: it was typed after the cursor had moved, so it is an undo step apart
        // from the rest.
        QCOMPARE(issuedBy->text(), QStringLiteral("ОВД г. Королёва"));
        QCOMPARE(f.record.idIssuedBy, QStringLiteral("ОВД г. Королёва"));
    }

    void theSelectedRowAndTheScrollOutliveEveryAction_data() { AddActionRows(); }
    void theSelectedRowAndTheScrollOutliveEveryAction()
    {
        QFETCH(Action, action);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.vkt"));
        // Forty children, so that row 30 lies below what the list shows at first.
        QVERIFY(WriteRecordFile(path, FullRecord(40, 1)).Ok());
        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        f.ClickTab(Tab::Children);
        QTreeView *list = f.List(Tab::Children);
        SelectRow(list, 30);
        // Perform sends its shortcuts to the focus widget, and the list must be the one to get the
        // focus back.
        list->setFocus();
        const int scrolled = list->verticalScrollBar()->value();
        // With a scroll position of 0 the last comparison would hold even if the place had been
        // lost.
        QVERIFY(scrolled > 0);

        Perform(f, action, dir);

        QCOMPARE(QApplication::focusWidget(), list);
        // The current row and the selected rows are kept apart by Qt, so either could be lost
        // alone; both are checked.
        QCOMPARE(list->currentIndex().row(), 30);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().constFirst().row(), 30);
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    }

    // One window goes through loading, editing, typing another person's names, a refused and an
    // accepted new record, and a save. Every step starts from the state the last one left, so
    // their order matters.
    void aNewApplicantIsNeverSavedOverTheLastOnesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Кузнецова.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord(1, 1)).Ok());
        Fixture &f = StartWindow();
        // Nothing typed: a new record asks nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.dialogs.replaceQuestions, 0);

        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        // The [*] is Qt's place for the mark of unsaved changes; windowTitle() returns it as it
        // stands, whether or not the mark is shown.
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Кузнецова.vkt[*] — Бланкир"));
        QVERIFY(!f.window.isWindowModified());

        // Other fields changed: still the record's own file.
        f.ClickTab(Tab::Document);
        Type(f.Edit(PassportId::Number), QStringLiteral("7"));
        QVERIFY(f.window.isWindowModified());
        QCOMPARE(f.window.ProposedSavePath(), path);

        // Another applicant typed over it: her own name, never the file.
        f.ClickTab(Tab::Personal);
        // Surname and given name are replaced by clearing and typing, as at the keyboard, while
        // the rest of the loaded record stays.
        for (auto [id, text] : {std::pair{PersonalId::Surname, QStringLiteral("Петров")},
                                std::pair{PersonalId::GivenName, QStringLiteral("Олег")}}) {
            f.Edit(id)->clear();
            Type(f.Edit(id), text);
        }
        // The save is cancelled, so the changes are still unsaved when Ctrl+N comes below.
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
        // Made of the two names just typed, and without the folder of the loaded file.
        QCOMPARE(f.dialogs.proposedSavePaths, QStringList{QStringLiteral("Петров Олег.vkt")});

        // Ctrl+N asks first, as a load does; «Нет» keeps everything.
        f.dialogs.replaceAnswers = {false};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.dialogs.replacements, std::vector<Replacement>{Replacement::NewRecord});
        QCOMPARE(f.record.surname, QStringLiteral("Петров"));

        // Another page is opened first, so that the check for the personal page below shows a real
        // return to it.
        f.ClickTab(Tab::Children);
        f.dialogs.replaceAnswers = {true};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.record, FreshRecord());
        // With no file behind the record the caption has neither a name nor the [*].
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Бланкир"));
        QCOMPARE(f.CurrentTab(), Tab::Personal);
        QCOMPARE(QApplication::focusWidget(), f.Edit(PersonalId::Surname));
        QVERIFY(f.Edit(PersonalId::Surname)->text().isEmpty());
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: нет"));
        QVERIFY(!f.window.HasUnsavedChanges());
        // The file is let go, and a save with no names proposes no file.
        QVERIFY(!QFileInfo::exists(RecordLock::LockPathFor(path)));
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
        // The list keeps growing over the test and already holds «Петров Олег.vkt», hence last().
        QCOMPARE(f.dialogs.proposedSavePaths.last(), QString());

        // Saved: the caption names the file, the status line says where.
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Орлова"));
        const QString saved = dir.filePath(QStringLiteral("Орлова.vkt"));
        f.dialogs.savePaths = {saved};
        f.Click(MainId::Save);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Орлова.vkt[*] — Бланкир"));
        QVERIFY(!f.window.isWindowModified());
        QVERIFY2(f.window.StatusLine()->text().contains(saved), qPrintable(f.window.StatusLine()->text()));
    }

    // The holder of the lock is a real second process, because its number is part of what the
    // clerk is told and its death is part of the test.
    void aRecordAnotherProgramHoldsIsNamedBeforeItOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("общая.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord(1, 1)).Ok());
        QProcess colleague;
        colleague.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
        // The child prints its line after taking the lock. Loading before that could find the file
        // free and ask nothing.
        QVERIFY(colleague.waitForReadyRead(20000));
        QCOMPARE(colleague.readLine(), QByteArray("held\n"));

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.dialogs.heldAnswers = {false};
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.heldQuestions.size(), 1);
        const QString told = f.dialogs.heldQuestions[0];
        // The number is that of the child started above, so the question names the actual holder.
        QVERIFY2(told.contains(QStringLiteral("(процесс %1)").arg(colleague.processId())), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("общая.vkt")), qPrintable(told));
        QCOMPARE(f.record, FreshRecord()); // «Отмена»: nothing opened
        // After a refusal the window must not be tied to the file either, or a later save would
        // take it for its own.
        QVERIFY(f.window.RecordFile().isEmpty());

        f.dialogs.openPaths = {path};
        f.dialogs.heldAnswers = {true};
        f.Click(MainId::Load);
        QCOMPARE(f.record, FullRecord(1, 1));

        // The colleague's program dies: its lock is taken over without a word.
        ::kill(pid_t(colleague.processId()), SIGKILL);
        // A killed child keeps its process number until it has been waited for, so a check for a
        // living holder could still find it.
        QVERIFY(colleague.waitForFinished());
        // A second window beside the first, which had opened the record while the colleague held
        // the lock.
        Fixture second;
        second.dialogs.openPaths = {path};
        second.Click(MainId::Load);
        QVERIFY(second.dialogs.heldQuestions.isEmpty());
        QCOMPARE(second.record, FullRecord(1, 1));
        QFile lock(RecordLock::LockPathFor(path));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        // The lock file now carries this program's number: the lock was taken over, not merely
        // passed by.
        QVERIFY(lock.readAll().contains(QByteArray::number(QCoreApplication::applicationPid())));
        QVERIFY(second.dialogs.unexpected.isEmpty());
    }

    // The file is rewritten behind the window's back twice, and the three answers to the question
    // are taken in turn. After each save the file is read again, since what lies on disk is what
    // counts.
    void aFileChangedOnDiskIsNeverOverwrittenInSilence()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("общая.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord(1, 1)).Ok());
        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        f.Edit(PersonalId::ResidenceLine2)->clear();
        Type(f.Edit(PersonalId::ResidenceLine2), QStringLiteral("д. 9"));

        // Unchanged on disk: saved without a question.
        f.dialogs.savePaths = {path};
        f.Click(MainId::Save);
        QVERIFY(f.dialogs.changedQuestions.isEmpty());

        // A colleague saves the place of birth; the clerk then saves hers.
        QCOMPARE(ColleagueRewrites(path), QString());
        ApplicantRecord onDisk;
        // What the colleague left, read once and used to show that neither the cancel nor the save
        // elsewhere touched it.
        QVERIFY(ReadRecordFile(path, onDisk).Ok());
        // Added to the end of «д. 9», which gives the «д. 9, кв. 1» looked for below.
        Type(f.Edit(PersonalId::ResidenceLine2), QStringLiteral(", кв. 1"));
        f.dialogs.savePaths = {path};
        f.dialogs.changedAnswers = {ChangedFileAnswer::Cancel};
        f.Click(MainId::Save);
        QCOMPARE(f.dialogs.changedQuestions.size(), 1);
        QVERIFY2(f.dialogs.changedQuestions[0].contains(QStringLiteral("изменён на диске")),
                 qPrintable(f.dialogs.changedQuestions[0]));
        ApplicantRecord after;
        QVERIFY(ReadRecordFile(path, after).Ok());
        QCOMPARE(after, onDisk);

        // «Сохранить как…»: hers goes elsewhere, the colleague's stays.
        const QString mine = dir.filePath(QStringLiteral("моя.vkt"));
        // Two answers for one click: the first picks the changed file, and «Сохранить как…» opens
        // the file dialog again, which takes the second.
        f.dialogs.savePaths = {path, mine};
        f.dialogs.changedAnswers = {ChangedFileAnswer::SaveAs};
        f.Click(MainId::Save);
        QVERIFY(ReadRecordFile(path, after).Ok());
        QCOMPARE(after, onDisk);
        QVERIFY(ReadRecordFile(mine, after).Ok());
        QCOMPARE(after.residenceLine2, QStringLiteral("д. 9, кв. 1"));
        // The window now belongs to the new file, so the next change on disk is made to that one.
        QCOMPARE(f.window.RecordFile(), mine);

        // «Заменить»: written over, at the clerk's word.
        QCOMPARE(ColleagueRewrites(mine), QString());
        f.dialogs.savePaths = {mine};
        f.dialogs.changedAnswers = {ChangedFileAnswer::Replace};
        f.Click(MainId::Save);
        // The count runs over the whole test: one question each for the cancel, the save elsewhere
        // and the replacement. The first save to the new name asked nothing.
        QCOMPARE(f.dialogs.changedQuestions.size(), 3);
        QVERIFY(ReadRecordFile(mine, after).Ok());
        // The whole record is compared, so nothing of the colleague's version may remain.
        QCOMPARE(after, f.record);
    }

    void theWindowFitsAScaledScreen_data()
    {
        QTest::addColumn<QSize>("screen"); // the logical pixels a scaled screen offers
        // QSize rounds when divided: 1366 × 736 by 1.5 gives 911 × 491. The rows below come to 960
        // × 524 and 683 × 368.
        QTest::newRow("1366×768 at 1.5") << QSize(1366, 768 - 32) / 1.5;
        QTest::newRow("1920×1080 at 2") << QSize(1920, 1080 - 32) / 2;
        QTest::newRow("1366×768 at 2") << QSize(1366, 768 - 32) / 2;
    }
    void theWindowFitsAScaledScreen()
    {
        QFETCH(QSize, screen);
        QFont font = QApplication::font();
        font.setPointSizeF(11); // a desktop's larger font
        const QFont fitted = FontFittingTemplate(font, screen);
        // Each screen in the table is too small for 11 points, so a font returned unchanged is a
        // failure here.
        QVERIFY(fitted.pointSizeF() < font.pointSizeF());
        // Set before the window is built, so that its layout and minimum size come from the fitted
        // font.
        QApplication::setFont(fitted);
        Fixture &f = StartWindow();
        QApplication::setFont(QFont());
        QVERIFY2(f.window.minimumSize().width() <= screen.width() && f.window.minimumSize().height() <= screen.height(),
                 qPrintable(QStringLiteral("%1×%2").arg(f.window.minimumWidth()).arg(f.window.minimumHeight())));
        // A small enough window could still have pushed a button past its edge, so each button
        // must lie wholly inside it.
        for (MainId id : {MainId::Save, MainId::Load, MainId::Print, MainId::Exit, MainId::Preview})
            QVERIFY(f.window.rect().contains(f.Control<QPushButton>(id)->geometry()));
        // A screen with room leaves the desktop's font alone.
        QCOMPARE(FontFittingTemplate(font, QSize(2560, 1440)), font);
    }
};

// Written out in place of QTEST_MAIN, because the colleague's arguments have to be caught before
// Qt Test reads the command line and refuses options it does not know.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Exactly a mode and a path; any other command line goes to Qt Test as it is.
    if (argc == 3 && (qstrcmp(argv[1], "--hold") == 0 || qstrcmp(argv[1], "--rewrite") == 0))
        return ActAsColleague(QString::fromLatin1(argv[1]), QFile::decodeName(argv[2]));
    TestWindowSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_session.moc"
