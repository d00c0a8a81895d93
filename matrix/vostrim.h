// vostrim: random integer test matrices "A|b" (n rows of n + 1 values below 3n) for
// programs that solve systems of linear equations, repeatable from a seed.
#pragma once

#include "common/random_source.h"
#include "host/dos/streams.h"

#include <cstdint>
#include <string>
#include <vector>

// The clock vostrim seeds from without S: seconds since 1970, asked with context (a
// test's fixed moment, say; the host's clock needs none).
struct MatrixClock {
    int64_t (*now)(void* context) = nullptr;
    void* context = nullptr;
};

// The host's clock.
MatrixClock hostMatrixClock();

struct MatrixRun {
    uint16_t seedValue = 0;  // S; 0 means "seed from the clock"
    RandomSource random;
    OutStream* out = nullptr;  // standard output
    MatrixClock clock;
};

// Remainders of draws by the fixed bound 3n through a multiplication instead of a
// division. With m = ceil(2^32 / d) and e = m * d - 2^32 (0 <= e < d), a draw x = q * d + r
// gives x * m / 2^32 = q + (r + x * e / 2^32) / d, and x * e < 2^15 * 2^17 = 2^32 for
// every draw (x < 2^15) and bound (d <= 98301 < 2^17): the fraction stays below 1, so
// the quotient, and with it the remainder, is exact.
struct DrawReduction {
    uint64_t multiplier = uint64_t{1} << 32;  // m = ceil(2^32 / bound)
    uint32_t bound = 1;                       // d, from 1 to 98301
};

DrawReduction makeReduction(uint32_t bound);

// drawn % bound, for a draw from 0 to 32767.
inline uint32_t reduceDraw(const DrawReduction& reduction, uint32_t drawn)
{
    uint32_t quotient = static_cast<uint32_t>((drawn * reduction.multiplier) >> 32);
    return drawn - quotient * reduction.bound;
}

// Skips leading white space, takes one sign and decimal digits (32-bit wrapping);
// returns the low 32 bits of the signed result. Callers keep the low 16 bits.
uint32_t readArgument(const char* text);

// Seeds run.random (S, or the clock when S is 0) and writes n rows; n <= 0 writes nothing.
// Stops early once the output has failed.
void writeMatrix(MatrixRun& run, int16_t n);

// The program: arguments[0] is the program's path. Returns the exit status:
// 1 after the usage text, 0 after the matrix, 2 when the matrix could not be written.
// Exactly --help or --version answers on out instead (status 0, or 2 when out failed).
int runVostrim(const std::vector<std::string>& arguments, MatrixRun& run, OutStream& errors);
