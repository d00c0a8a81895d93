// The line-number counter kept as text: carries across every digit count, fresh values
// and the five-place field.
#include "listing/decimal_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DecimalCounter, CountingUpCarriesIntoNewDigits)
{
    // Counting from 0 passes 9->10, 99->100, ..., 99999->100000 and 999999->1000000.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {1, "    1 "},          {9, "    9 "},          {10, "   10 "},
        {99, "   99 "},         {100, "  100 "},        {909, "  909 "},
        {910, "  910 "},        {9999, " 9999 "},       {10000, "10000 "},
        {99999, "99999 "},      {100000, "100000 "},    {100001, "100001 "},
        {999999, "999999 "},    {1000000, "1000000 "},
    };
    DecimalCounter counter;
    size_t next = 0;
    for (int64_t value = 1; value <= 1000000; ++value) {
        std::string_view field = decimalField(counter, value);
        if (next < expected.size() && expected[next].first == value) {
            EXPECT_EQ(field, expected[next].second) << value;
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size());
}

TEST(DecimalCounter, AnyOtherValueIsWrittenAfresh)
{
    const std::vector<std::pair<int64_t, std::string>> steps = {
        {7, "    7 "},     {7, "    7 "},      {3, "    3 "},     {0, "    0 "},
        {1, "    1 "},     {-1, "   -1 "},     {0, "    0 "},     {-12345, "-12345 "},
        {99998, "99998 "}, {99999, "99999 "},  {100000, "100000 "}, {5, "    5 "},
        {INT64_MAX, "9223372036854775807 "},   {INT64_MIN, "-9223372036854775808 "},
    };
    DecimalCounter counter;
    for (const auto& [value, text] : steps)
        EXPECT_EQ(decimalField(counter, value), text) << value;
}

}  // namespace
