/*
 * Lists the sheets a record prints and draws them as one document per job. The portrait job walks
 * a fixed table of drawing functions, while the landscape job has a page for each entry of
 * RequestVariantsOf. SheetsOf, SheetCount and DrawJob all take their sheets from these two
 * sources, which keeps the list, the counts and the printed pages in step.
 */
#include "forms/SheetJobs.h"

#include "forms/PageScale.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

#include <iterator>

namespace {

using SheetFunction = void (*)(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &);

struct PortraitSheet {
    SheetFunction draw;
    QStringView name;
};

// Table order is page order, and a sheet's position here becomes its SheetInfo index.
constexpr PortraitSheet kPortraitSheets[] = {
    {&DrawDepartureSheet, u"Сведения на отъезжающего"},
    {&DrawApplicationSheet1, u"Заявление, лист 1"},
    {&DrawApplicationSheet2, u"Заявление, лист 2"},
};

// A lone request sheet carries no number; of two, index 1 is named "Требование, лист 2".
QString RequestSheetName(int index, int count)
{
    if (count <= 1)
        return QStringLiteral("Требование");
    return QStringLiteral("Требование, лист %1").arg(index + 1);
}

} // namespace

QSizeF LogicalSheet(PrintJobKind job)
{
    return job == PrintJobKind::Portrait ? QSizeF(800, 1131) : QSizeF(1131, 800);
}

// The index restarts at 0 for each job: a record with one former surname gives portrait 0, 1, 2
// and then landscape 0, 1.
std::vector<SheetInfo> SheetsOf(const ApplicantRecord &record)
{
    std::vector<SheetInfo> sheets;
    for (int i = 0; i < int(std::size(kPortraitSheets)); ++i)
        sheets.push_back(
            {PrintJobKind::Portrait, i, kPortraitSheets[i].name.toString(), LogicalSheet(PrintJobKind::Portrait)});
    const int requests = int(RequestVariantsOf(record).size());
    for (int i = 0; i < requests; ++i)
        sheets.push_back(
            {PrintJobKind::Landscape, i, RequestSheetName(i, requests), LogicalSheet(PrintJobKind::Landscape)});
    return sheets;
}

int SheetCount(const ApplicantRecord &record, PrintJobKind job)
{
    return job == PrintJobKind::Portrait ? int(std::size(kPortraitSheets)) : int(RequestVariantsOf(record).size());
}

Result<> DrawJob(DrawDevice &dc, PrintJobKind job, const ApplicantRecord &record, const Clock &clock)
{
    const PageScale scale = job == PrintJobKind::Portrait
        ? PageScale::Portrait(dc.PrintableWidth(), dc.PrintableHeight())
        : PageScale::Landscape(dc.PrintableWidth(), dc.PrintableHeight());
    // A refused job returns here, before any page has been started.
    if (Result<> started = dc.StartDoc(kJobName); !started)
        return started;
    if (job == PrintJobKind::Portrait) {
        for (const PortraitSheet &sheet : kPortraitSheets) {
            dc.StartPage();
            sheet.draw(dc, scale, record, clock);
            dc.EndPage();
        }
    } else {
        for (const RequestVariant variant : RequestVariantsOf(record)) {
            dc.StartPage();
            DrawRequestSheet(dc, scale, record, clock, variant);
            dc.EndPage();
        }
    }
    // The outcome of closing the document is the outcome of the whole job.
    return dc.EndDoc();
}
