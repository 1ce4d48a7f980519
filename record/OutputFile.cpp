#include "record/OutputFile.h"

#include "record/FileProblems.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Hands a streaming writer's bytes to the file, keeping the first failure.
class OutputFile::Sink : public QIODevice {
public:
    explicit Sink(OutputFile &owner) : owner_(owner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override { return owner_.WriteRaw(data, size) ? size : -1; }

private:
    OutputFile &owner_;
};

namespace {

// The folder that holds the file at `path` once it is in place: that of the
// file a symbolic link there points to.
QByteArray FolderOf(const QString &path)
{
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    return QFile::encodeName(target.isEmpty() ? info.absolutePath() : QFileInfo(target).path());
}

// QSaveFile copies the old file's mode, not its group; without the group,
// colleagues who read the file through it would lose it at the first save.
// Only a member of that group may give it: to anyone else the file then goes
// in their own group, which is given nothing, so that no one gains access.
int KeepGroup(int fd, const struct stat &old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return errno;
    if (now.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0)
        return 0;
    return ::fchmod(fd, now.st_mode & (S_IRWXU | S_IRWXO)) == 0 ? 0 : errno;
}

} // namespace

int FlushFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0; // a folder we may write to but not read: nothing more can be done
    const int synced = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return synced;
}

int ShareAsItsFolder(int fd, const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(WrittenPath(path)).absolutePath());
    struct stat dir = {};
    // A folder anyone may write to (/tmp) is shared with everyone, not with a group.
    const bool shared = ::stat(folder.constData(), &dir) == 0 && (dir.st_mode & (S_ISGID | S_IWGRP)) != 0
        && (dir.st_mode & S_IWOTH) == 0;
    struct stat file = {};
    // With the setgid bit the system has given the folder's group already;
    // otherwise only a member of the group may give it.
    const bool grouped
        = shared && ::fstat(fd, &file) == 0 && (file.st_gid == dir.st_gid || ::fchown(fd, uid_t(-1), dir.st_gid) == 0);
    const mode_t mode = grouped ? S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP : S_IRUSR | S_IWUSR;
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

OutputFile::OutputFile(const QString &path) : path_(path)
{
}

OutputFile::~OutputFile()
{
    sink_.reset();
    if (replacement_)
        replacement_->cancelWriting(); // a no-op once committed
    if (directFd_ >= 0)
        ::close(directFd_);
}

void OutputFile::Discard()
{
    if (replacement_) {
        replacement_->cancelWriting();
        replacement_.reset();
    }
    if (directFd_ >= 0) {
        ::close(directFd_);
        directFd_ = -1;
    }
    fd_ = -1;
    failed_ = true;
}

namespace {

// «1 байт», «2 байта», «5 байт».
QString Bytes(qint64 count)
{
    const bool few = count % 10 >= 2 && count % 10 <= 4 && !(count % 100 >= 12 && count % 100 <= 14);
    return QStringLiteral("%1 %2").arg(count).arg(few ? u"байта" : u"байт");
}

} // namespace

Failure OutputFile::Fail(int errnoValue)
{
    Discard();
    // A reader that took part and stopped is told as such: the clerk looks for
    // what hangs on the pipe's other end, not for something that never started.
    if (errnoValue == ETIMEDOUT && streamTaken_ > 0)
        return {QStringLiteral("это канал, и читавший из него взял %1, а потом за %2 секунд не прочитал больше ничего")
                    .arg(Bytes(streamTaken_))
                    .arg(kStreamWaitSeconds),
                {}};
    return WriteFailure(path_, errnoValue);
}

