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
    QString error;            // Failed: why, in words for the clerk
};

struct RecordWriteResult {
    bool ok = false;
    QString error; // when !ok: why, in words for the clerk
};

// The bytes of a record file and back, without touching the disk.
QByteArray EncodeRecord(const ApplicantRecord &record);
RecordReadResult DecodeRecord(const QByteArray &bytes, ApplicantRecord &record);

// Replaces the whole record with the file's contents; on Failed the record is untouched.
RecordReadResult ReadRecordFile(const QString &path, ApplicantRecord &record);
// Writes the whole record; an existing file is replaced only once the new one is complete.
RecordWriteResult WriteRecordFile(const QString &path, const ApplicantRecord &record);
