#pragma once

#include "record/ApplicantRecord.h"
#include "record/Failure.h"

#include <QByteArray>
#include <QString>

// The .vkt record file: one field per line, Windows-1251, CR LF.

// What a load found besides the fields themselves.
struct RecordLoad {
    // 0 when the whole layout was there; else the first line of the layout
    // the file lacked (from 1), everything complete before it having been loaded.
    // A line is there only with its line end: a file that breaks off inside a
    // line, its last one included, lacks that line, and its piece is not loaded.
    int firstMissingLine = 0;
    // The file was in UTF-8 (as other tools and hand edits make it), not in
    // Windows-1251; the byte order marks at its start have been dropped.
    bool fromUtf8 = false;
    // The characters of a UTF-8 file that Windows-1251 cannot store, each
    // once, in the order the file has them. They are in the record as loaded;
    // a save would write each as '?'.
    QString unstorable;
    // Some text of a UTF-8 file had a letter and its marks apart; they are
    // composed (Unicode's NFC) in the record as loaded.
    bool composed = false;
    // Why the file may be no record file at all although it loaded (its
    // integer or count lines are not numbers, it ends before the lines every
    // record starts with, or its lines are in two encodings: a line that is no
    // UTF-8 after a UTF-8 mark or beside lines of Russian in UTF-8), as a
    // phrase naming the line; empty when it looks like one.
    QString doubt;

    bool Complete() const { return firstMissingLine == 0; }
};

// The largest record file read. A real one is a few kilobytes; anything this
// large is another kind of file, and is refused before it is read (or, from a
// stream, once this much has come before the layout ended).
inline constexpr qint64 kMaxRecordFileBytes = 64 << 20;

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
// the line end, any other CR is text. Bytes after the last LF are a line cut
// off (a file whose last line has no line end is incomplete, in either style). Whatever follows the layout's last line
// is ignored, unread. Texts are Windows-1251, or UTF-8 where the bytes of the
// layout read as such (ReadsAsUtf8 in Cp1251.h).
// Fails, leaving the record as it was, for an empty file; for one with a NUL
// byte or a line longer than kMaxRecordLineBytes within the layout; for one
// whose lines are separated by CR alone; for one whose lists would take far
// more memory than the file has bytes (empty entries by the million); and
// when memory runs out.
Result<RecordLoad> DecodeRecord(const QByteArray &bytes, ApplicantRecord &record);

// Replaces the whole record with the file's contents; on failure the record is
// untouched. Reading stops after the layout's last line, so a stream that
// never ends (a pipe) is read only as far as the record goes. A file larger
// than kMaxRecordFileBytes is refused.
Result<RecordLoad> ReadRecordFile(const QString &path, ApplicantRecord &record);

// What the clerk is told besides, as a paragraph of a load's notice, when the
// load composed letters and their marks (RecordLoad::composed); else empty.
QString ComposedNote(const RecordLoad &load);
// Writes the whole record through OutputFile: an existing regular file is
// replaced only once the new one is complete and on disk, keeping its
// permissions; a device or FIFO is written directly. Refuses a record with a
// text longer than kMaxRecordLineBytes, or one so large (hundreds of
// thousands of entries) that DecodeRecord would refuse it, which would make a
// file that cannot be loaded again.
Result<> WriteRecordFile(const QString &path, const ApplicantRecord &record);
