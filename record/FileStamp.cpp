/*
 * Takes a snapshot of a file and compares two of them to detect a change of content. A snapshot
 * holds size, modification time and, where the bytes could be read to the end, their digest;
 * comparison uses the strongest evidence both sides have.
 */
#include "record/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileStamp FileStamp::Of(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    FileStamp stamp;
    // Without waiting, should a pipe have taken the file's place.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    // An open descriptor is asked rather than the path, so the size, time and bytes come from the
    // same file even if the path is replaced meanwhile.
    if (fd >= 0 ? ::fstat(fd, &st) != 0 : ::stat(name.constData(), &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return stamp;
    }
    if (!S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return stamp;
    }
    stamp.exists_ = true;
    stamp.size_ = st.st_size;
    stamp.modifiedNs_ = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (fd < 0)
        return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 << 10];
    ssize_t got;
    do {
        got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            hash.addData(QByteArrayView(buffer, got));
    } while (got > 0 || (got < 0 && errno == EINTR));
    ::close(fd);
    // Zero means the end was reached; after a read error the digest stays empty, since a partial
    // one would look like changed content.
    if (got == 0)
        stamp.digest_ = hash.result();
    return stamp;
}

QDateTime FileStamp::Modified() const
{
    return QDateTime::fromMSecsSinceEpoch(modifiedNs_ / 1000000);
}

bool FileStamp::SameAs(const FileStamp &other) const
{
    if (exists_ != other.exists_)
        return false;
    if (!exists_)
        return true;
    if (size_ != other.size_)
        return false;
    if (!digest_.isEmpty() && !other.digest_.isEmpty())
        return digest_ == other.digest_;
    // With a digest missing on either side, equal sizes leave only the time to decide.
    return modifiedNs_ == other.modifiedNs_;
}

QString ChangedOnDiskText(const FileStamp &now)
{
    if (!now.Exists())
        return QStringLiteral("файл удалён с диска");
    const QDateTime modified = now.Modified();
    return QStringLiteral("файл изменён на диске %1 в %2")
        .arg(modified.toString(QStringLiteral("dd.MM.yyyy")), modified.toString(QStringLiteral("HH:mm")));
}