Result<> OutputFile::Open()
{
    if (path_ == u"-") {
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return Fail(errno);
        directFd_ = fd_ = fd;
        sink_ = std::make_unique<Sink>(*this);
        return {};
    }
    if (const QString foreign = ForeignLinkProblem(path_); !foreign.isEmpty()) {
        failed_ = true;
        return Failure{foreign, {}};
    }
    const QByteArray name = QFile::encodeName(path_);
    struct stat st = {};
    const bool exists = !path_.isEmpty() && ::stat(name.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Fail(EISDIR);
    if (exists && S_ISBLK(st.st_mode)) {
        failed_ = true;
        return Failure{QStringLiteral("на этом месте находится дисковое устройство, его нельзя перезаписать"), {}};
    }

    if (exists && !S_ISREG(st.st_mode)) {
        // No O_CREAT: should the device vanish meanwhile, nothing is made in its place.
        // A named pipe is opened without waiting, which fails while nobody
        // reads it: a reader is waited for a while, not for ever.
        const bool fifo = S_ISFIFO(st.st_mode);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStreamWaitSeconds);
        int fd;
        for (;;) {
            fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
            if (fd >= 0 || (errno != EINTR && !(fifo && errno == ENXIO)))
                break;
            if (errno == ENXIO) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return Fail(ETIMEDOUT);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (fd < 0)
            return Fail(errno);
        directFd_ = fd_ = fd;
        stream_ = fifo;
    } else {
        replacement_ = std::make_unique<QSaveFile>(path_);
        // Unbuffered, and written straight to the handle: QSaveFile::commit()
        // does not notice when its own final flush fails half-way (a full
        // disk), and would put the truncated file in place.
        if (!replacement_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const int why = errno;
            replacement_.reset();
            // The system's answer to the failed open may be lost among the
            // calls QSaveFile makes; the path, asked afresh, says why.
            const QString problem = WriteProblemAt(path_);
            failed_ = true;
            if (!problem.isEmpty())
                return Failure{problem, {}};
            return WriteFailure(path_, why);
        }
        fd_ = replacement_->handle();
        // A replaced file keeps the mode it had (QSaveFile copies it) and its group.
        if (const int why = exists ? KeepGroup(fd_, st) : ShareAsItsFolder(fd_, path_); why != 0)
            return Fail(why);
    }
    sink_ = std::make_unique<Sink>(*this);
    return {};
}

bool OutputFile::WriteRaw(const char *data, qint64 size)
{
    if (failed_ || fd_ < 0) {
        failed_ = true;
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A pipe whose reader stopped reading: waited on a while, not for ever.
        if (written < 0 && stream_ && errno == EAGAIN) {
            pollfd room{fd_, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&room, 1, kStreamWaitSeconds * 1000);
            while (ready < 0 && errno == EINTR);
            if (ready > 0)
                continue;
            writeErrno_ = ready == 0 ? ETIMEDOUT : errno;
            // What the reader took: all that went in, less what still waits in the pipe.
            if (int waiting = 0; ready == 0 && ::ioctl(fd_, FIONREAD, &waiting) == 0)
                streamTaken_ = streamWritten_ - waiting;
            failed_ = true;
            return false;
        }
        if (written <= 0) {
            writeErrno_ = written < 0 ? errno : ENOSPC; // nothing taken and no error: a full device
            failed_ = true;
            return false;
        }
        data += written;
        size -= written;
        streamWritten_ += written;
    }
    return true;
}

Result<> OutputFile::Write(QByteArrayView bytes)
{
    if (WriteRaw(bytes.data(), bytes.size()))
        return {};
    return Fail(writeErrno_);
}

QIODevice *OutputFile::Device()
{
    return sink_.get();
}

Result<> OutputFile::Finish()
{
    QByteArray folder;
    if (Result<> put = PutInPlace(folder); !put)
        return put;
    if (folder.isEmpty())
        return {};
    if (const int why = FlushFolder(folder); why != 0)
        return Fail(why);
    return {};
}

Result<> OutputFile::PutInPlace(QByteArray &folderToFlush)
{
    folderToFlush.clear();
    if (failed_ || fd_ < 0)
        return Fail(writeErrno_);
    sink_->close();
    if (replacement_) {
        // QSaveFile syncs too, but ignores a failure there (delayed
        // allocation and network file systems report a full disk only now).
        if (::fsync(fd_) != 0)
            return Fail(errno);
        if (!replacement_->commit()) {
            const int why = errno;
            replacement_.reset();
            return Fail(why);
        }
        replacement_.reset();
        folderToFlush = FolderOf(path_);
    } else {
        const int fd = directFd_;
        directFd_ = fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return Fail(errno);
    }
    fd_ = -1;
    failed_ = true; // finished: nothing more goes out
    return {};
}

Result<> OutputFile::Abandon()
{
    const int why = writeErrno_; // set by a failed write only
    if (why != 0)
        return Fail(why);
    Discard();
    return {};
}

Result<> WriteWholeFile(const QString &path, QByteArrayView bytes)
{
    OutputFile file(path);
    if (Result<> opened = file.Open(); !opened)
        return opened;
    if (Result<> written = file.Write(bytes); !written)
        return written;
    return file.Finish();
}
