#pragma once

#include "DrawDevice.h"
#include "PageScale.h"
#include "SheetTime.h"

struct ApplicantRecord;

// Each sheet draws one page of a job that the caller has started; a sheet that
// prints a date reads `clock` once when it starts. DrawRequestPages may end its
// page and start more (one per former surname) and returns with the last one open.
void DrawDepartureSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                        const Clock &clock);
void DrawApplicationSheet1(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                           const Clock &clock);
void DrawApplicationSheet2(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                           const Clock &clock);
void DrawRequestPages(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                      const Clock &clock);
