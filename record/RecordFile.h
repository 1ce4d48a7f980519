#pragma once

#include "ApplicantRecord.h"
#include "Failure.h"

#include <QByteArray>
#include <QString>

// The .vkt record file: one field per line, Windows-1251, CR LF.

// What a load found besides the fields themselves.
struct RecordLoad {
    // 0 when the whole layout was there; else the first line of the layout
    // the file lacked (from 1), everything complete before it having been loaded.
    int firstMissingLine = 0;

    bool Complete() const { return firstMissingLine == 0; }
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
// Fails for an empty file, and for one with a NUL byte or a line longer than
// kMaxRecordLineBytes anywhere.
Result<RecordLoad> DecodeRecord(const QByteArray &bytes, ApplicantRecord &record);

// Replaces the whole record with the file's contents; on failure the record is untouched.
Result<RecordLoad> ReadRecordFile(const QString &path, ApplicantRecord &record);
// Writes the whole record; an existing file is replaced only once the new one
// is complete and on disk, keeping its permissions. Refuses a record with a
// text longer than kMaxRecordLineBytes, which would make a file that cannot
// be loaded again.
Result<> WriteRecordFile(const QString &path, const ApplicantRecord &record);
