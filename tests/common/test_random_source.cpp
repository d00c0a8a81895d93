// RandomSource: the documented draws after seeding, the state before and after a seed,
// and runs of draws four at a time against the one-step rule.
#include "common/random_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The rule, one step at a time: state * 22695477 + 1 (mod 2^32), bits 16..30 drawn.
std::vector<int> referenceDraws(uint32_t& state, size_t count)
{
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i) {
        state = state * 22695477u + 1u;
        values.push_back(static_cast<int>((state >> 16) & 0x7FFFu));
    }
    return values;
}

std::vector<int> drawsFourAtATime(RandomSource& source, size_t count)
{
    std::vector<int> values;
    forEachDraw(source, count, [&](unsigned value) { values.push_back(static_cast<int>(value)); });
    return values;
}

}  // namespace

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

TEST(RandomSource, RunsOfDrawsFollowTheOneStepRule)
{
    // Every count up to a few rounds of four, from states whose high bits are set and
    // clear, and the state left behind for the draws after the run.
    const uint32_t starts[] = {1, 0, 2, 4464, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (uint32_t start : starts) {
        for (size_t count = 0; count <= 41; ++count) {
            RandomSource source;
            source.state = start;
            uint32_t state = start;
            EXPECT_EQ(drawsFourAtATime(source, count), referenceDraws(state, count))
                << start << " " << count;
            EXPECT_EQ(source.state, state) << start << " " << count;
            EXPECT_EQ(draw(source), referenceDraws(state, 1)[0]) << start << " " << count;
        }
    }
}

TEST(RandomSource, ALongRunAndRunsOneAfterAnother)
{
    RandomSource source;
    seed(source, 12345);
    uint32_t state = 12345;
    EXPECT_EQ(drawsFourAtATime(source, 1000003), referenceDraws(state, 1000003));
    // Runs of uneven lengths, and single draws between them, continue one sequence.
    std::vector<int> pieces;
    for (size_t count : {3u, 1u, 6u, 0u, 9u, 4u, 5u}) {
        std::vector<int> run = drawsFourAtATime(source, count);
        pieces.insert(pieces.end(), run.begin(), run.end());
        pieces.push_back(draw(source));
    }
    EXPECT_EQ(pieces, referenceDraws(state, 3 + 1 + 6 + 0 + 9 + 4 + 5 + 7));
}

TEST(RandomSource, RunAfterSeedingWithOneGivesTheDocumentedDraws)
{
    RandomSource source;
    seed(source, 1);
    EXPECT_EQ(drawsFourAtATime(source, 6), (std::vector<int>{346, 130, 10982, 1090, 11656, 7117}));
}
