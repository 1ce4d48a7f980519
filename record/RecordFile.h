#pragma once

#include "ApplicantRecord.h"

#include <QByteArray>
#include <QString>

// The .vkt record file: one field per line, Windows-1251, CR LF.

struct RecordReadResult {
    enum class Outcome {
        Loaded,     // the whole layout was there
        Incomplete, // the file ended early: everything complete was loaded
        Failed      // nothing was loaded; the record is as it was
    };
    Outcome outcome = Outcome::Loaded;
    int firstMissingLine = 0; // Incomplete: the first line of the layout the file lacked (from 1)
    // Failed: why; Incomplete: what was missing. In words for the clerk, to
    // follow the file's name ("Не удалось загрузить «…»: <error>."), so it starts
    // in lower case and has no full stop of its own.
    QString error;
};

struct RecordWriteResult {
    bool ok = false;
    QString error; // when !ok: why, in words for the clerk, written like RecordReadResult::error
};

// The longest line a record file may hold, its line end not counted. Anything
// longer is no record file (texts typed in are at most 254 bytes); the limit
// keeps a wrongly chosen file from being taken apart into nonsense fields.
inline constexpr int kMaxRecordLineBytes = 64 * 1024;

// The bytes of a record file and back, without touching the disk.
//
// Encoding cannot fail. Characters outside Windows-1251 become '?', and a line
// feed or NUL inside a text (the program never puts one there) is written as a
// space, so that every later field stays on its own line and the file loads.
QByteArray EncodeRecord(const ApplicantRecord &record);
// Reads lines ended by LF or CR LF alike; a CR just before the LF is part of
// the line end, any other CR is text. Lines after the layout are ignored.
// Failed for an empty file, and for one with a NUL byte or a line longer than
// kMaxRecordLineBytes anywhere.
RecordReadResult DecodeRecord(const QByteArray &bytes, ApplicantRecord &record);

// Replaces the whole record with the file's contents; on Failed the record is untouched.
RecordReadResult ReadRecordFile(const QString &path, ApplicantRecord &record);
// Writes the whole record; an existing file is replaced only once the new one
// is complete and on disk, keeping its permissions. Refuses a record with a
// text longer than kMaxRecordLineBytes, which would make a file that cannot
// be loaded again.
RecordWriteResult WriteRecordFile(const QString &path, const ApplicantRecord &record);
