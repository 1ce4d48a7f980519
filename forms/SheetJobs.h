#pragma once

#include "draw/DrawDevice.h"
#include "forms/SheetTime.h"

#include <QString>

struct ApplicantRecord;

// Both jobs go to the spooler under this name.
inline const QString kJobName = QStringLiteral("Загран-паспорт");

// The portrait job: departure sheet and the two application sheets, one page
// each. The landscape job: the certificate request pages. Each fails when the
// device would not take the job.
Result<> PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);
Result<> PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);

// The sheets each job prints: the portrait job always three, the landscape job
// one for the current surname and one for each former surname filled in.
inline constexpr int kApplicationSetSheets = 3;
int RequestSetSheets(const ApplicantRecord &record);
