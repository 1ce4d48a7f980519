/*
 * Empties a record by replacing it whole, its lists included.
 */
#include "record/ApplicantRecord.h"

void ResetRecord(ApplicantRecord &record)
{
    record = ApplicantRecord{};
    record.clearance = QStringLiteral("Нет");
}
