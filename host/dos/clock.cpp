// The clock through the C library: SOURCE_DATE_EPOCH read on every call, calendar
// fields through localtime_r and the DOS range's ends through mktime, so that TZ applies.
#include "host/dos/clock.h"

#include "common/ascii.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

constexpr size_t kMostDigits = 18;

// The value of a whole decimal number of seconds; false for anything else.
bool wholeSeconds(std::string_view text, int64_t& seconds)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > kMostDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    seconds = negative ? -value : value;
    return true;
}

// The moment of a local calendar time; fallback when the C library cannot tell.
int64_t localMoment(int year, int month, int day, int hour, int minute, int second,
                    int64_t fallback)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const std::time_t moment = std::mktime(&fields);
    return moment == static_cast<std::time_t>(-1) ? fallback : static_cast<int64_t>(moment);
}

// seconds held between the first and the last moment a DOS time gives, in local time.
int64_t withinDosTimes(int64_t seconds)
{
    const int64_t first = localMoment(1980, 1, 1, 0, 0, 0, 315532800);
    const int64_t last = localMoment(2107, 12, 31, 23, 59, 58, 4354819198);
    return std::clamp(seconds, first, last);
}

}  // namespace

bool checkClockSetting(const char* value, std::string& refusal)
{
    int64_t seconds = 0;
    if (value == nullptr || *value == '\0' || wholeSeconds(value, seconds))
        return true;
    refusal = "SOURCE_DATE_EPOCH must be a whole number of seconds, not " + shownName(value) + "\n";
    return false;
}

int64_t hostTime()
{
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    int64_t seconds = 0;
    if (epoch == nullptr || *epoch == '\0' || !wholeSeconds(epoch, seconds))
        seconds = static_cast<int64_t>(std::time(nullptr));
    return withinDosTimes(seconds);
}

CalendarTime localCalendar(int64_t seconds)
{
    CalendarTime out;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr)
        return out;
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    out.weekday = fields.tm_wday;
    return out;
}
