/*
 * Checks how a record's lock file is taken, refused, taken over and removed, which sentences
 * describe a lock or a changed record, and how file stamps compare. The program plays two roles:
 * main either runs the Qt tests or, when TST_RECORDLOCK_HOLD names a record, becomes a child that
 * holds that record until its input closes. This gives the tests a real second process with its
 * own id, which they can kill or let end in order. Tests that touch files make their own temporary
 * directory. They share the Moscow time zone set in initTestCase and the fixed moment kMorning,
 * which the expected texts show as 10:15.
 */
#include "record/FileProblems.h"
#include "record/FileStamp.h"
#include "record/RecordLock.h"
#include "tests/SharedFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so comparing the
// result with non-empty bytes also shows that the file exists.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Old content is cut off first, so a shorter text leaves no tail behind. The file is flushed and
// closed on return, which lets callers set its times afterwards without a late write changing them
// again.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// In the child: holds the record until its standard input ends, then lets
// go as a window closing the record would.
int HoldAsChild(const QString &recordPath)
{
    // The lock lives as long as this object: returning from the function destroys it and removes
    // the lock file, while a killed process never gets that far and leaves the file behind.
    const LockAttempt attempt = RecordLock::Acquire(recordPath);
    if (!attempt.lock.Held())
        return 1;
    // StartHolder waits for exactly this line. Standard output is a pipe here and therefore
    // buffered, so without the flush the text would stay in the child while it blocks in read
    // below.
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char byte;
    // Bytes received are dropped. The loop ends when read returns 0, once the parent has closed
    // its end of the pipe, or -1 on an error.
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

// A second process of the program holding the record at `recordPath`; false
// when it did not come to hold it.
bool StartHolder(QProcess &holder, const QString &recordPath)
{
    // The child gets the whole current environment, including the TZ set by initTestCase, plus the
    // variable that makes main hold a record instead of running the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_RECORDLOCK_HOLD"), recordPath);
    holder.setProcessEnvironment(env);
    // This path leads to the running test program itself, whatever its name or the current
    // directory.
    holder.start(QStringLiteral("/proc/self/exe"), {});
    // A child that fails to get the lock exits without printing, so the wait ends in false. Once
    // "held" has arrived the lock is already taken, and callers may look at its file at once.
    return holder.waitForReadyRead(30000) && holder.readAll() == "held\n";
}

// The id of a process that has ended.
qint64 EndedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    // The id has to be read before the process is waited for, because QProcess reports 0 after the
    // end. The wait that follows also reaps the child; until then the system would still list its
    // id. If the start fails, the result is 0.
    const qint64 pid = ended.waitForStarted() ? ended.processId() : 0;
    ended.waitForFinished();
    return pid;
}

