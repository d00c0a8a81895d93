// vostrim: the usage text, exact matrices for known seeds, whole matrices and sampled rows
// against a one-draw-at-a-time writer, argument reading, the reduction by the bound,
// write failures, and the program run as a process.
#include "matrix/vostrim.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int64_t fixedMoment(void*) { return 70000; }  // low 16 bits: 4464
constexpr MatrixClock fixedClock{fixedMoment, nullptr};

struct Result {
    int status = 0;
    std::string out;
    std::string errors;
};

Result runWith(std::vector<std::string> arguments, MatrixClock clock = fixedClock)
{
    Result result;
    OutStream out, errors;
    attachMemory(out, result.out, false);
    attachMemory(errors, result.errors, false);
    MatrixRun run;
    run.out = &out;
    run.clock = clock;
    arguments.insert(arguments.begin(), "vostrim");
    result.status = runVostrim(arguments, run, errors);
    streamFlush(out);
    streamFlush(errors);
    return result;
}

}  // namespace

TEST(Vostrim, UsageWithoutArguments)
{
    Result r = runWith({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.errors, "\nSyntax: vostrim n [S]\n"
                        "    Where n is the size of an n(n+1) A|b matrix,\n"
                        "    S is the seed for the random function (optional)\n");
}

TEST(Vostrim, HelpAndVersionAnswerOnStandardOutput)
{
    Result help = runWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "\nSyntax: vostrim n [S]\n"
                        "    Where n is the size of an n(n+1) A|b matrix,\n"
                        "    S is the seed for the random function (optional)\n");
    EXPECT_EQ(help.errors, "");
    Result version = runWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vostrim " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(version.errors, "");
    // Only alone: otherwise "--help" is a size like any other text, 0.
    Result besides = runWith({"--help", "1"});
    EXPECT_EQ(besides.status, 0);
    EXPECT_EQ(besides.out, "");
    EXPECT_EQ(runWith({"--version", "1"}).out, "");
}

TEST(Vostrim, ExactRowsForSmallSizes)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        // draws after seed 1: 346 130 10982 1090 11656 7117; mod 6 and mod 3
        {{"2", "1"}, "4   4   2\n4   4   1\n"},
        {{"1", "1"}, "1   1\n"},
        {{"65538", "1"}, "4   4   2\n4   4   1\n"},  // n cut to 16 bits
        {{"2", "65537"}, "4   4   2\n4   4   1\n"},  // S cut to 16 bits
        {{"2", "1", "ignored"}, "4   4   2\n4   4   1\n"},
        {{"0"}, ""},
        {{"-5"}, ""},
        {{"abc"}, ""},
        {{""}, ""},
    };
    for (const Case& c : cases) {
        Result r = runWith(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments[0];
        EXPECT_EQ(r.out, c.expected) << c.arguments[0];
        EXPECT_EQ(r.errors, "");
    }
}

namespace {

// Rows first to end - 1 of the matrix as the rule makes it, one draw at a time: the state
// steps as state * 22695477 + 1 (mod 2^32), a draw is bits 16..30, a value is the draw
// modulo 3n, written as "%-4d" and, last in the row, "%d\n".
std::string referenceRows(int n, uint16_t seedValue, int first, int end)
{
    uint32_t state = seedValue;
    auto next = [&state, n] {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFFu) % (3 * n);
    };
    for (long long skipped = 0; skipped < static_cast<long long>(first) * (n + 1); ++skipped)
        next();
    std::string text;
    char field[16];
    for (int row = first; row < end; ++row) {
        for (int column = 0; column < n; ++column)
            text.append(field,
                        static_cast<size_t>(std::snprintf(field, sizeof field, "%-4d", next())));
        text.append(field, static_cast<size_t>(std::snprintf(field, sizeof field, "%d\n", next())));
    }
    return text;
}

// A sink that keeps the wanted rows of what it is given and refuses more after the last
// of them, so that the writer stops there.
struct RowSampler {
    std::vector<int> wanted;  // ascending
    std::map<int, std::string> kept;
    int row = 0;  // the row that the next byte belongs to
};

