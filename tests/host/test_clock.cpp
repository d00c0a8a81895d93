// The one clock: SOURCE_DATE_EPOCH fixes it, calendar fields follow TZ.
#include "host/dos/clock.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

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

TEST(Clock, AnEpochThatIsNoNumberLeavesTheSystemTime)
{
    for (const char* text : {"not a number", "12x", ""}) {
        ScopedVariable epoch("SOURCE_DATE_EPOCH", text);
        EXPECT_GT(hostTime(), 1700000000) << text;
    }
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