// 18.12.2026 10:15 in Moscow.
const QDateTime kMorning(QDate(2026, 12, 18), QTime(7, 15), QTimeZone::utc());

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase. A slot whose
// name ends in _data fills a table, and the slot without that ending runs once for each row,
// reading its columns with QFETCH.
class TestRecordLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Changing the variable is not enough: tzset makes the C library read it again. The
        // expected texts depend on it, as 07:15 UTC must come out as 10:15.
        qputenv("TZ", "Europe/Moscow");
        ::tzset();
    }

    // A clerk who opens a record another process holds learns who holds it;
    // once that process has died, the lock is taken over without a word. A
    // process that ends as it should takes its lock with it.
    void anotherProcessHoldsTheRecordUntilItEnds()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        const QString lockPath = dir.filePath(QStringLiteral(".~lock.a.vkt#"));
        QCOMPARE(RecordLock::LockPathFor(record), lockPath);
        QProcess holder;
        QVERIFY(StartHolder(holder, record));
        // Kept to show that neither the refused attempt nor the holder's death changes a byte of
        // the lock file.
        const QByteArray theirs = ReadAll(lockPath);

        LockAttempt attempt = RecordLock::Acquire(record);
        QVERIFY(!attempt.lock.Held());
        QVERIFY(attempt.heldBy.has_value());
        QCOMPARE(attempt.heldBy->pid, holder.processId());
        QCOMPARE(attempt.heldBy->user, UserName(::geteuid()));
        QCOMPARE(attempt.heldBy->host, QSysInfo::machineHostName());
        QVERIFY(qAbs(attempt.heldBy->since.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(ReadAll(lockPath), theirs);

        // kill gives the child no chance to clean up, so its lock file stays. Waiting for it
        // matters too: an unreaped child still has a process id, and the holder would not yet look
        // dead to the next Acquire.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QCOMPARE(ReadAll(lockPath), theirs);
        attempt = RecordLock::Acquire(record);
        QVERIFY2(attempt.lock.Held(), qPrintable(attempt.unlocked.Text()));
        QVERIFY(!attempt.heldBy);
        // The process id is the last field of the lock line, so for id 4321 the file must end in
        // ",4321;" and a line feed.
        QVERIFY(ReadAll(lockPath).endsWith(',' + QByteArray::number(qint64(::getpid())) + ";\n"));
        attempt.lock.Release();
        QVERIFY(!QFile::exists(lockPath));

        QProcess second;
        QVERIFY(StartHolder(second, record));
        QVERIFY(QFile::exists(lockPath));
        // Ends the child's read loop, so it returns normally and its lock object removes the file.
        // Exit code 0 tells this apart from a child that got no lock.
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QFile::exists(lockPath));
    }

    // Locks whose holder cannot be judged from here are left to the clerk,
    // who may take them over; one naming this process's id, which this
    // process does not hold, was left before a restart.
    void locksFoundInTheWay_data()
    {
        const QByteArray dead = QByteArray::number(EndedProcess());
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<bool>("takenOver");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("user");
        // The fields are full name, user, host, time and process id, so the leading comma means an
        // empty full name. The id has ended on this machine, but that says nothing about a process
        // on other-host.
        QTest::newRow("ended process on another host") << ",ivanov,other-host,2026-12-18T10:15:00+03:00," + dead + ";\n"
                                                       << false << QString() << QStringLiteral("ivanov");
        // In the file a backslash stands before a comma or semicolon that belongs to a field:
        // "Иванов\, Иван" is one name, not two fields.
        QTest::newRow("escaped fields") << QStringLiteral(
                                               "Иванов\\, Иван,iva\\;nov,other-host,2026-12-18T10:15:00+03:00,%1;")
                                               .arg(QString::fromLatin1(dead))
                                               .toUtf8()
                                        << false << QStringLiteral("Иванов, Иван") << QStringLiteral("iva;nov");
        QTest::newRow("not a lock line") << QByteArray("garbage\n") << false << QString() << QString();
        // The host is this one, but without an id there is no process to look for. The row expects
        // an empty user although the line names ivanov: a line lacking its id counts as unreadable
        // as a whole.
        QTest::newRow("no process id") << ",ivanov," + host + ",2026-12-18T10:15:00+03:00,;\n"
                                       << false << QString() << QString();
        // The id belongs to a live process, this one, so checking whether it runs would not be
        // enough to free the lock. The name columns stay empty because a lock taken over at once
        // reports no holder.
        QTest::newRow("this process's id, from before a restart")
            << ",ivanov," + host + ",2026-12-18T10:15:00+03:00," + QByteArray::number(qint64(::getpid())) + ";\n"
            << true << QString() << QString();
    }

    void locksFoundInTheWay()
    {
        QFETCH(QByteArray, lock);
        QFETCH(bool, takenOver);
        QFETCH(QString, fullName);
        QFETCH(QString, user);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        const QString lockPath = RecordLock::LockPathFor(record);
        QVERIFY(WriteBytes(lockPath, lock));
        // Sets the access and modification times to kMorning. The garbage row has no time in its
        // text, so the moment expected below can come only from the file; in the other rows
        // 10:15+03:00 is the same moment.
        struct timespec times[2] = {{kMorning.toSecsSinceEpoch(), 0}, {kMorning.toSecsSinceEpoch(), 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(lockPath).constData(), times, 0), 0);

        LockAttempt attempt = RecordLock::Acquire(record);
        QCOMPARE(attempt.lock.Held(), takenOver);
        if (!takenOver) {
            QVERIFY(attempt.heldBy.has_value());
            QCOMPARE(attempt.heldBy->user, user);
            QCOMPARE(attempt.heldBy->fullName, fullName);
            QCOMPARE(attempt.heldBy->since, kMorning);
            QCOMPARE(ReadAll(lockPath), lock);
            // Unlike Acquire, which has just left the file as it was, this replaces a lock whose
            // holder cannot be judged.
            attempt = RecordLock::TakeOver(record);
            QVERIFY(attempt.lock.Held());
        }
        QVERIFY(ReadAll(lockPath).endsWith(',' + QByteArray::number(qint64(::getpid())) + ";\n"));
        // The process now holds it: asked once more, it is no longer taken silently.
        const LockAttempt again = RecordLock::Acquire(record);
        // The same process id as in the restart row now has the opposite outcome, because attempt
        // is still alive and holds the lock.
        QVERIFY(!again.lock.Held());
        QVERIFY(again.heldBy.has_value());
        QCOMPARE(again.heldBy->pid, qint64(::getpid()));
    }

    // A lock is removed with the record's closing, by the object or its
    // destruction, but never once another clerk has rewritten it.
    void releaseRemovesOnlyOurOwnLock()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        const QString lockPath = RecordLock::LockPathFor(record);
        {
            const LockAttempt attempt = RecordLock::Acquire(record);
            QVERIFY(attempt.lock.Held());
            QVERIFY(QFile::exists(lockPath));
        }
        QVERIFY(!QFile::exists(lockPath));

        LockAttempt attempt = RecordLock::Acquire(record);
        QVERIFY(attempt.lock.Held());
        // Another clerk's line replaces ours while the object still counts itself as holder.
        // Release must then give up the hold but leave the file, or it would delete a colleague's
        // lock.
        const QByteArray theirs = ",petrov,host-2,2026-12-18T10:15:00+03:00,1234;\n";
        QVERIFY(WriteBytes(lockPath, theirs));
        attempt.lock.Release();
        QVERIFY(!attempt.lock.Held());
        QCOMPARE(ReadAll(lockPath), theirs);
    }

    // Colleagues must read a lock to learn who holds the record.
    void lockFilesTakeTheirFoldersAccess_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shared");
        QTest::newRow("private folder") << 0700 << 0600 << false;
        // The lock gets the folder's read and write bits without the execute bits: 0770 gives
        // 0660, as 0700 gives 0600 above.
        QTest::newRow("setgid shared folder") << 02770 << 0660 << true;
    }

    void lockFilesTakeTheirFoldersAccess()
    {
        QFETCH(int, folderMode);
        QFETCH(int, mode);
        QFETCH(bool, shared);
        const std::optional<SharedGroup> group = GroupToShareWith();
        if (!group)
            QSKIP("no group to share a folder with");
        QTemporaryDir dir;
        QVERIFY(SetAccess(dir.path(), -1, group->gid, mode_t(folderMode)));
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        const LockAttempt attempt = RecordLock::Acquire(record);
        QVERIFY(attempt.lock.Held());
        QCOMPARE(AccessOf(attempt.lock.LockPath()).mode, mode);
        // The folder has the shared group in both rows, but new files inherit it only through the
        // setgid bit. In the private row the lock therefore has the process's own group.
        QCOMPARE(AccessOf(attempt.lock.LockPath()).gid, int(shared ? group->gid : ::getegid()));
    }

    // Where no lock can be made the record opens all the same, unlocked.
    void aFolderThatTakesNoLockLeavesTheRecordOpen()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("ro")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        bool mounted = false;
        if (::geteuid() == 0) {
            // Root may write to any folder: only a read-only file system stops it.
            if (::mount("tmpfs", folder.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
                QSKIP("cannot mount a tmpfs here");
            mounted = true;
        } else {
            // Reading and entering stay allowed, creating files does not. The folder stays empty,
            // so the temporary directory can still be removed afterwards.
            QCOMPARE(::chmod(folder.constData(), 0555), 0);
        }
        const LockAttempt attempt = RecordLock::Acquire(QFile::decodeName(folder) + QStringLiteral("/a.vkt"));
        // Comes before the checks, since a failing one returns from the test at once and would
        // leave the mount in place, where the temporary directory could not be removed.
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
        // The third outcome of an attempt: neither a lock nor a holder, just the reason in
        // unlocked.
        QVERIFY(!attempt.lock.Held());
        QVERIFY(!attempt.heldBy);
        QCOMPARE(attempt.unlocked.Text(),
                 mounted ? QStringLiteral("файловая система доступна только для чтения")
                         : QStringLiteral("нет прав на запись в папку «%1»").arg(QFile::decodeName(folder)));
    }

    void heldByText_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("text");
        QTest::newRow("login name only")
            << QString() << QStringLiteral("ivanov") << QStringLiteral("host-2")
            << QStringLiteral("Анкету «a.vkt» открыл(а) пользователь ivanov на компьютере host-2 (процесс 1234) "
                              "18.12.2026 в 10:15.");
        QTest::newRow("full name")
            << QStringLiteral("Иван Иванов") << QStringLiteral("ivanov") << QStringLiteral("host-2")
            << QStringLiteral("Анкету «a.vkt» открыл(а) Иван Иванов (пользователь ivanov) на компьютере host-2 "
                              "(процесс 1234) 18.12.2026 в 10:15.");
        // The wording turns on user and host both being this clerk's own; the process id is 1234
        // as in the rows above.
        QTest::newRow("the clerk in another window")
            << QString() << UserName(::geteuid()) << QSysInfo::machineHostName()
            << QStringLiteral("Анкету «a.vkt» вы уже открыли в другом окне программы (процесс 1234) 18.12.2026 в "
                              "10:15.");
        QTest::newRow("a lock that could not be read")
            << QString() << QString() << QString()
            << QStringLiteral("Анкету «a.vkt», похоже, уже открыл другой пользователь: рядом с ней лежит файл "
                              "блокировки «.~lock.a.vkt#» от 18.12.2026 10:15, но прочитать, чей он, не удалось.");
    }

    void heldByText()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(QString, text);
        // An empty user stands for an unreadable lock, which has no process id either, hence 0.
        const LockHolder holder{fullName, user, host, user.isEmpty() ? 0 : 1234, kMorning};
        QCOMPARE(HeldByText(QStringLiteral("/srv/office/a.vkt"), holder), text);
    }

    // What is on disk is compared with what was loaded by its bytes: a copy
    // that kept the old time is a change, a touch is none.
    void fileStamps_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("unchanged") << QString() << true;
        QTest::newRow("touched only") << QStringLiteral("touch") << true;
        QTest::newRow("a byte appended") << QStringLiteral("append") << false;
        // Both texts take 14 bytes in UTF-8, six letters of two bytes each plus the line end. With
        // the old time put back, size and time agree and the content alone tells them apart.
        QTest::newRow("other bytes of the same size, old time kept") << QStringLiteral("rewrite") << false;
        QTest::newRow("deleted") << QStringLiteral("delete") << false;
    }

    void fileStamps()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.vkt"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(WriteBytes(path, "Иванов\r\n"));
        struct stat before = {};
        QCOMPARE(::stat(name.constData(), &before), 0);
        const FileStamp loaded = FileStamp::Of(path);
        QVERIFY(loaded.Exists());

        const struct timespec kept[2] = {before.st_atim, before.st_mtim};
        // A full minute ahead, so the touched file's time surely differs from the one in the
        // loaded stamp.
        const struct timespec later[2] = {{before.st_mtim.tv_sec + 60, 0}, {before.st_mtim.tv_sec + 60, 0}};
        // The "unchanged" row has an empty change and passes through all the branches without
        // touching the file.
        if (change == u"touch")
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), later, 0), 0);
        else if (change == u"append")
            QVERIFY(WriteBytes(path, "Иванов\r\n\n"));
        else if (change == u"rewrite")
            QVERIFY(WriteBytes(path, "Петров\r\n") && ::utimensat(AT_FDCWD, name.constData(), kept, 0) == 0);
        else if (change == u"delete")
            QVERIFY(QFile::remove(path));
        const FileStamp now = FileStamp::Of(path);
        // Compared in both directions, which matters for the deleted row, where one of the two
        // stamps describes a missing file.
        QCOMPARE(now.SameAs(loaded), same);
        QCOMPARE(loaded.SameAs(now), same);
    }

    void changedOnDiskSaysWhen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteBytes(path, "x"));
        const struct timespec times[2] = {{kMorning.toSecsSinceEpoch(), 5}, {kMorning.toSecsSinceEpoch(), 5}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QCOMPARE(ChangedOnDiskText(FileStamp::Of(path)), QStringLiteral("файл изменён на диске 18.12.2026 в 10:15"));
        // A stamp can also be taken of a missing file, and the text then reports the deletion
        // without a time.
        QVERIFY(QFile::remove(path));
        QCOMPARE(ChangedOnDiskText(FileStamp::Of(path)), QStringLiteral("файл удалён с диска"));
    }
};

int main(int argc, char **argv)
{
    // Has to be decided before the tests start, or each child would run the whole suite and start
    // children of its own. An unset and an empty variable both mean a normal test run.
    if (const QString record = qEnvironmentVariable("TST_RECORDLOCK_HOLD"); !record.isEmpty())
        return HoldAsChild(record);
    TestRecordLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordlock.moc"
