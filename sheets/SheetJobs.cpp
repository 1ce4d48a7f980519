/*
 * Runs each print job on a DrawDevice: a page scale from the printable size, then StartDoc, the
 * pages and EndDoc, whose result becomes the job's.
 */
#include "SheetJobs.h"

#include "ApplicantRecord.h"
#include "PageScale.h"
#include "Sheets.h"

namespace {

using SheetFunction = void (*)(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &);

} // namespace

Result<> PrintApplicationSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    // Measured once, before StartDoc, so the caller must have set the page size and orientation by
    // now.
    const PageScale scale = PageScale::Portrait(dc.PrintableWidth(), dc.PrintableHeight());
    if (Result<> started = dc.StartDoc(kJobName); !started)
        return started;
    for (SheetFunction sheet : {&DrawDepartureSheet, &DrawApplicationSheet1, &DrawApplicationSheet2}) {
        dc.StartPage();
        sheet(dc, scale, record, clock);
        dc.EndPage();
    }
    // StartPage returns nothing, so a page that PainterDevice could not begin is reported only
    // here.
    return dc.EndDoc();
}

Result<> PrintRequestSet(DrawDevice &dc, const ApplicantRecord &record, const Clock &clock)
{
    // Measured anew, because the PDF export turns the same device to landscape between the two
    // jobs.
    const PageScale scale = PageScale::Landscape(dc.PrintableWidth(), dc.PrintableHeight());
    if (Result<> started = dc.StartDoc(kJobName); !started)
        return started;
    dc.StartPage();
    DrawRequestPages(dc, scale, record, clock);
    dc.EndPage();
    return dc.EndDoc();
}
