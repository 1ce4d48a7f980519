#pragma once

#include "DrawDevice.h"
#include "SheetTime.h"

#include <QString>

struct ApplicantRecord;

// Both jobs go to the spooler under this name.
inline const QString kJobName = QStringLiteral("Загран-паспорт");

// The portrait job: departure sheet and the two application sheets, one page
// each. The landscape job: the certificate request pages. Each fails when the
// device would not take the job.
Result<> PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);
Result<> PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock);