bool sampleRows(void* context, const char* bytes, size_t count)
{
    auto* sampler = static_cast<RowSampler*>(context);
    const char* end = bytes + count;
    while (bytes < end) {
        const void* found = std::memchr(bytes, '\n', static_cast<size_t>(end - bytes));
        const char* pieceEnd = found ? static_cast<const char*>(found) + 1 : end;
        if (std::binary_search(sampler->wanted.begin(), sampler->wanted.end(), sampler->row))
            sampler->kept[sampler->row].append(bytes, pieceEnd);
        bytes = pieceEnd;
        sampler->row += found != nullptr;
    }
    return sampler->row <= sampler->wanted.back();
}

}  // namespace

TEST(Vostrim, WholeMatricesMatchTheOneDrawAtATimeWriter)
{
    // Every size up to 70 (rows shorter and longer than a few rounds of draws), with
    // seeds spread over the 16 bits, and sizes where the values reach four digits.
    for (const char* seedText : {"1", "2", "4464", "32768", "65535"}) {
        uint16_t seedValue = static_cast<uint16_t>(std::stoi(seedText));
        for (int n = 1; n <= 70; ++n) {
            Result r = runWith({std::to_string(n), seedText});
            ASSERT_EQ(r.out, referenceRows(n, seedValue, 0, n)) << n << " " << seedText;
        }
    }
    for (int n : {333, 334, 500}) {
        Result r = runWith({std::to_string(n), "777"});
        ASSERT_EQ(r.out, referenceRows(n, 777, 0, n)) << n;
    }
}

TEST(Vostrim, SampledRowsOfLargeMatricesMatchTheOneDrawAtATimeWriter)
{
    struct Case {
        int n;
        uint16_t seedValue;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {4000, 11, {0, 1, 2, 3}},  // bound 12000: four- and five-digit values
        {4095, 7, {0, 1, 2}},      // long rows, around powers of two
        {4096, 7, {0, 1, 4095}},   // to the last row
        {4097, 65535, {0, 1, 2048, 4096}},
        {8193, 1, {0, 1, 2}},
        {10000, 1, {0, 1, 2, 700}},
        {10923, 4464, {0, 1}},  // 3n above every draw: each value is its draw
        {32767, 1, {0, 1, 2}},  // the largest size
    };
    for (const Case& c : cases) {
        RowSampler sampler;
        sampler.wanted = c.rows;
        OutStream out;
        attachSink(out, sampleRows, &sampler, false);
        MatrixRun run;
        run.out = &out;
        run.seedValue = c.seedValue;
        run.clock = fixedClock;
        writeMatrix(run, static_cast<int16_t>(c.n));
        streamFlush(out);
        for (int row : c.rows)
            EXPECT_EQ(sampler.kept[row], referenceRows(c.n, c.seedValue, row, row + 1))
                << c.n << " row " << row;
        if (c.rows.back() == c.n - 1) {
            EXPECT_EQ(sampler.row, c.n) << c.n;  // nothing after the last row
        }
    }
}

TEST(Vostrim, ArgumentReading)
{
    struct Case {
        const char* text;
        int16_t asSize;
        uint16_t asSeed;
    };
    const Case cases[] = {
        {"  +3", 3, 3},
        {"3.9", 3, 3},
        {"65539", 3, 3},
        {"12abc", 12, 12},
        {"-1", -1, 65535},
        {"65537", 1, 1},
        {"\t\n\v\f\r 7", 7, 7},
        {"x", 0, 0},
        {"", 0, 0},
        {"+-3", 0, 0},
        {"40000", -25536, 40000},
        {"99999999999999999999", static_cast<int16_t>(0xFFFF), 0xFFFF},  // wraps mod 2^32
    };
    for (const Case& c : cases) {
        uint32_t value = readArgument(c.text);
        EXPECT_EQ(static_cast<int16_t>(value), c.asSize) << c.text;
        EXPECT_EQ(static_cast<uint16_t>(value), c.asSeed) << c.text;
    }
}

TEST(Vostrim, SeedsThatMeanTheSameMatrix)
{
    EXPECT_EQ(runWith({"5", "-1"}).out, runWith({"5", "65535"}).out);
    EXPECT_EQ(runWith({"5", "42"}).out, runWith({"5", "42"}).out);
    EXPECT_NE(runWith({"5", "42"}).out, runWith({"5", "43"}).out);
    // No seed, 0, 65536 and x all seed from the clock (70000 -> 4464).
    std::string fromClock = runWith({"5", "4464"}).out;
    for (const char* none : {"0", "65536", "x"})
        EXPECT_EQ(runWith({"5", none}).out, fromClock) << none;
    EXPECT_EQ(runWith({"5"}).out, fromClock);
}

