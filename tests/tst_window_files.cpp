// The window and record files: opening one at the start, loading, saving,
// dropping, the questions and notices a file brings, and the recent records.
#include "record/Cp1251.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"
#include "window/StartWindow.h"
#include "window/UserDialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Drags `file` over `target` and drops it there; whether the drag was accepted.
bool DropFile(QWidget *target, const QString &file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    data.setText(file);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return accepted;
}

} // namespace

class TestWindowFiles : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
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
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *window = qobject_cast<MainDialog *>(QApplication::activeModalWidget());
            if (!window)
                return;
            surname = FindControl<QLineEdit>(window, PersonalId::Surname)->text();
            childrenCaption = window->Tabs()->tabText(MainDialog::TabIndex(Tab::Children));
            if (surname.isEmpty() && ++polls < 500)
                return; // the file is read just after the window opens
            QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes);
            yes = box.button(QMessageBox::Yes)->text();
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

    void theIncompleteFileQuestionSaysWhatLoadedOverIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.vkt"));
        // The applicant and the list counts, cut inside the second child.
        const ApplicantRecord full = FullRecord(2, 1);
        const QList<QByteArray> lines = EncodeRecord(full).split('\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.mid(0, 26).join('\n') + '\n');
        file.close();

        Fixture &f = StartWindow();
        QString surnameShown;
        f.dialogs.whileAskingIncomplete = [&f, &surnameShown] { surnameShown = f.Edit(PersonalId::Surname)->text(); };
        f.dialogs.openPaths = {path};
        f.dialogs.keepIncompleteAnswers = {true};
        f.Click(MainId::Load);
        QCOMPARE(surnameShown, full.surname);
        QCOMPARE(f.dialogs.incompleteQuestions.size(), 1);
        const QString question = f.dialogs.incompleteQuestions[0];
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
        f.dialogs.openPaths = {cp1251, utf8};
        f.Click(MainId::Load);
        QVERIFY(f.dialogs.notices.isEmpty());
        f.Click(MainId::Load);
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
        QCOMPARE(f.record.givenName, QStringLiteral("Jürgen"));
        QCOMPARE(f.dialogs.notices.size(), 1);
        const QString notice = f.dialogs.notices[0];
        for (const QString &part : {utf8, QStringLiteral("UTF-8"), QStringLiteral("Windows-1251"),
                                    QStringLiteral("«ü»"), QStringLiteral("«Α»"), QStringLiteral("«ή»")})
            QVERIFY2(notice.contains(part), qPrintable(notice + QStringLiteral(" lacks ") + part));
        QVERIFY2(!notice.contains(QStringLiteral("«J»")), qPrintable(notice));
    }

    // The window's fields hold 254 characters; the load names the longer
    // texts before the window has cut any of them.
    void textsLongerThanTheWindowHoldsAreNamedOnLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        ApplicantRecord record = FullRecord(3, 1);
        record.surname = QString(300, u'Ж');
        record.givenName = QString(254, u'Я'); // exactly what a field holds
        record.children[1].fullName = QString(255, u'ю');
        QVERIFY(WriteRecordFile(path, record).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
        QCOMPARE(f.dialogs.notices.size(), 1);
        const QString notice = f.dialogs.notices[0];
        QVERIFY2(notice.contains(QStringLiteral("254")) && notice.contains(path), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral(": фамилия; ребёнок 2, фамилия, имя, отчество.")), qPrintable(notice));
        QVERIFY2(!notice.contains(QStringLiteral("; имя")), qPrintable(notice));
    }

    void recentRecordsAreKeptAcrossRuns()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        {
            QSettings settings(ini, QSettings::IniFormat);
            RecentRecords recent(settings);
            QVERIFY(recent.Files().isEmpty());
            QVERIFY(recent.LastFolder().isEmpty());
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
        // The list names applicants' files: nobody but the clerk reads it.
        QCOMPARE(QFileInfo(ini).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void aDroppedRecordFileLoadsAsLoadDoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dropped.VKT"));
        const ApplicantRecord onFile = FullRecord(1, 2);
        QVERIFY(WriteRecordFile(path, onFile).Ok());
        const QString text = dir.filePath(QStringLiteral("note.txt"));
        QVERIFY(WriteRecordFile(text, FullRecord(0, 0)).Ok());

        Fixture &f = StartWindow();
        QVERIFY(!DropFile(&f.window, text)); // not a record file: refused, nothing loaded
        // Taken as a copy, whatever the drag proposes: a move would let the
        // file manager delete the clerk's file. A drag that only moves is refused.
        for (const Qt::DropActions possible :
             {Qt::DropActions(Qt::MoveAction | Qt::CopyAction), Qt::DropActions(Qt::MoveAction)}) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), possible, &data, Qt::LeftButton, Qt::NoModifier);
            enter.setDropAction(Qt::MoveAction);
            QApplication::sendEvent(&f.window, &enter);
            QCOMPARE(enter.isAccepted(), bool(possible & Qt::CopyAction));
            if (enter.isAccepted())
                QCOMPARE(enter.dropAction(), Qt::CopyAction);
        }
        QVERIFY(f.record.surname.isEmpty());

        // On an edit it loads too, instead of landing there as text.
        Type(f.Edit(PersonalId::Patronymic), QStringLiteral("набрано"));
        f.dialogs.replaceAnswers = {true};
        QVERIFY(DropFile(f.Edit(PersonalId::Surname), path));
        QCOMPARE(f.record, onFile);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), onFile.surname);
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 2"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A failure says so, as after "Загрузить".
        QFile::remove(path);
        QVERIFY(DropFile(&f.window, path));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Загрузка: ")), qPrintable(f.dialogs.errors[0]));
    }

    // A folder of the system's own where no file can be made is named as
    // such, not as missing.
    void savingIntoProcNamesTheCause()
    {
        if (!QFileInfo(QStringLiteral("/proc")).isDir())
            QSKIP("no /proc");
        Fixture &f = StartWindow();
        f.dialogs.savePaths = {QStringLiteral("/proc/anketa.vkt")};
        f.Click(MainId::Save);
        QCOMPARE(f.dialogs.errors.size(), 1);
        const QString error = f.dialogs.errors[0];
        QVERIFY2(!error.contains(QStringLiteral("не существует")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("«/proc»")), qPrintable(error));
    }

    // The settings go to the program's own folder; what the old place held
    // is read once.
    void settingsMoveToTheProgramsOwnFolder()
    {
        const QString name = QCoreApplication::applicationName();
        const QString organisation = QCoreApplication::organizationName();
        QCoreApplication::setApplicationName(QStringLiteral("blankir"));
        QCoreApplication::setOrganizationName(QString());
        {
            QSettings old(QStringLiteral("Unknown Organization"), QStringLiteral("blankir"));
            old.setValue(QStringLiteral("lastFolder"), QStringLiteral("/srv/anketa"));
        }
        UseOwnSettingsFolder();
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("blankir"));
        QSettings own;
        QVERIFY2(own.fileName().contains(QStringLiteral("/blankir/blankir.")), qPrintable(own.fileName()));
        QCOMPARE(own.value(QStringLiteral("lastFolder")).toString(), QStringLiteral("/srv/anketa"));
        // Once only: the program's own settings win from then on.
        own.setValue(QStringLiteral("lastFolder"), QStringLiteral("/home/clerk"));
        own.sync();
        UseOwnSettingsFolder();
        QCOMPARE(QSettings().value(QStringLiteral("lastFolder")).toString(), QStringLiteral("/home/clerk"));
        QFile::remove(own.fileName());
        QFile::remove(QSettings(QStringLiteral("Unknown Organization"), QStringLiteral("blankir")).fileName());
        QCoreApplication::setApplicationName(name);
        QCoreApplication::setOrganizationName(organisation);
    }

    void saveCommitsThePageAndTheCaptionsFollowTheRecord()
    {
        QTemporaryDir dir;
        Fixture &f = StartWindow();
        for (const QString &name : {QStringLiteral("Пётр"), QStringLiteral("Мария")})
            QVERIFY(AddChild(f, name, QStringLiteral("2001, г. Москва")));

        // Cancelling the save dialog comes after the commit.
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
        QCOMPARE(f.record.ChildCount(), 2);
        QVERIFY(qobject_cast<ChildrenPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeView>(ChildrenPageId::List)).size(), 2);

        const QString path = dir.filePath(QStringLiteral("анкета.vkt"));
        f.dialogs.savePaths = {path};
        f.Click(MainId::Save);
        QVERIFY(f.dialogs.errors.isEmpty());
        ApplicantRecord saved;
        QVERIFY(ReadRecordFile(path, saved).Ok());
        QCOMPARE(saved, f.record);
        QCOMPARE(saved.ChildCount(), 2);
        QCOMPARE(saved.children[1].fullName, QStringLiteral("Мария"));
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 2"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A save that fails says where and why.
        const QString nowhere = dir.filePath(QStringLiteral("нет такой папки/анкета.vkt"));
        f.dialogs.savePaths = {nowhere};
        f.Click(MainId::Save);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(nowhere), qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не существует")), qPrintable(f.dialogs.errors[0]));

        // Only the save that worked is remembered, and proposed next time.
        QCOMPARE(f.dialogs.remembered, QStringList{path});
        f.dialogs.savePaths = {std::nullopt};
        f.Click(MainId::Save);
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
        answer.Enter(WorkPlaceDialogId::StartedOn, QStringLiteral("1990"))
            .Enter(WorkPlaceDialogId::PositionAndPlace, QStringLiteral("прежняя строка"));
        AnswerNextItemDialog(answer);
        f.Click(WorkPlacesPageId::Add);
        QTRY_VERIFY(answer.answered);

        f.dialogs.openPaths = {path};
        f.dialogs.replaceAnswers = {true};
        f.Click(MainId::Load);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.record, onFile);
        QVERIFY(qobject_cast<WorkPlacesPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeView>(WorkPlacesPageId::List)), RecordRows(onFile, Tab::WorkPlaces));
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 3"));
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A file that cannot be read leaves the record and the page as they were.
        f.dialogs.openPaths = {dir.filePath(QStringLiteral("нет.vkt"))};
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].contains(dir.filePath(QStringLiteral("нет.vkt"))),
                 qPrintable(f.dialogs.errors[0]));
        QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("не найден")), qPrintable(f.dialogs.errors[0]));
        QCOMPARE(f.record, onFile);
        QCOMPARE(ListRows(f.Control<QTreeView>(WorkPlacesPageId::List)).size(), 3);

        f.ClickTab(Tab::Personal);
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 3"));
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), onFile.surname);
    }

    void anIncompleteFileIsKeptOnlyIfTheClerkSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.vkt"));
        // A full file up to its first child's lines: the second child is missing.
        const QList<QByteArray> lines = EncodeRecord(FullRecord(2, 0)).split('\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.mid(0, 23).join('\n') + '\n');
        file.close();

        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Ольга"));
        f.dialogs.openPaths = {path};
        f.dialogs.replaceAnswers = {true};
        f.dialogs.keepIncompleteAnswers = {false};
        f.Click(MainId::Load);
        // No: the form is as it was before the load, committed edits included.
        QCOMPARE(f.record.givenName, QStringLiteral("Ольга"));
        QVERIFY(f.record.surname.isEmpty());
        QCOMPARE(f.Edit(PersonalId::GivenName)->text(), QStringLiteral("Ольга"));

        f.dialogs.openPaths = {path};
        f.dialogs.replaceAnswers = {true};
        f.dialogs.keepIncompleteAnswers = {true};
        f.Click(MainId::Load);
        QCOMPARE(f.record.surname, FullRecord().surname);
        QCOMPARE(f.record.ChildCount(), 1);
        QCOMPARE(f.record.children[0], FullRecord(2, 0).children[0]);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), FullRecord().surname);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.dialogs.incompleteQuestions.size(), 2);
        QVERIFY(f.dialogs.unlikelyQuestions.isEmpty());
    }

    // A letter saved as .vkt: the stronger question in place of the one
    // about a file cut short, and nothing kept unless the clerk says so.
    void aFileThatLooksLikeNoRecordGetsTheStrongerQuestion_data()
    {
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<QString>("why");
        QByteArray longLetter;
        for (int i = 1; i <= 30; ++i)
            longLetter += ToCp1251(QStringLiteral("Строка письма номер %1\r\n").arg(i));
        // Its sixth line, where the marital status stands, is the first that cannot be.
        QTest::newRow("thirty lines of text")
            << longLetter << QStringLiteral("в строке 6 (семейное положение) должно стоять число, а там не число");
        QTest::newRow("three lines") << ToCp1251(QStringLiteral("Здравствуйте,\r\nАнна!\r\nИван\r\n"))
                                     << QStringLiteral("строк: 3");
    }

    void aFileThatLooksLikeNoRecordGetsTheStrongerQuestion()
    {
        QFETCH(QByteArray, letter);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("письмо.vkt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(letter);
        file.close();

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path, path};
        f.dialogs.keepUnlikelyAnswers = {false, true};
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.unlikelyQuestions.size(), 1);
        QVERIFY(f.dialogs.incompleteQuestions.isEmpty());
        const QString question = f.dialogs.unlikelyQuestions[0];
        for (const QString &part : {path, why, QStringLiteral("вовсе не анкета")})
            QVERIFY2(question.contains(part), qPrintable(question + QStringLiteral(" lacks ") + part));
        ApplicantRecord fresh;
        ResetRecord(fresh);
        QCOMPARE(f.record, fresh);
        QVERIFY(f.dialogs.remembered.isEmpty());

        // Kept when the clerk insists, as any load is.
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.unlikelyQuestions.size(), 2);
        QCOMPARE(f.record.surname, FromCp1251(letter.left(letter.indexOf('\r'))));
        QCOMPARE(f.dialogs.remembered, QStringList{path});
    }

    // «Загрузить» and a drop ask before they replace work that differs from
    // what was last loaded or saved, and only then.
    void loadAndDropAskOnlyOverUnsavedWork_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::newRow("Загрузить") << false;
        QTest::newRow("a drop") << true;
    }

    void loadAndDropAskOnlyOverUnsavedWork()
    {
        QFETCH(bool, byDrop);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.vkt"));
        const ApplicantRecord onFile = FullRecord(1, 1);
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        const auto load = [&] {
            if (byDrop) {
                QVERIFY(DropFile(&f.window, path));
            } else {
                f.dialogs.openPaths = {path};
                f.Click(MainId::Load);
            }
        };
        // A load makes the page anew: its edits are looked up each time.
        const auto surname = [&f] { return f.Edit(PersonalId::Surname); };
        load(); // over the empty form
        QCOMPARE(f.record, onFile);
        load(); // over what was just loaded
        QCOMPARE(f.dialogs.replaceQuestions, 0);

        // Typed, not yet committed: asked, and "Нет" keeps the typing.
        surname()->clear();
        Type(surname(), QStringLiteral("Новиков"));
        f.dialogs.replaceAnswers = {false};
        load();
        QCOMPARE(f.dialogs.replaceQuestions, 1);
        QCOMPARE(surname()->text(), QStringLiteral("Новиков"));
        QCOMPARE(f.dialogs.remembered.size(), 2);

        // Typed back to what was loaded: nothing to lose.
        surname()->clear();
        Type(surname(), onFile.surname);
        load();
        QCOMPARE(f.dialogs.replaceQuestions, 1);

        // Saved: nothing to lose either.
        Type(f.Edit(PersonalId::Patronymic), QStringLiteral("-ич"));
        f.dialogs.savePaths = {dir.filePath(QStringLiteral("b.vkt"))};
        f.Click(MainId::Save);
        load();
        QCOMPARE(f.dialogs.replaceQuestions, 1);
        QCOMPARE(f.record, onFile);

        // A change on a list page counts too; "Да" replaces it.
        f.ClickTab(Tab::Children);
        SelectRow(f.List(Tab::Children), 0);
        f.ClickDelete(Tab::Children);
        QCOMPARE(RowCount(f.List(Tab::Children)), 0);
        f.dialogs.replaceAnswers = {true};
        load();
        QCOMPARE(f.dialogs.replaceQuestions, 2);
        QCOMPARE(f.record, onFile);
        QCOMPARE(ListRows(f.List(Tab::Children)), RecordRows(onFile, Tab::Children));
    }

    // Qt's own boxes: Enter keeps what the form holds (and restores a
    // draft, which replaces nothing); Esc leaves a draft for later.
    void theRealQuestionsDefaultToKeepingWhatIsThere()
    {
        QtUserDialogs dialogs;
        ApplicantRecord loaded;
        // Presses `key` on the message box once it is up.
        const auto pressOnNextBox = [](Qt::Key key) {
            auto press = std::make_shared<std::function<void()>>();
            *press = [key, press] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box) {
                    QTimer::singleShot(10, qApp, *press);
                    return;
                }
                QTest::keyClick(box, key);
            };
            QTimer::singleShot(0, qApp, *press);
        };
        pressOnNextBox(Qt::Key_Return);
        QVERIFY(!dialogs.ConfirmReplaceUnsaved(Replacement::Load));
        pressOnNextBox(Qt::Key_Return);
        QVERIFY(!dialogs.KeepIncompleteLoad(QStringLiteral("a.vkt"), 5, loaded));
        pressOnNextBox(Qt::Key_Return);
        QVERIFY(!dialogs.KeepUnlikelyRecord(QStringLiteral("a.vkt"), QStringLiteral("в нём строк: 3"), loaded));
        pressOnNextBox(Qt::Key_Return);
        QVERIFY(!dialogs.ConfirmExit());
        pressOnNextBox(Qt::Key_Return);
        QCOMPARE(dialogs.AskAboutDraft(QStringLiteral("?"), true), DraftAnswer::Restore);
        pressOnNextBox(Qt::Key_Escape);
        QCOMPARE(dialogs.AskAboutDraft(QStringLiteral("?"), true), DraftAnswer::Later);
        pressOnNextBox(Qt::Key_Return);
        QCOMPARE(dialogs.AskAboutDraft(QStringLiteral("?"), false), DraftAnswer::Later);
    }

    // The file dialog fits the screen (1024×768 under Xvfb) and shows the
    // columns after the name whole: Qt's own cut a size to «58…ты».
    void theFileDialogFitsTheScreenWithItsColumnsWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("анкета.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord()).Ok());
        QtUserDialogs dialogs;
        dialogs.RememberRecordFile(path);
        bool native = false;
        int rows = 0;
        QSize size;
        QSize room;
        QStringList cut;
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *details = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
            if (!details) {
                native = true;
                if (dialog)
                    dialog->reject();
                return;
            }
            // The folder is read in the background.
            for (int i = 0; i < 250 && details->model()->rowCount(details->rootIndex()) == 0; ++i)
                QTest::qWait(20);
            rows = details->model()->rowCount(details->rootIndex());
            // A cell's text and the margins a delegate leaves on either side.
            const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
            for (int c = 1; c < details->header()->count(); ++c) {
                if (details->header()->isSectionHidden(c))
                    continue;
                const QString text = details->model()->index(0, c, details->rootIndex()).data().toString();
                if (details->header()->sectionSize(c) < details->fontMetrics().horizontalAdvance(text) + margins)
                    cut.append(text);
            }
            size = dialog->frameGeometry().size();
            room = dialog->screen()->availableGeometry().size();
            dialog->reject();
        });
        QVERIFY(!dialogs.AskOpenPath());
        if (native)
            QSKIP("the desktop's own file dialog is in use");
        QCOMPARE(rows, 1);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));
        QVERIFY2(size.width() <= room.width() && size.height() <= room.height(),
                 qPrintable(QStringLiteral("%1×%2 on %3×%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    void cancellingTheOpenDialogKeepsTheTypedText()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Петров"));
        Page *shown = f.window.CurrentPage();
        f.dialogs.openPaths = {std::nullopt};
        f.Click(MainId::Load);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Петров"));
        QCOMPARE(f.record.surname, QStringLiteral("Петров"));
    }
};

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
