#pragma once

#include "draw/DrawDevice.h"
#include "draw/PageSetUp.h"
#include "forms/SheetTime.h"

#include <QSizeF>
#include <QString>

#include <vector>

struct ApplicantRecord;

// Both jobs go to the spooler under this name.
inline const QString kJobName = QStringLiteral("Загран-паспорт");

// The jobs in the order they are printed: the portrait job (the departure
// sheet and the two application sheets), then the landscape job (the
// certificate request, one sheet for the current surname and one more for
// each former surname filled in).
inline constexpr PrintJobKind kJobs[] = {PrintJobKind::Portrait, PrintJobKind::Landscape};

// One sheet a record prints.
struct SheetInfo {
    PrintJobKind job = PrintJobKind::Portrait;
    int index = 0; // within its job, from 0
    QString name;  // what the clerk calls it: «Заявление, лист 1», «Требование, лист 2»
    QSizeF size;   // the logical sheet: 800 x 1131 portrait, 1131 x 800 landscape
};

// The form's own texts that its own layout crosses or covers, named so that
// the paper check knows them (they are the form's, not the record's losses).
// The small hints under the lines of the former names, the birth place and
// the two lines of the residence on the application's first sheet stand where
// the form has always had them, each on the rule below its line.
inline constexpr FormTextId kFormerNamesHint{1};
inline constexpr FormTextId kBirthPlaceHint{2};
inline constexpr FormTextId kResidenceIndexHint{3};
inline constexpr FormTextId kResidenceHouseHint{4};

struct OwnLoss {
    enum class How { Crossed, Covered };
    FormTextId text;
    How how;
};
// Every loss the empty form has already, and no other: the paper check
// passes over these, and reports every other loss of a form text.
inline constexpr OwnLoss kOwnLosses[] = {
    {kFormerNamesHint, OwnLoss::How::Crossed},
    {kBirthPlaceHint, OwnLoss::How::Crossed},
    {kResidenceIndexHint, OwnLoss::How::Crossed},
    {kResidenceHouseHint, OwnLoss::How::Crossed},
};

// The logical sheet of a job's every page.
QSizeF LogicalSheet(PrintJobKind job);

// Every sheet `record` prints, in the order printed: the one list of the
// sheets, which the paper check, the preview, printing and the export follow.
std::vector<SheetInfo> SheetsOf(const ApplicantRecord &record);
// How many sheets `job` prints for `record`.
int SheetCount(const ApplicantRecord &record, PrintJobKind job);

// Draws `job` as one document, a page per sheet of SheetsOf, scaled onto the
// device's printable area. Fails when the device would not take the job.
Result<> DrawJob(DrawDevice &dc, PrintJobKind job, const ApplicantRecord &record, const Clock &clock);
