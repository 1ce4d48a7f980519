#include "forms/SheetJobs.h"

#include "forms/PageScale.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

namespace {

using SheetFunction = void (*)(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &);

} // namespace

Result<> PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    const PageScale scale = PageScale::Portrait(dc.PrintableWidth(), dc.PrintableHeight());
    if (Result<> started = dc.StartDoc(kJobName); !started)
        return started;
    for (SheetFunction sheet : {&DrawDepartureSheet, &DrawApplicationSheet1, &DrawApplicationSheet2}) {
        dc.StartPage();
        sheet(dc, scale, record, clock);
        dc.EndPage();
    }
    return dc.EndDoc();
}

Result<> PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    const PageScale scale = PageScale::Landscape(dc.PrintableWidth(), dc.PrintableHeight());
    if (Result<> started = dc.StartDoc(kJobName); !started)
        return started;
    dc.StartPage();
    DrawRequestPages(dc, scale, record, clock);
    dc.EndPage();
    return dc.EndDoc();
}

int RequestSetSheets(const ApplicantRecord &record)
{
    // As DrawRequestPages turns its pages: a former surname of spaces only
    // still counts as filled in.
    return 1 + (record.formerSurname1.isEmpty() ? 0 : 1) + (record.formerSurname2.isEmpty() ? 0 : 1);
}
