/*
 * Reads the system clock and splits an instant into its year, month and day in local time.
 */
#include "forms/SheetTime.h"

namespace {

std::tm LocalTime(SheetTime t)
{
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

SheetTime SystemClockNow()
{
    return std::time(nullptr);
}

int YearOf(SheetTime t)
{
    // tm_year counts from 1900, so 100 means 2000; tm_mon below counts from 0.
    return LocalTime(t).tm_year + 1900;
}

int MonthOf(SheetTime t)
{
    return LocalTime(t).tm_mon + 1;
}

int DayOf(SheetTime t)
{
    return LocalTime(t).tm_mday;
}
