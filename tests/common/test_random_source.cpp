// RandomSource: the documented draws after seeding, the state before and after a seed.
#include "common/random_source.h"

#include <gtest/gtest.h>

TEST(RandomSource, SixDrawsAfterSeedingWithOne)
{
    RandomSource source;
    seed(source, 1);
    const int expected[] = {346, 130, 10982, 1090, 11656, 7117};
    for (int value : expected)
        EXPECT_EQ(draw(source), value);
}

TEST(RandomSource, HoldsOneUntilSeeded)
{
    RandomSource fresh, seeded;
    seed(seeded, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(draw(fresh), draw(seeded));
}

TEST(RandomSource, SeedClearsTheUpperHalfOfTheState)
{
    RandomSource source;
    for (int i = 0; i < 10; ++i)
        draw(source);
    seed(source, 0xFFFF);
    EXPECT_EQ(source.state, 0xFFFFu);
}

TEST(RandomSource, DrawsStayWithinFifteenBits)
{
    RandomSource source;
    seed(source, 12345);
    for (int i = 0; i < 100000; ++i) {
        int value = draw(source);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}
