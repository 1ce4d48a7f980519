#pragma once

#include "record/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Who has a record open, told to every clerk who opens it too.
//
// While a record is open, a lock file stands beside it, named as LibreOffice
// names its own: ".~lock.NAME#" for the record NAME, in the record's folder
// (symbolic links to the record followed). It is made with O_CREAT | O_EXCL,
// which network file systems (NFS, SMB) honour as well as local ones, where
// advisory locks (flock, fcntl) are often not passed on to the server. Its
// access follows the folder's, as a record's does (ShareAsItsFolder):
// colleagues must read it to learn who has the record.
//
// The file is one line in UTF-8, in the shape of LibreOffice's:
//   ,login,host,time,pid;
// the full name the system has for the user (empty when none), the login
// name, the host name, when the record was opened (ISO 8601 with the offset
// from UTC: 2026-12-18T10:15:00+03:00) and the process id. A ',' ';' or '\'
// within a field is preceded by '\'.
//
// The lock only tells: it never keeps a clerk from a record. Where none can be
// made (a folder the clerk may not write to, a read-only share), the record
// opens all the same, without one.

// Who holds a record, as their lock file says.
struct LockHolder {
    QString fullName; // may be empty
    QString user;     // empty when the lock file could not be read
    QString host;
    qint64 pid = 0;
    // When the record was opened; for a lock file that could not be read,
    // when the file was made or last written.
    QDateTime since;

    bool Known() const { return !user.isEmpty(); }
};

// What came of trying to hold a record.
struct LockAttempt;

class RecordLock {
public:
    // Holds nothing.
    RecordLock() = default;
    RecordLock(RecordLock &&other) noexcept;
    RecordLock &operator=(RecordLock &&other) noexcept;
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;
    // Releases the lock.
    ~RecordLock();

    // Makes the lock beside the record at `recordPath`. Another clerk's lock
    // is left as it is, and named in the answer. One whose process has ended
    // on this very host (a crash, a killed program) is taken over silently.
    // A lock that cannot be read is someone's whose name is unknown: it is
    // not taken over, since a clerk may be at work behind it.
    static LockAttempt Acquire(const QString &recordPath);
    // Makes the lock whoever holds it now, the clerk having chosen to open
    // the record all the same: another's lock is replaced with ours. Never
    // answers heldBy but when others keep making the lock as fast as it is
    // removed.
    static LockAttempt TakeOver(const QString &recordPath);

    // ".~lock.NAME#" beside the record.
    static QString LockPathFor(const QString &recordPath);

    bool Held() const { return !lockPath_.isEmpty(); }
    const QString &LockPath() const { return lockPath_; }

    // Removes the lock file, when it is still ours: one that another clerk
    // took over meanwhile is theirs now, and stays. Holds nothing after.
    void Release();

private:
    static LockAttempt Make(const QString &recordPath, bool force);

    QString lockPath_; // empty when nothing is held
    QByteArray line_;  // what we wrote there, to tell our lock from another's
};

struct LockAttempt {
    // Held when the lock is now ours.
    RecordLock lock;
    // Set when another clerk (or another window of this clerk's) has the
    // record: nothing was made.
    std::optional<LockHolder> heldBy;
    // Neither: no lock could be made, and why (an empty cause otherwise). The
    // record may be opened all the same; others will not learn that it is.
    Failure unlocked;
};

// «Анкету «NAME» открыл(а) Иван Иванов (пользователь ivanov) на компьютере
// host-2 (процесс 1234) 18.12.2026 в 10:15.», as a whole sentence for the
// clerk, the time in local time.
QString HeldByText(const QString &recordPath, const LockHolder &holder);
