// The one clock of every program: system time, or SOURCE_DATE_EPOCH when it holds
// a number of seconds, so that runs can be repeated byte for byte.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t hostTime();

// Calendar fields of a moment in local time (as TZ sets it).
struct CalendarTime {
    int year = 1970;  // full year
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59
    int weekday = 4;  // 0 = Sunday
};

CalendarTime localCalendar(int64_t seconds);
