// RandomSource: the pseudo-random numbers that menudemo's figure and vostrim's matrices
// are made of; one seed gives the same sequence of 15-bit draws on every run.
#pragma once

#include <cstdint>

struct RandomSource {
    uint32_t state = 1;  // holds 1 until first seeded
};

// Sets the state to the 16-bit value, upper 16 bits zero.
inline void seed(RandomSource& source, uint16_t value) { source.state = value; }

// state = state * 22695477 + 1 (mod 2^32); returns bits 16..30 of the new state.
inline int draw(RandomSource& source)
{
    source.state = source.state * 22695477u + 1u;
    return static_cast<int>((source.state >> 16) & 0x7FFFu);
}
