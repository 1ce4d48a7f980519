#include "record/FileProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The folder a write to `path` makes or replaces its file in: where the
// symbolic link at the path, if any, points into.
QString FolderOf(const QString &path)
{
    return Shown(QFileInfo(WrittenPath(path)).absolutePath());
}

// The error a write to `path` meets, found by asking the system about the
// path itself (so a read-only mount says so even to root); 0 when nothing
// about the path stands in the way.
int ErrnoOfWriteAt(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(WrittenPath(path)).absolutePath());
    struct stat st = {};
    const bool exists = ::stat(file.constData(), &st) == 0;
    if (!exists && errno == ENAMETOOLONG)
        return ENAMETOOLONG;
    if (exists && S_ISDIR(st.st_mode))
        return EISDIR;
    // A device or FIFO is written where it is, whatever its folder allows.
    if (exists && !S_ISREG(st.st_mode))
        return ::access(file.constData(), W_OK) != 0 ? errno : 0;
    struct stat dir = {};
    if (::stat(folder.constData(), &dir) != 0)
        return errno;
    if (!S_ISDIR(dir.st_mode))
        return ENOTDIR;
    // The new file is made beside the old one and renamed over it, so the
    // folder must be writable even when the file itself is.
    if (::access(folder.constData(), W_OK) != 0)
        return errno;
    if (exists && ::access(file.constData(), W_OK) != 0)
        return errno;
    return 0;
}

} // namespace

QString WrittenPath(const QString &path)
{
    QString at = path;
    // No further than the kernel would follow.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            break;
        at = info.symLinkTarget();
    }
    return at;
}

QString ForeignLinkProblem(const QString &path)
{
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link = {};
        if (::lstat(QFile::encodeName(at).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {};
        const QString folder = QFileInfo(at).absolutePath();
        struct stat dir = {};
        if (::stat(QFile::encodeName(folder).constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0
            && (dir.st_mode & S_IWOTH) != 0 && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid)
            return QStringLiteral("это символическая ссылка, которую в общей папке «%1» оставил другой пользователь; "
                                  "по таким ссылкам программа не пишет")
                .arg(Shown(folder));
        at = QFileInfo(at).symLinkTarget();
    }
    return {};
}

QString ReadProblemAt(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("файл не найден");
    if (file.isDir())
        return QStringLiteral("это папка, а не файл");
    if (!file.isReadable())
        return QStringLiteral("нет прав на чтение файла");
    return {};
}

QString WriteProblemAt(const QString &path)
{
    const int problem = ErrnoOfWriteAt(path);
    return problem != 0 ? WriteFailure(path, problem).cause : QString();
}

Failure WriteFailure(const QString &path, int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT: return {QStringLiteral("на диске нет места"), {}};
    case EFBIG: return {QStringLiteral("файл превысил наибольший размер, который система позволяет записать"), {}};
    case ENOENT:
        // The folder is there, yet the file cannot be made: a folder of the
        // system's own (/proc, /sys) that holds no files of ours.
        if (QFileInfo(QFileInfo(WrittenPath(path)).absolutePath()).isDir())
            return {
                QStringLiteral("в папке «%1» нельзя создавать файлы: это служебная папка системы").arg(FolderOf(path)),
                {}};
        return {QStringLiteral("папка «%1» не существует").arg(FolderOf(path)), {}};
    case ENOTDIR: return {QStringLiteral("«%1» — не папка").arg(FolderOf(path)), {}};
    case ENAMETOOLONG: return {QStringLiteral("слишком длинное имя файла"), {}};
    case EROFS: return {QStringLiteral("файловая система доступна только для чтения"), {}};
    case EACCES:
    case EPERM: {
        const QByteArray file = QFile::encodeName(path);
        if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
            return {QStringLiteral("файл защищён от записи"), {}};
        return {QStringLiteral("нет прав на запись в папку «%1»").arg(FolderOf(path)), {}};
    }
    case EISDIR: return {QStringLiteral("это папка, а не файл"), {}};
    case EIO: return {QStringLiteral("ошибка ввода-вывода: диск или устройство не приняли данные"), {}};
    case ENXIO: return {QStringLiteral("на этом месте нет устройства, которое принимает запись"), {}};
    case ETIMEDOUT:
        return {QStringLiteral("это канал, и за %1 секунд из него никто ничего не прочитал").arg(kStreamWaitSeconds),
                {}};
    default: break;
    }
    // An error without words of its own: perhaps the path explains it better.
    if (const int problem = ErrnoOfWriteAt(path); problem != 0 && problem != errnoValue)
        return WriteFailure(path, problem);
    return {QStringLiteral("ошибка записи"),
            errnoValue != 0 ? QString::fromLocal8Bit(std::strerror(errnoValue)) : QString()};
}
