#include "record/RecordLock.h"

#include "record/FileProblems.h"
#include "record/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The lock files this process holds. A lock naming this very process is ours
// only when it is among them; any other was left by an earlier process that
// had the same id, before the computer was restarted.
std::mutex heldMutex;
QSet<QString> &HeldHere()
{
    static QSet<QString> held;
    return held;
}

bool IsHeldHere(const QString &lockPath)
{
    const std::lock_guard lock(heldMutex);
    return HeldHere().contains(lockPath);
}

QString OurHost()
{
    return QSysInfo::machineHostName();
}

// The clerk as the system knows them.
Account Ourselves()
{
    const uid_t uid = ::geteuid();
    return AccountOf(uid).value_or(Account{UserName(uid), {}});
}

QByteArray Escaped(const QString &field)
{
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == ',' || c == ';' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

// The fields of a lock file's line, their escapes undone; none when the
// bytes are not one line ended by ';'.
QStringList Fields(const QByteArray &bytes)
{
    const QByteArray line = bytes.trimmed();
    QStringList fields;
    QByteArray field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            field += line[++i];
        } else if (c == ',' || c == ';') {
            fields += QString::fromUtf8(field);
            field.clear();
            if (c == ';')
                return i + 1 == line.size() ? fields : QStringList();
        } else {
            field += c;
        }
    }
    return {};
}

std::optional<LockHolder> Parsed(const QByteArray &bytes)
{
    const QStringList fields = Fields(bytes);
    if (fields.size() != 5)
        return std::nullopt;
    LockHolder holder{fields[0], fields[1], fields[2], 0, QDateTime::fromString(fields[3], Qt::ISODate)};
    bool number = false;
    holder.pid = fields[4].toLongLong(&number);
    if (holder.user.isEmpty() || holder.host.isEmpty() || !holder.since.isValid() || !number || holder.pid <= 0
        || holder.pid > INT_MAX)
        return std::nullopt;
    return holder;
}

QByteArray OurLine()
{
    const Account us = Ourselves();
    const QDateTime now = QDateTime::currentDateTime();
    const QString time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
    return Escaped(us.fullName) + ',' + Escaped(us.login) + ',' + Escaped(OurHost()) + ',' + time.toLatin1() + ','
        + QByteArray::number(qint64(::getpid())) + ";\n";
}

// A lock file found in the way.
struct Found {
    bool present = false;
    QByteArray bytes;                 // as read; empty when it could not be
    std::optional<LockHolder> holder; // when the bytes name one
    QDateTime modified;
};

Found ReadLock(const QString &lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    Found found;
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0)
        return found;
    found.present = true;
    found.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    // Never a link followed nor a pipe waited on: a lock file is a small file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return found;
    struct stat opened = {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && found.bytes.size() < 64 * 1024)
            found.bytes.append(buffer, got);
        if (got < 0)
            found.bytes.clear();
    }
    ::close(fd);
    found.holder = Parsed(found.bytes);
    return found;
}

// Whether the process named by the lock has ended: told only on this very
// host, where its process id means something.
bool Abandoned(const LockHolder &holder, const QString &lockPath)
{
    if (holder.host != OurHost())
        return false;
    if (holder.pid == ::getpid())
        return !IsHeldHere(lockPath);
    return ::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH;
}

LockHolder HolderOf(const Found &found)
{
    if (found.holder)
        return *found.holder;
    LockHolder unknown;
    unknown.since = found.modified;
    return unknown;
}

// Gives the new lock file at `fd` its access and its line; 0, or the error.
int Fill(int fd, const QString &lockPath, const QByteArray &line)
{
    int why = ShareAsItsFolder(fd, lockPath);
    for (qsizetype done = 0; why == 0 && done < line.size();) {
        const ssize_t written = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (written < 0 && errno != EINTR)
            why = errno;
        else if (written == 0)
            why = ENOSPC;
        else if (written > 0)
            done += written;
    }
    if (::close(fd) != 0 && why == 0 && errno != EINTR)
        why = errno;
    return why;
}

} // namespace

RecordLock::RecordLock(RecordLock &&other) noexcept
    : lockPath_(std::exchange(other.lockPath_, {})), line_(std::exchange(other.line_, {}))
{
}

