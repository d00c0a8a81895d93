// The one clock: SOURCE_DATE_EPOCH fixes it (a whole number, or it is refused), within
// the moments of a DOS time; calendar fields follow TZ.
#include "host/dos/clock.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using testsupport::ScopedVariable;

TEST(Clock, SourceDateEpochFixesTheTime)
{
    ScopedVariable epoch("SOURCE_DATE_EPOCH", "631152000");  // 1990-01-01 00:00:00 UTC
    ScopedVariable zone("TZ", "UTC");
    EXPECT_EQ(hostTime(), 631152000);
    CalendarTime t = localCalendar(hostTime());
    EXPECT_EQ(t.year, 1990);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.weekday, 1);  // a Monday
}

// Only a whole decimal number is a setting; anything else is refused with the line that
// says so (control bytes shown as '?'), and an empty one is no setting.
TEST(Clock, AnEpochThatIsNoWholeNumberIsRefused)
{
    const struct {
        std::optional<std::string> value;
        bool accepted;
    } cases[] = {
        {std::nullopt, true},
        {"", true},
        {"0", true},
        {"-86400", true},
        {"123456789012345678", true},  // 18 digits
        {"12abc", false},
        {"1e9", false},
        {"0x10", false},
        {"+12", false},
        {" 12", false},
        {"12\n", false},
        {"-", false},
        {"1234567890123456789", false},  // 19 digits
        {"\033[2J", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedVariable epoch("SOURCE_DATE_EPOCH", c.value);
        std::string refusal;
        EXPECT_EQ(checkClockSetting(std::getenv("SOURCE_DATE_EPOCH"), refusal), c.accepted);
        if (!c.accepted) {
            std::string shown = *c.value;
            std::replace_if(
                shown.begin(), shown.end(), [](char ch) { return ch == '\n' || ch == '\033'; },
                '?');
            EXPECT_EQ(refusal,
                      "SOURCE_DATE_EPOCH must be a whole number of seconds, not " + shown + "\n");
        }
    }
    ScopedVariable empty("SOURCE_DATE_EPOCH", "");
    EXPECT_GT(hostTime(), 1700000000);
}

// Moments a DOS time cannot give are held at the nearest it can, in local time.
TEST(Clock, AnEpochOutOfTheDosRangeGivesTheNearestDosTime)
{
    const struct {
        const char* zone;
        const char* epoch;
        int64_t seconds;
    } cases[] = {
        {"UTC", "0", 315532800},  // 1980-01-01 00:00:00
        {"UTC", "-999999999999999999", 315532800},
        {"UTC", "999999999999999999", 4354819198},  // 2107-12-31 23:59:58
        {"EST5", "0", 315532800 + 5 * 3600},        // the same moments in local time
        {"EST5", "4354905600", 4354819198 + 5 * 3600},
        {"UTC", "1000000000", 1000000000},  // within the range: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.epoch);
        ScopedVariable zone("TZ", c.zone);
        ScopedVariable epoch("SOURCE_DATE_EPOCH", c.epoch);
        EXPECT_EQ(hostTime(), c.seconds);
    }
    ScopedVariable zone("TZ", "EST5");
    ScopedVariable epoch("SOURCE_DATE_EPOCH", "999999999999999999");
    const CalendarTime last = localCalendar(hostTime());
    EXPECT_EQ(last.year, 2107);
    EXPECT_EQ(last.month, 12);
    EXPECT_EQ(last.day, 31);
    EXPECT_EQ(last.hour, 23);
    EXPECT_EQ(last.second, 58);
}

TEST(Clock, CalendarFieldsAreLocalTime)
{
    ScopedVariable zone("TZ", "EST5");
    CalendarTime t = localCalendar(testsupport::utcSeconds("1990-07-04 19:25:41"));
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 25);
    EXPECT_EQ(t.second, 41);
    EXPECT_EQ(t.day, 4);
    EXPECT_EQ(t.weekday, 3);  // a Wednesday
}
