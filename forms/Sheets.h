#pragma once

#include "draw/DrawDevice.h"
#include "forms/PageScale.h"
#include "forms/SheetTime.h"

#include <vector>

struct ApplicantRecord;

// Each sheet draws one page of a job that the caller has started and turns
// to; a sheet that prints a date reads `clock` once when it starts.
void DrawDepartureSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock);
void DrawApplicationSheet1(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock);
void DrawApplicationSheet2(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock);

// Which surname a copy of the request shows: the current one whole, or the
// first word of a former one.
enum class RequestVariant { CurrentSurname = 0, FormerSurname1 = 1, FormerSurname2 = 2 };

// The request sheets `record` prints, one a surname: the current one, then
// each former surname filled in (spaces only count as filled in).
std::vector<RequestVariant> RequestVariantsOf(const ApplicantRecord &record);
// One request sheet: two copies side by side.
void DrawRequestSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock,
                      RequestVariant variant);

// The second copy on a request sheet stands this many logical units to the
// right of the first.
inline constexpr int kRequestCopyOffset = 565;

// One copy of the request, shifted right by `xOffset` logical units through the
// viewport origin (left set for the next copy to replace). Reads `clock` once.
void DrawRequestCopy(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock,
                     int xOffset, RequestVariant variant);
