#pragma once

#include "forms/SheetTime.h"

#include <ctime>

// Local noon of a day, away from any change of date around midnight.
inline SheetTime NoonOf(int year, int month, int day)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The moment the tests print at: local noon of 5 March 2024 (ctest runs them
// with TZ=Europe/Moscow). Usable as a Clock.
inline SheetTime Noon()
{
    return NoonOf(2024, 3, 5);
}
