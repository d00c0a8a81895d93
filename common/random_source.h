// RandomSource: the pseudo-random numbers that menudemo's figure and vostrim's matrices
// are made of; one seed gives the same sequence of 15-bit draws on every run.
// seed and draw give one value at a time; forEachDraw gives a run of them, the same
// values as as many draws, four at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct RandomSource {
    uint32_t state = 1;  // holds 1 until first seeded
};

// One affine step of the state, state * multiplier + increment (mod 2^32).
struct RandomStep {
    uint32_t multiplier = 1;
    uint32_t increment = 0;
};

constexpr RandomStep kRandomStep{22695477u, 1u};

// The step that does first, then second.
constexpr RandomStep followedBy(RandomStep first, RandomStep second)
{
    return {second.multiplier * first.multiplier,
            second.multiplier * first.increment + second.increment};
}

// Four steps in one: each of four interleaved states jumps over the other three.
constexpr RandomStep kFourSteps =
    followedBy(followedBy(kRandomStep, kRandomStep), followedBy(kRandomStep, kRandomStep));

constexpr uint32_t advanceState(uint32_t state, RandomStep step)
{
    return state * step.multiplier + step.increment;
}

// Bits 16..30 of a state: the value a draw gives.
constexpr uint16_t drawnBits(uint32_t state)
{
    return static_cast<uint16_t>((state >> 16) & 0x7FFFu);
}

// Sets the state to the 16-bit value, upper 16 bits zero.
inline void seed(RandomSource& source, uint16_t value) { source.state = value; }

// state = state * 22695477 + 1 (mod 2^32); returns bits 16..30 of the new state.
inline int draw(RandomSource& source)
{
    source.state = advanceState(source.state, kRandomStep);
    return drawnBits(source.state);
}

// Hands the next count draws, in order, to use(value), leaving the state after the last:
// the same values and state as count calls of draw. Four states one step apart advance
// by four steps each, so the four multiply-adds of a round do not wait for one another.
template <typename Use> inline void forEachDraw(RandomSource& source, size_t count, Use use)
{
    uint32_t state = source.state;
    size_t done = 0;
    if (count >= 4) {
        uint32_t s0 = advanceState(state, kRandomStep);
        uint32_t s1 = advanceState(s0, kRandomStep);
        uint32_t s2 = advanceState(s1, kRandomStep);
        uint32_t s3 = advanceState(s2, kRandomStep);
        for (; done + 4 <= count; done += 4) {
            use(drawnBits(s0));
            use(drawnBits(s1));
            use(drawnBits(s2));
            use(drawnBits(s3));
            state = s3;
            s0 = advanceState(s0, kFourSteps);
            s1 = advanceState(s1, kFourSteps);
            s2 = advanceState(s2, kFourSteps);
            s3 = advanceState(s3, kFourSteps);
        }
    }
    for (; done < count; ++done) {
        state = advanceState(state, kRandomStep);
        use(drawnBits(state));
    }
    source.state = state;
}
