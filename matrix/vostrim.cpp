#include "matrix/vostrim.h"

#include "host/dos/clock.h"
#include "host/dos/process.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUsageText = "\nSyntax: vostrim n [S]\n"
                                        "    Where n is the size of an n(n+1) A|b matrix,\n"
                                        "    S is the seed for the random function (optional)\n";

constexpr int kDrawCount = 32768;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The texts of every value a draw can give for one bound: the coefficient form
// ("%-4d") and the right-hand side form ("%d\n"), at most 5 digits each.
struct ValueTexts {
    char coefficient[kDrawCount][8];
    uint8_t coefficientLength[kDrawCount];
    char rightSide[kDrawCount][8];
    uint8_t rightSideLength[kDrawCount];
};

void buildTexts(ValueTexts& texts, const DrawReduction& reduction)
{
    for (int drawn = 0; drawn < kDrawCount; ++drawn) {
        uint32_t value = reduceDraw(reduction, static_cast<uint32_t>(drawn));
        char digits[8];
        int length = formatUnsigned(digits, static_cast<uint64_t>(value));
        char* coefficient = texts.coefficient[drawn];
        std::memset(coefficient, ' ', 8);
        std::memcpy(coefficient, digits, static_cast<size_t>(length));
        texts.coefficientLength[drawn] = static_cast<uint8_t>(length < 4 ? 4 : length);
        char* right = texts.rightSide[drawn];
        std::memset(right, ' ', 8);
        std::memcpy(right, digits, static_cast<size_t>(length));
        right[length] = '\n';
        texts.rightSideLength[drawn] = static_cast<uint8_t>(length + 1);
    }
}

// A text's eight bytes at place; returns the place after its length.
inline char* putText(char* place, const char (&text)[8], uint8_t length)
{
    std::memcpy(place, text, 8);
    return place + length;
}

// Values drawn and written in one go, with room for all of them made once.
constexpr int kPieceValues = 4096;
static_assert(kPieceValues * 8 <= kStreamBufferSize);

// One row: n coefficients and the right-hand side, in pieces of at most kPieceValues.
// Returns false once the output has failed.
bool writeRow(OutStream& out, RandomSource& random, const ValueTexts& texts, int n)
{
    int left = n + 1;
    while (left > 0) {
        int count = left < kPieceValues ? left : kPieceValues;
        char* start = streamReserve(out, static_cast<size_t>(count) * 8);
        if (streamFailed(out))
            return false;
        left -= count;
        int coefficients = left == 0 ? count - 1 : count;
        char* place = start;
        forEachDraw(random, static_cast<size_t>(coefficients), [&](unsigned drawn) {
            place = putText(place, texts.coefficient[drawn], texts.coefficientLength[drawn]);
        });
        if (left == 0) {
            int drawn = draw(random);
            place = putText(place, texts.rightSide[drawn], texts.rightSideLength[drawn]);
        }
        streamCommit(out, static_cast<size_t>(place - start));
    }
    return true;
}

}  // namespace

DrawReduction makeReduction(uint32_t bound)
{
    DrawReduction reduction;
    reduction.bound = bound;
    reduction.multiplier = ((uint64_t{1} << 32) + bound - 1) / bound;  // ceil(2^32 / bound)
    return reduction;
}

uint32_t readArgument(const char* text)
{
    while (isBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
        ++text;
    }
    return negative ? 0u - value : value;
}

namespace {

int64_t hostSeconds(void* /*context*/) { return hostTime(); }

}  // namespace

MatrixClock hostMatrixClock() { return {hostSeconds, nullptr}; }

void writeMatrix(MatrixRun& run, int16_t n)
{
    if (run.seedValue != 0)
        seed(run.random, run.seedValue);
    else
        seed(run.random, static_cast<uint16_t>(run.clock.now(run.clock.context)));
    if (n <= 0)
        return;

    static ValueTexts texts;  // 576 KiB: kept off the stack
    buildTexts(texts, makeReduction(3 * static_cast<uint32_t>(n)));

    RandomSource random = run.random;
    for (int row = 0; row < n; ++row) {
        if (!writeRow(*run.out, random, texts, n))
            return;
    }
    run.random = random;
}

int runVostrim(const std::vector<std::string>& arguments, MatrixRun& run, OutStream& errors)
{
    if (const std::string_view asked = helpOrVersionAsked(arguments, HelpPlace::Alone);
        !asked.empty())
        return answerHelpOrVersion(asked, "vostrim", kUsageText, *run.out, errors);
    if (arguments.size() < 2) {
        streamWrite(errors, kUsageText);
        streamFlush(errors);
        return 1;
    }
    int16_t n = static_cast<int16_t>(readArgument(arguments[1].c_str()));
    if (arguments.size() >= 3)
        run.seedValue = static_cast<uint16_t>(readArgument(arguments[2].c_str()));
    writeMatrix(run, n);
    if (!streamFlush(*run.out)) {
        streamWrite(errors, "vostrim: ");
        streamWrite(errors, writeFailureText("the matrix", errorText(run.out->errorNumber)));
        streamWrite(errors, "\n");
        streamFlush(errors);
        return 2;
    }
    return 0;
}
