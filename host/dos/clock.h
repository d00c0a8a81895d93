// The one clock of every program: system time, or SOURCE_DATE_EPOCH when it holds
// a number of seconds, so that runs can be repeated byte for byte; either is held within
// the moments a DOS time can give, as file times are.
// Operations: checkClockSetting, hostTime, localCalendar.
#pragma once

#include <cstdint>
#include <string>

// False, with refusal set to the console's line ("SOURCE_DATE_EPOCH must be a whole
// number of seconds, not %s\n"), when value (SOURCE_DATE_EPOCH's; null when it is unset)
// is not empty but is not a whole decimal number (an optional '-', then 1 to 18 digits):
// a program that reads the clock refuses to start then.
bool checkClockSetting(const char* value, std::string& refusal);

// Seconds since 1970-01-01 00:00:00 UTC, held between 1980-01-01 00:00:00 and
// 2107-12-31 23:59:58 in local time.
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