TEST(Vostrim, TheReductionIsExactForEveryDrawAndSize)
{
    // Every size from 1 to 32767 (bounds 3 to 98301) against every draw; the remainder
    // is counted up alongside the draw and starts again at 0 when it reaches the bound.
    int wrong = 0;
    for (uint32_t n = 1; n <= 32767; ++n) {
        const DrawReduction reduction = makeReduction(3 * n);
        uint32_t remainder = 0;
        for (uint32_t drawn = 0; drawn < 32768; ++drawn) {
            wrong += reduceDraw(reduction, drawn) != remainder;
            if (++remainder == 3 * n)
                remainder = 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // A few by hand: 32767 = 5461 * 6 + 1, 32767 = 1092 * 30 + 7.
    EXPECT_EQ(reduceDraw(makeReduction(6), 32767), 1u);
    EXPECT_EQ(reduceDraw(makeReduction(30), 32767), 7u);
    EXPECT_EQ(reduceDraw(makeReduction(98301), 32767), 32767u);
    EXPECT_EQ(reduceDraw(makeReduction(32766), 32767), 1u);
}

TEST(Vostrim, RowShapeAndRange)
{
    Result r = runWith({"7", "99"});
    int rows = 0;
    size_t begin = 0;
    while (begin < r.out.size()) {
        size_t end = r.out.find('\n', begin);
        ASSERT_NE(end, std::string::npos);
        std::string line = r.out.substr(begin, end - begin);
        // Seven coefficient fields of four characters, then the right-hand side.
        ASSERT_GE(line.size(), 29u);
        for (int field = 0; field < 7; ++field) {
            int value = std::stoi(line.substr(static_cast<size_t>(field) * 4, 4));
            EXPECT_GE(value, 0);
            EXPECT_LT(value, 21);
        }
        EXPECT_NE(line.back(), ' ');
        EXPECT_LT(std::stoi(line.substr(28)), 21);
        ++rows;
        begin = end + 1;
    }
    EXPECT_EQ(rows, 7);
}

namespace {

struct FirstBytes {
    std::string kept;
};

bool keepFirstBufferThenFail(void* context, const char* bytes, size_t count)
{
    auto* first = static_cast<FirstBytes*>(context);
    if (!first->kept.empty())
        return false;
    first->kept.assign(bytes, count);
    return true;
}

}  // namespace

TEST(Vostrim, WideValuesTouchTheirNeighbours)
{
    // n = 10923: 3n exceeds every draw, so each value is its draw (seed 1:
    // 346 130 10982 1090 11656 7117); five-digit values fill and overrun the field.
    FirstBytes first;
    OutStream out, errors;
    std::string errorText;
    attachSink(out, keepFirstBufferThenFail, &first, false);
    attachMemory(errors, errorText, false);
    MatrixRun run;
    run.out = &out;
    run.clock = fixedClock;
    int status = runVostrim({"vostrim", "10923", "1"}, run, errors);
    EXPECT_EQ(first.kept.substr(0, 26), "346 130 109821090116567117");
    EXPECT_EQ(status, 2);  // the sink refused the rest: the failure is reported
    EXPECT_NE(errorText.find("cannot write the matrix"), std::string::npos);
}

TEST(VostrimProgram, FullDiskIsReported)
{
    testsupport::ProgramStreams streams;
    streams.standardOutputPath = "/dev/full";
    testsupport::ProgramResult r = testsupport::runProgram({VOSTRIM_BINARY, "500", "1"}, streams);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "vostrim: cannot write the matrix: No space left on device\n");
}

TEST(VostrimProgram, UsageStatusAndStreams)
{
    testsupport::ProgramResult r = testsupport::runProgram({VOSTRIM_BINARY});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.errors, "\nSyntax: vostrim n [S]\n"
                        "    Where n is the size of an n(n+1) A|b matrix,\n"
                        "    S is the seed for the random function (optional)\n");
}
