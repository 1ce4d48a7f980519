// Placeholder until the file format lands: every read and write fails cleanly.
#include "RecordFile.h"

QByteArray EncodeRecord(const ApplicantRecord &)
{
    return {};
}

RecordReadResult DecodeRecord(const QByteArray &, ApplicantRecord &)
{
    return {RecordReadResult::Outcome::Failed, 0, QStringLiteral("формат файла ещё не поддерживается")};
}

RecordReadResult ReadRecordFile(const QString &, ApplicantRecord &)
{
    return {RecordReadResult::Outcome::Failed, 0, QStringLiteral("формат файла ещё не поддерживается")};
}

RecordWriteResult WriteRecordFile(const QString &, const ApplicantRecord &)
{
    return {false, QStringLiteral("формат файла ещё не поддерживается")};
}
