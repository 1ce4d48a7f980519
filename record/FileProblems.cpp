#include "FileProblems.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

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
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("на этом месте находится папка");
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("папка «%1» не существует").arg(Shown(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("«%1» — не папка").arg(Shown(folder.filePath()));
    // The new file is made beside the old one and renamed over it, so the
    // folder must be writable even when the file itself is.
    if (!folder.isWritable())
        return QStringLiteral("нет прав на запись в папку «%1»").arg(Shown(folder.filePath()));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("файл защищён от записи");
    return {};
}
