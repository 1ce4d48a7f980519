// The window's drafts: what the clerk types is kept as it is typed, offered
// back after a run that ended without the exit question (a real process
// killed with SIGKILL), to one window only, and never in the way when it
// cannot be kept.
#include "record/OutputFile.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"
#include "window/Drafts.h"
#include "window/StartWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kPoll(50);

QStringList DraftsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("draft-*.vkt")}, QDir::Files, QDir::Name);
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned Mode(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0xffffu;
}

// Waits until the draft at `path` holds `record` (the writer is a thread of its own).
bool DraftHolds(const QString &path, const ApplicantRecord &record)
{
    for (int i = 0; i < 200; ++i) {
        ApplicantRecord onDisk;
        if (QFileInfo::exists(path) && ReadRecordFile(path, onDisk).Ok() && onDisk == record)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// What the clerk types over a loaded record: two fields committed by a tab
// change, a child added, and the patronymic still on the page, uncommitted.
void TypeApplicant(Fixture &f)
{
    for (auto [id, text] : {std::pair{PersonalId::Surname, QStringLiteral("Соколова")},
                            std::pair{PersonalId::GivenName, QStringLiteral("Анна")}}) {
        f.Edit(id)->clear();
        Type(f.Edit(id), text);
    }
    QVERIFY(AddChild(f, QStringLiteral("Соколов Пётр"), QStringLiteral("2010, г. Тверь")));
    f.ClickTab(Tab::Personal);
    f.Edit(PersonalId::Patronymic)->clear();
    Type(f.Edit(PersonalId::Patronymic), QStringLiteral("Игоревна"));
}

// The program's part in the crash test, run as a process of its own: loads
// `file`, types, waits for the draft, says so and runs until it is killed.
int TypeAndWait(const QString &folder, const QString &file)
{
    Fixture f;
    DraftKeeper keeper(f.window, f.dialogs, folder, kPoll);
    f.window.LoadChosenFile(file);
    TypeApplicant(f);
    if (!DraftHolds(keeper.DraftPath(), f.window.TypedRecord()))
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

// The program's part in the read-only test, in a process of its own: the
// folder made read-only in a mount namespace of its own (root is stopped by
// nothing less), a left draft offered and restored. Prints what it restored
// and how often the clerk was told drafts cannot be kept, or "skip".
int OfferFromReadOnly(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0
        || ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        std::puts("skip");
        return 0;
    }
    Fixture f;
    DraftKeeper keeper(f.window, f.dialogs, folder, kPoll);
    f.dialogs.draftAnswers = {DraftAnswer::Restore};
    keeper.OfferLeftDrafts();
    QTest::qWait(100);
    std::printf("%s %d\n", f.Edit(PersonalId::Surname)->text().toUtf8().constData(), int(f.dialogs.errors.size()));
    return 0;
}

} // namespace

class TestWindowDrafts : public WindowTestCase {
    Q_OBJECT

private Q_SLOTS:
    void aDraftFollowsTheTypingAndGoesWithASave()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder.path(), kPoll);
        QTest::qWait(10 * kPoll.count());
        QVERIFY(DraftsIn(folder.path()).isEmpty()); // nothing typed, nothing kept

        Type(f.Edit(PersonalId::Surname), QStringLiteral("Орлов"));
        QVERIFY(DraftHolds(keeper.DraftPath(), f.window.TypedRecord()));
        QCOMPARE(QFileInfo(keeper.DraftPath()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(DraftsIn(folder.path()).size(), 1);

        // A save stores the work: no draft.
        const QString saved = records.filePath(QStringLiteral("орлов.vkt"));
        f.dialogs.savePaths = {saved};
        f.Click(MainId::Save);
        keeper.WaitForWriter();
        QVERIFY(DraftsIn(folder.path()).isEmpty());
        const QByteArray savedBytes = Bytes(saved);

        // Typed on: a draft again, naming the file; the file itself is left alone.
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Олег"));
        QVERIFY(DraftHolds(keeper.DraftPath(), f.window.TypedRecord()));
        QCOMPARE(QString::fromUtf8(
                     Bytes(QString(keeper.DraftPath()).replace(QStringLiteral(".vkt"), QStringLiteral(".file")))),
                 saved);
        QCOMPARE(Bytes(saved), savedBytes);

        // Typed back to what was saved: nothing unsaved, no draft.
        f.Edit(PersonalId::GivenName)->clear();
        QTRY_VERIFY(DraftsIn(folder.path()).isEmpty());
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    void aKilledRunsDraftIsOfferedToOneWindowAndRestoresWhatWasTyped()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString loaded = records.filePath(QStringLiteral("начато.vkt"));
        QVERIFY(WriteRecordFile(loaded, FullRecord(0, 2)).Ok());

        // The record typed and saved as it normally is.
        const QString typed = records.filePath(QStringLiteral("набрано.vkt"));
        {
            Fixture normal;
            normal.window.LoadChosenFile(loaded);
            TypeApplicant(normal);
            normal.dialogs.savePaths = {typed};
            normal.Click(MainId::Save);
            QVERIFY(normal.dialogs.errors.isEmpty());
        }

        // The same typing in a process of its own, killed once its draft is written.
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--type-and-wait"), folder.path(), loaded});
        QVERIFY(run.waitForStarted());
        while (!run.canReadLine() && run.state() == QProcess::Running)
            run.waitForReadyRead(30000);
        QCOMPARE(run.readLine(), QByteArray("ready\n"));
        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(DraftsIn(folder.path()).size(), 1);
        const QDateTime written = QFileInfo(QDir(folder.path()).filePath(DraftsIn(folder.path())[0])).lastModified();

        // Two windows start; the first to ask holds the draft, the other is
        // not offered it, then or later.
        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder.path(), kPoll);
        Fixture other;
        DraftKeeper otherKeeper(other.window, other.dialogs, folder.path(), kPoll);
        f.dialogs.whileAskingDraft = [&otherKeeper] { otherKeeper.OfferLeftDrafts(); };
        f.dialogs.draftAnswers = {DraftAnswer::Restore};
        keeper.OfferLeftDrafts();
        otherKeeper.OfferLeftDrafts();
        QCOMPARE(other.dialogs.draftQuestions.size(), 0);
        QVERIFY(other.dialogs.unexpected.isEmpty());

        QCOMPARE(f.dialogs.draftQuestions.size(), 1);
        QCOMPARE(f.dialogs.draftsRestorable, std::vector<bool>{true});
        const QString question = f.dialogs.draftQuestions[0];
        for (const QString &part :
             {written.toString(QStringLiteral("dd.MM.yyyy HH:mm")), QStringLiteral("фамилия «Соколова»"),
              QStringLiteral("детей — 1"), QStringLiteral("мест работы — 2"), loaded})
            QVERIFY2(question.contains(part), qPrintable(question + QStringLiteral(" lacks ") + part));

        // Restored: exactly what was typed, under the file it was edited
        // under, and unsaved until saved.
        QCOMPARE(f.Edit(PersonalId::Patronymic)->text(), QStringLiteral("Игоревна"));
        QCOMPARE(f.TabText(Tab::Children), QStringLiteral("Дети: 1"));
        QVERIFY(f.window.HasUnsavedChanges());
        QCOMPARE(f.window.RecordFile(), loaded);
        const QString restored = records.filePath(QStringLiteral("восстановлено.vkt"));
        f.dialogs.savePaths = {restored};
        f.Click(MainId::Save);
        // The names typed are not those of the file it was edited under:
        // that file is not proposed for another applicant.
        QCOMPARE(f.dialogs.proposedSavePaths, QStringList{QStringLiteral("Соколова Анна.vkt")});
        QCOMPARE(Bytes(restored), Bytes(typed));
        keeper.WaitForWriter();
        QVERIFY(DraftsIn(folder.path()).isEmpty());
    }

    void aDeliberateExitLeavesNothingToOffer()
    {
        // As the program runs the window: typed, the draft written, and the
        // exit question answered «Да».
        const QString folder = DraftFolder();
        QVERIFY(folder.startsWith(QFile::decodeName(qgetenv("XDG_STATE_HOME"))));
        ApplicantRecord record;
        ScriptedDialogs dialogs;
        dialogs.exitAnswers = {true};
        bool draftSeen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *window = qobject_cast<MainDialog *>(QApplication::activeModalWidget());
            if (!window)
                return;
            auto *surname = FindControl<QLineEdit>(window, PersonalId::Surname);
            if (surname->text().isEmpty())
                Type(surname, QStringLiteral("Быстров"));
            draftSeen = !DraftsIn(folder).isEmpty();
            if (draftSeen) {
                poll.stop();
                window->reject();
            }
        });
        poll.start(20);
        QTimer::singleShot(30000, &poll, [&poll] {
            poll.stop();
            if (auto *window = qobject_cast<MainDialog *>(QApplication::activeModalWidget()))
                window->reject();
        });
        RunMainWindow(record, dialogs);
        QVERIFY(draftSeen);
        QVERIFY(dialogs.unexpected.isEmpty());
        QCOMPARE(dialogs.exitQuestions, 1);
        QVERIFY(DraftsIn(folder).isEmpty());

        // The next start offers nothing.
        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder, kPoll);
        keeper.OfferLeftDrafts();
        QVERIFY(f.dialogs.draftQuestions.isEmpty());
    }

    void twoWindowsKeepTheirOwnDrafts()
    {
        QTemporaryDir folder;
        Fixture &first = StartWindow();
        Fixture second;
        auto firstKeeper = std::make_unique<DraftKeeper>(first.window, first.dialogs, folder.path(), kPoll);
        DraftKeeper secondKeeper(second.window, second.dialogs, folder.path(), kPoll);
        QVERIFY(firstKeeper->DraftPath() != secondKeeper.DraftPath());
        Type(first.Edit(PersonalId::Surname), QStringLiteral("Первый"));
        Type(second.Edit(PersonalId::Surname), QStringLiteral("Второй"));
        QVERIFY(DraftHolds(firstKeeper->DraftPath(), first.window.TypedRecord()));
        QVERIFY(DraftHolds(secondKeeper.DraftPath(), second.window.TypedRecord()));

        // Neither is offered while its window runs.
        secondKeeper.OfferLeftDrafts();
        QVERIFY(second.dialogs.draftQuestions.isEmpty());

        // The first ends without its exit (its keeper gone as in a crash):
        // offered to the second, left for later, offered again, then deleted.
        const QString firstDraft = firstKeeper->DraftPath();
        firstKeeper.reset();
        second.dialogs.draftAnswers = {DraftAnswer::Later, DraftAnswer::Remove};
        secondKeeper.OfferLeftDrafts();
        QCOMPARE(second.dialogs.draftQuestions.size(), 1);
        QVERIFY(second.dialogs.draftQuestions[0].contains(QStringLiteral("«Первый»")));
        QVERIFY(QFileInfo::exists(firstDraft));
        QCOMPARE(second.Edit(PersonalId::Surname)->text(), QStringLiteral("Второй"));
        secondKeeper.OfferLeftDrafts();
        QCOMPARE(second.dialogs.draftQuestions.size(), 2);
        QVERIFY(!QFileInfo::exists(firstDraft));
        QCOMPARE(DraftsIn(folder.path()), QStringList{QFileInfo(secondKeeper.DraftPath()).fileName()});
        QVERIFY(DraftHolds(secondKeeper.DraftPath(), second.window.TypedRecord()));

        // A window killed before it wrote a draft leaves its lock and the
        // name of its file; they go, the running window's lock stays.
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QDir dir(folder.path());
        QVERIFY(WriteWholeFile(dir.filePath(QStringLiteral("draft-gone.lock")),
                               QByteArray::number(deadPid) + "\ntst_window_drafts\n"
                                   + QSysInfo::machineHostName().toUtf8() + '\n')
                    .Ok());
        QVERIFY(WriteWholeFile(dir.filePath(QStringLiteral("draft-gone.file")), "/x.vkt").Ok());
        secondKeeper.OfferLeftDrafts();
        QCOMPARE(second.dialogs.draftQuestions.size(), 2);
        const QStringList left = dir.entryList(QDir::Files);
        QVERIFY2(!left.join(u' ').contains(QStringLiteral("gone")), qPrintable(left.join(u' ')));
        QVERIFY2(left.contains(QFileInfo(secondKeeper.DraftPath()).completeBaseName() + QStringLiteral(".lock")),
                 qPrintable(left.join(u' ')));
    }

    // The clerk's own folder left open to others is closed before anything
    // goes in; the lock naming the window's process is the clerk's alone.
    void anOpenFolderOfTheClerksIsClosedFirst()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("blankir"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder, kPoll);
        QCOMPARE(Mode(folder), 0700u);
        const QStringList locks = QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
        QCOMPARE(locks.size(), 1);
        QCOMPARE(Mode(QDir(folder).filePath(locks[0])), 0600u);
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Открытова"));
        QVERIFY(DraftHolds(keeper.DraftPath(), f.window.TypedRecord()));
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    // A folder that cannot be written keeps no draft, but what a crash left
    // in it is still offered and restored.
    void aLeftDraftIsOfferedFromAReadOnlyFolder()
    {
        QTemporaryDir folder;
        ApplicantRecord left;
        left.surname = QStringLiteral("Читаемая");
        QVERIFY(
            WriteWholeFile(QDir(folder.path()).filePath(QStringLiteral("draft-1-dead.vkt")), EncodeRecord(left)).Ok());
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0700) == 0);
        QProcess run;
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--offer-read-only"), folder.path()});
        QVERIFY(run.waitForFinished(60000));
        const QString said = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        if (said == QStringLiteral("skip"))
            QSKIP("a read-only folder needs a mount namespace of its own (root)");
        QCOMPARE(said, QStringLiteral("Читаемая 1"));
        QVERIFY(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("draft-1-dead.vkt"))));
    }

    void aDamagedDraftIsNeverLoaded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("damage");
        QTest::newRow("a NUL byte") << QByteArray("abc\0def\r\n", 9) << QStringLiteral("нулевой байт");
        QTest::newRow("a letter") << QByteArray("Dear Anna,\r\nthank you.\r\n") << QStringLiteral("строк: 2");
        QTest::newRow("cut short") << EncodeRecord(FullRecord(2, 0)).split('\n').mid(0, 23).join('\n') + '\n'
                                   << QStringLiteral("обрывается перед строкой 24");
        // What could be read of it names whose work it was.
        QTest::newRow("cut short, named") << EncodeRecord(FullRecord(2, 0)).split('\n').mid(0, 23).join('\n') + '\n'
                                          << QStringLiteral("фамилия «%1»").arg(FullRecord(2, 0).surname);
    }

    void aDamagedDraftIsNeverLoaded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, damage);
        QTemporaryDir folder;
        const QString left = QDir(folder.path()).filePath(QStringLiteral("draft-1-dead.vkt"));
        QVERIFY(WriteWholeFile(left, bytes).Ok());

        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder.path(), kPoll);
        // Even a «Восстановить» it did not offer loads nothing.
        f.dialogs.draftAnswers = {DraftAnswer::Restore, DraftAnswer::Remove};
        keeper.OfferLeftDrafts();
        QCOMPARE(f.dialogs.draftsRestorable, std::vector<bool>{false});
        QVERIFY2(f.dialogs.draftQuestions[0].contains(QStringLiteral("повреждён")),
                 qPrintable(f.dialogs.draftQuestions[0]));
        QVERIFY2(f.dialogs.draftQuestions[0].contains(damage), qPrintable(f.dialogs.draftQuestions[0]));
        QVERIFY(f.Edit(PersonalId::Surname)->text().isEmpty());
        QVERIFY(!f.window.HasUnsavedChanges());
        QVERIFY(QFileInfo::exists(left));
        keeper.OfferLeftDrafts();
        QVERIFY(!QFileInfo::exists(left));
    }

    // The folder cannot be made, the draft's place is taken, the disk takes
    // no more: the clerk is told once, and the window works on.
    void draftsThatCannotBeKeptAreToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the folder under a regular file") << QStringLiteral("under a file");
        QTest::newRow("a folder where the draft goes") << QStringLiteral("taken");
        QTest::newRow("the file size limit reached") << QStringLiteral("full");
        // Made by someone else and open to all: what is written there, they can read or swap.
        QTest::newRow("another user's open folder") << QStringLiteral("theirs");
    }

    void draftsThatCannotBeKeptAreToldOnce()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QString folder = dir.path();
        if (how == QStringLiteral("under a file")) {
            QVERIFY(WriteWholeFile(dir.filePath(QStringLiteral("file")), "x").Ok());
            folder = dir.filePath(QStringLiteral("file/blankir"));
        }
        if (how == QStringLiteral("theirs")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user takes root");
            folder = dir.filePath(QStringLiteral("blankir"));
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        }
        Fixture &f = StartWindow();
        DraftKeeper keeper(f.window, f.dialogs, folder, kPoll);
        if (how == QStringLiteral("taken"))
            QVERIFY(QDir().mkpath(keeper.DraftPath()));
        // Root is not stopped by a folder's mode; a limit on the size of the
        // files this process writes stops everyone, as a full disk does.
        struct rlimit before = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (how == QStringLiteral("full")) {
            struct rlimit small = before;
            small.rlim_cur = 16;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Неудачин"));
        QTRY_COMPARE(f.dialogs.errors.size(), 1);
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Пётр"));
        QTest::qWait(10 * kPoll.count());
        keeper.WaitForWriter();
        QTest::qWait(2 * kPoll.count());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("Черновик: Черновик анкеты не сохраняется: ")),
                 qPrintable(f.dialogs.errors[0]));
        QVERIFY(QFileInfo(keeper.DraftPath()).isDir() || !QFileInfo::exists(keeper.DraftPath()));
        if (how == QStringLiteral("theirs")) {
            QVERIFY2(f.dialogs.errors[0].contains(QStringLiteral("принадлежит другому пользователю")),
                     qPrintable(f.dialogs.errors[0]));
            QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
        // The window works on: the record saves.
        const QString saved = dir.filePath(QStringLiteral("сохранено.vkt"));
        f.dialogs.savePaths = {saved};
        f.Click(MainId::Save);
        QVERIFY(f.dialogs.errors.size() == 1);
        ApplicantRecord read;
        QVERIFY(ReadRecordFile(saved, read).Ok());
        QCOMPARE(read.givenName, QStringLiteral("Пётр"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--offer-read-only") == 0)
        return OfferFromReadOnly(QFile::decodeName(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "--type-and-wait") == 0)
        return TypeAndWait(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    TestWindowDrafts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_drafts.moc"
