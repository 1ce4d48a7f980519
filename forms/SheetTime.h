#pragma once

#include <ctime>
#include <functional>

// A sheet that prints a date reads the clock once when it starts and takes
// every date from that one instant. The clock is passed in so that output can
// be reproduced (tests, exports for a fixed day).
using SheetTime = std::time_t;
using Clock = std::function<SheetTime()>;

SheetTime SystemClockNow();

// The local calendar date of a sheet time.
int YearOf(SheetTime t);
int MonthOf(SheetTime t);
int DayOf(SheetTime t);
