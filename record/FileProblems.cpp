#include "record/FileProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// "rw-r-----", as ls shows a mode and as a colleague's file manager does.
QString ModeText(mode_t mode)
{
    QString text;
    for (const mode_t bits : {mode_t(S_IRWXU), mode_t(S_IRWXG), mode_t(S_IRWXO)}) {
        const mode_t set = mode & bits;
        const mode_t unit = bits / 7; // the execute bit of the triple
        text += set & (unit * 4) ? u'r' : u'-';
        text += set & (unit * 2) ? u'w' : u'-';
        text += set & unit ? u'x' : u'-';
    }
    return text;
}

// "ivanov (группа office, права rw-------)"
QString Ownership(const struct stat &st)
{
    return QStringLiteral("%1 (группа %2, права %3)")
        .arg(UserName(st.st_uid), GroupName(st.st_gid), ModeText(st.st_mode));
}

// Why a path cannot even be looked at: the first folder on the way that this
// user may not enter. A colleague's private home folder hides the record as
// much as the record's own mode does, and "not found" would send the clerk
// looking elsewhere.
QString ClosedFolderOnTheWay(const QString &path)
{
    const QString absolute = QFileInfo(path).absolutePath();
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString folder;
    for (const QString &part : parts) {
        folder += u'/' + part;
        const QByteArray name = QFile::encodeName(folder);
        struct stat st = {};
        if (::access(name.constData(), X_OK) == 0 || ::stat(name.constData(), &st) != 0)
            continue;
        return QStringLiteral("нет прав на вход в папку «%1»: она принадлежит пользователю %2; попросите %3 открыть "
                              "её группе или перенести анкету в общую папку")
            .arg(Shown(folder), Ownership(st), UserName(st.st_uid));
    }
    return QStringLiteral("нет прав на чтение файла");
}

QString LinkLoop()
{
    return QStringLiteral("символические ссылки на пути к файлу замкнуты в круг (или их больше 40 подряд)");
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
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        if (error == EACCES)
            return ClosedFolderOnTheWay(path);
        // The file may well be there: the links only need mending.
        if (error == ELOOP)
            return LinkLoop();
        return QStringLiteral("файл не найден");
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("это папка, а не файл");
    if (::access(name.constData(), R_OK) != 0) {
        // A file of the clerk's own: nobody else to ask.
        if (st.st_uid == ::geteuid())
            return QStringLiteral("нет прав на чтение: это ваш файл, но чтение у него запрещено (права %1); "
                                  "разрешите его в свойствах файла")
                .arg(ModeText(st.st_mode));
        // A colleague's: the clerk is told whom to ask and for what, since
        // only the owner can open it to others.
        const QString owner = UserName(st.st_uid);
        return QStringLiteral("нет прав на чтение: файл принадлежит пользователю %1; попросите %2 открыть к нему "
                              "доступ группе или сохранить его заново в общей папке")
            .arg(Ownership(st), owner);
    }
    return {};
}

QString WriteProblemAt(const QString &path)
{
    const int problem = ErrnoOfWriteAt(path);
    return problem != 0 ? WriteFailure(path, problem).cause : QString();
}

std::optional<Account> AccountOf(uid_t uid)
{
    passwd entry = {};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    Account account{QFile::decodeName(found->pw_name), {}};
    const QString fullName = QString::fromUtf8(found->pw_gecos).section(u',', 0, 0).trimmed();
    if (fullName != account.login)
        account.fullName = fullName;
    return account;
}

QString UserName(uid_t uid)
{
    const std::optional<Account> account = AccountOf(uid);
    return account ? account->login : QString::number(uid);
}

QString GroupName(gid_t gid)
{
    group entry = {};
    group *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QFile::decodeName(found->gr_name);
    return QString::number(gid);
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
    case ELOOP: return {LinkLoop(), {}};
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
