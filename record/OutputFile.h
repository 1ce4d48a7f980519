#pragma once

#include "record/Failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

// A file the program writes: a saved record, an exported PDF.
//
// A regular file, or one that does not exist yet, is replaced atomically: the
// bytes go to a new file beside it, which takes the old one's place only once
// everything is written and on disk, keeping its permissions; until then, and
// after any failure, the old file is as it was. Something that is not a
// regular file (a character device such as /dev/null, a FIFO) is written
// directly, as a shell redirection would, and is never replaced by a file. A
// folder or a block device at the path is refused. A new file holds passport
// data: it is made readable and writable by its owner only (0600), unless its
// folder is shared with a group (see ShareAsItsFolder). A replaced file keeps
// its group too, where the user may give it; else it loses its group's access.
// The path "-" is the process's standard output, written directly too.
//
// A symbolic link at the path is followed, as a shell's redirection follows
// it: the file it points to is replaced, a link to nothing makes the file
// where it points. A link in a sticky folder anyone may write to, owned by
// neither the user nor the folder's owner, is refused (ForeignLinkProblem).
//
// Every write is checked; the first failure is kept and returned by Finish(),
// so a writer that streams through Device() and ignores write results (as
// QPdfWriter does) still cannot produce a silently truncated file.
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    // Without a successful Finish(), a replaced file stays as it was.
    ~OutputFile();

    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Waits, for a FIFO, until something reads from it, kStreamWaitSeconds
    // at most; a reader that stops reading is waited on as long, each time.
    Result<> Open();
    // Writes all of `bytes`, or fails (then every later write fails too).
    Result<> Write(QByteArrayView bytes);
    // For writers that stream through a QIODevice. Valid from a successful
    // Open() to the end of this object; open for writing only.
    QIODevice *Device();
    // The first failure of any write; else the bytes are made durable and
    // put in place, the folder's new entry made durable too (or the device
    // is closed), and that is checked too.
    Result<> Finish();
    // Finish() but for the folder's flush, for a writer that puts many files
    // in place and flushes each folder once for all the names put in it
    // meanwhile (FlushFolder). Until then a crash may undo the new name.
    // `folderToFlush` is the folder that holds the file now, or empty where
    // no name was made (a device, a pipe).
    Result<> PutInPlace(QByteArray &folderToFlush);
    // Gives up on the file: a replaced file stays as it was and nothing new
    // appears. Returns the first failed write, in the system's words, if one
    // is why the writer stopped.
    Result<> Abandon();

private:
    class Sink;

    bool WriteRaw(const char *data, qint64 size);
    Failure Fail(int errnoValue);
    // Throws away what was written so far and takes no more.
    void Discard();

    QString path_;
    std::unique_ptr<QSaveFile> replacement_; // set when replacing atomically
    int directFd_ = -1;                      // set when writing a device or FIFO directly
    int fd_ = -1;                            // where the bytes go, either way
    int writeErrno_ = 0;                     // the first failed write's error
    bool stream_ = false;                    // a named pipe, written without blocking
    qint64 streamWritten_ = 0;               // the bytes written so far
    qint64 streamTaken_ = 0;                 // of those, what a reader that stopped had read
    bool failed_ = false;
    std::unique_ptr<Sink> sink_;
};

// A new name is on disk only once its folder is: after a crash the rename
// could otherwise be undone, bringing back the old file or none at all,
// although the file was reported written. 0, or the error of the folder's
// flush; a file system that cannot flush folders (EINVAL) flushes names on
// its own terms, which is all it offers.
int FlushFolder(const QByteArray &folder);

// Writes `bytes` as the whole content of the file at `path`, by the rules of OutputFile.
Result<> WriteWholeFile(const QString &path, QByteArrayView bytes);

// Gives the file just made at `path`, open as `fd`, the access a file of
// passport data has in its folder. The owner's alone (0600), unless the folder
// is shared with a group: it has the setgid bit, or its group may write to it,
// and others may not. There colleagues must read what one clerk saved, so the
// file is the group's too (0660) and of the folder's group; where the user is
// no member of that group and cannot give it, the file stays the owner's
// alone. 0, or the error of the failed change of mode.
int ShareAsItsFolder(int fd, const QString &path);
