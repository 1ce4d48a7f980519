// The window and record files: opening one at the start, loading, saving,
// dropping, the questions and notices a file brings, and the recent records.
#include "app/StartWindow.h"
#include "app/UserDialogs.h"
#include "record/Cp1251.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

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
        const auto drop = [](QWidget *target, const QString &file) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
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
        QCOMPARE(f.record, onFile);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), onFile.surname);
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 2"));
        QCOMPARE(f.dialogs.remembered, QStringList{path});

        // A failure says so, as after "Загрузить".
        QFile::remove(path);
        QVERIFY(drop(&f.window, path));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Загрузка: ")), qPrintable(f.dialogs.errors[0]));
    }

    void saveCommitsThePageAndTheCaptionsFollowTheRecord()
    {
        QTemporaryDir dir;
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Children);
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
        QCOMPARE(f.record.ChildCount(), 2);
        QVERIFY(qobject_cast<ChildrenPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(ChildrenPageId::List)).size(), 2);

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
        f.Click(MainId::Load);
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.record, onFile);
        QVERIFY(qobject_cast<WorkPlacesPage *>(f.window.CurrentPage()));
        QCOMPARE(ListRows(f.Control<QTreeWidget>(WorkPlacesPageId::List)), RecordRows(onFile, Tab::WorkPlaces));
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
        QCOMPARE(ListRows(f.Control<QTreeWidget>(WorkPlacesPageId::List)).size(), 3);

        f.ClickTab(Tab::Personal);
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QCOMPARE(f.TabText(Tab::WorkPlaces), QStringLiteral("Места работы: 3"));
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
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Ольга"));
        f.dialogs.openPaths = {path};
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
        f.dialogs.openPaths = {std::nullopt};
        f.Click(MainId::Load);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Петров"));
        QVERIFY(f.record.surname.isEmpty());
        f.ClickTab(Tab::ForeignPassport);
        QCOMPARE(f.record.surname, QStringLiteral("Петров"));
    }
};

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