RecordLock &RecordLock::operator=(RecordLock &&other) noexcept
{
    if (this != &other) {
        Release();
        lockPath_ = std::exchange(other.lockPath_, {});
        line_ = std::exchange(other.line_, {});
    }
    return *this;
}

RecordLock::~RecordLock()
{
    Release();
}

QString RecordLock::LockPathFor(const QString &recordPath)
{
    const QFileInfo record(WrittenPath(recordPath));
    return QDir::cleanPath(record.absolutePath() + QStringLiteral("/.~lock.") + record.fileName() + u'#');
}

LockAttempt RecordLock::Acquire(const QString &recordPath)
{
    return Make(recordPath, false);
}

LockAttempt RecordLock::TakeOver(const QString &recordPath)
{
    return Make(recordPath, true);
}

LockAttempt RecordLock::Make(const QString &recordPath, bool force)
{
    LockAttempt attempt;
    const QString lockPath = LockPathFor(recordPath);
    const QByteArray name = QFile::encodeName(lockPath);
    // Each round either makes the lock or removes one in the way; a lock that
    // another clerk keeps making meanwhile is theirs after a few.
    for (int round = 0; round < 3; ++round) {
        const QByteArray line = OurLine();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (const int why = Fill(fd, lockPath, line); why != 0) {
                ::unlink(name.constData());
                attempt.unlocked = WriteFailure(lockPath, why);
                return attempt;
            }
            {
                const std::lock_guard lock(heldMutex);
                HeldHere().insert(lockPath);
            }
            attempt.lock.lockPath_ = lockPath;
            attempt.lock.line_ = line;
            return attempt;
        }
        if (errno != EEXIST) {
            attempt.unlocked = WriteFailure(lockPath, errno);
            return attempt;
        }
        const Found found = ReadLock(lockPath);
        if (!found.present)
            continue; // released meanwhile
        if (!force) {
            if (!found.holder || !Abandoned(*found.holder, lockPath)) {
                attempt.heldBy = HolderOf(found);
                return attempt;
            }
            // Removed only while it still says what was read: a clerk who
            // took it over meanwhile keeps it.
            if (ReadLock(lockPath).bytes != found.bytes)
                continue;
        }
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            attempt.unlocked = WriteFailure(lockPath, errno);
            return attempt;
        }
    }
    const Found found = ReadLock(lockPath);
    if (found.present)
        attempt.heldBy = HolderOf(found);
    else
        attempt.unlocked = WriteFailure(lockPath, 0);
    return attempt;
}

void RecordLock::Release()
{
    if (!Held())
        return;
    if (ReadLock(lockPath_).bytes == line_)
        ::unlink(QFile::encodeName(lockPath_).constData());
    {
        const std::lock_guard lock(heldMutex);
        HeldHere().remove(lockPath_);
    }
    lockPath_.clear();
    line_.clear();
}

QString HeldByText(const QString &recordPath, const LockHolder &holder)
{
    const QString record = QFileInfo(recordPath).fileName();
    const QDateTime local = holder.since.toLocalTime();
    const QString date = local.toString(QStringLiteral("dd.MM.yyyy"));
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (!holder.Known()) {
        const QString lock = QFileInfo(RecordLock::LockPathFor(recordPath)).fileName();
        return QStringLiteral("Анкету «%1», похоже, уже открыл другой пользователь: рядом с ней лежит файл блокировки "
                              "«%2» от %3 %4, но прочитать, чей он, не удалось.")
            .arg(record, lock, date, time);
    }
    const QString when = holder.since.isValid() ? QStringLiteral(" %1 в %2").arg(date, time) : QString();
    if (holder.user == Ourselves().login && holder.host == OurHost())
        return QStringLiteral("Анкету «%1» вы уже открыли в другом окне программы (процесс %2)%3.")
            .arg(record, QString::number(holder.pid), when);
    const QString who = holder.fullName.isEmpty()
        ? QStringLiteral("пользователь %1").arg(holder.user)
        : QStringLiteral("%1 (пользователь %2)").arg(holder.fullName, holder.user);
    return QStringLiteral("Анкету «%1» открыл(а) %2 на компьютере %3 (процесс %4)%5.")
        .arg(record, who, holder.host, QString::number(holder.pid), when);
}
