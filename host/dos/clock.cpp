// The clock through the C library: SOURCE_DATE_EPOCH read on every call, calendar
// fields through localtime_r, so that TZ applies.
#include "host/dos/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

int64_t hostTime()
{
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        errno = 0;
        long long value = std::strtoll(epoch, &end, 10);
        if (errno == 0 && end != epoch && *end == '\0')
            return value;
    }
    return static_cast<int64_t>(std::time(nullptr));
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
