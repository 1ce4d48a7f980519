#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What a record's file was when the record was loaded from it or last saved
// to it, so that a change made meanwhile by someone else (a colleague's save,
// another program) is seen before it is overwritten or reloaded.
//
// The content decides, not the times: a file copied over the record with its
// old modification time kept (cp -p, touch -r) has changed, and one only
// touched has not.
class FileStamp {
public:
    // As for a file that is not there.
    FileStamp() = default;

    // The regular file at `path` now, symbolic links followed; as for no file
    // when there is none or it is no regular file (a device or pipe is read
    // once and cannot be compared). The bytes of a file that may not be read
    // are unknown; its size and modification time stand for them.
    static FileStamp Of(const QString &path);

    bool Exists() const { return exists_; }
    qint64 Size() const { return size_; }
    // To the millisecond, local time; the file system may keep nanoseconds.
    QDateTime Modified() const;

    // Whether `other` is the same file content: both missing, or both with
    // the same bytes (compared by their SHA-256).
    bool SameAs(const FileStamp &other) const;

private:
    bool exists_ = false;
    qint64 size_ = 0;
    qint64 modifiedNs_ = 0; // since the epoch
    QByteArray digest_;     // empty when the bytes could not be read
};

// Why the file now, `now`, is not the one the record came from, as a phrase:
// «файл изменён на диске 18.12.2026 в 10:15», or «файл удалён с диска».
QString ChangedOnDiskText(const FileStamp &now);
