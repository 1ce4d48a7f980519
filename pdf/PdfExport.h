#pragma once

#include "forms/SheetTime.h"
#include "record/Failure.h"

#include <QString>

struct ApplicantRecord;

// Both jobs into one A4 PDF without margins: the three portrait pages, then the
// landscape pages. The file is written whole or not at all; a failure caused
// by the file carries the system's words in its detail. Needs only Qt Gui: the
// export runs without printers, widgets or a display.
Result<> ExportPdf(const ApplicantRecord &record, const QString &path, const Clock &clock);
