// Plain-byte classes: the table under masks and extra line ends, and the fast scan (and
// copy) of plain runs against the byte-by-byte walk for every byte value, alignment and
// length.
#include "listing/byte_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ClassCase {
    uint16_t mask;
    int extra;
    int byte;
    bool plain;
};

TEST(PlainBytes, PrintableBytesThatTheMaskKeepsAndThatEndNoLine)
{
    const std::vector<ClassCase> cases = {
        {255, 257, 31, false},   {255, 257, 32, true},    {255, 257, 126, true},
        {255, 257, 127, false},  {255, 257, 0xC1, false}, {255, 257, 9, false},
        {255, 257, 13, false},   {255, 257, 26, false},   {127, 257, 'A', true},
        {127, 257, 0xC1, false},  // the mask makes it an A: not copied as it stands
        {0x5F, 257, 'a', false}, {0x5F, 257, 'A', true},  {255, 'x', 'x', false},
        {255, 'x', 'y', true},   {255, 32, ' ', false},   {255, 9, ' ', true},
        {0x3F, 257, '?', true},  {0x3F, 257, '@', false},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mask " << c.mask << " extra " << c.extra << " byte " << c.byte);
        EXPECT_EQ(buildPlainBytes(c.mask, c.extra).plain[c.byte], c.plain);
    }
}

// A byte that is plain under the classes, to build runs of.
char plainFiller(const PlainBytes& classes)
{
    for (int b = 32; b <= 126; ++b)
        if (classes.plain[b])
            return static_cast<char>(b);
    return 0;
}

TEST(PlainBytes, FastScanAgreesWithTheTableForEveryByteAlignmentAndLength)
{
    const std::vector<std::pair<uint16_t, int>> settings = {
        {255, 257}, {127, 257}, {0x3F, 257}, {0xDF, 'x'}, {0x40, 257}, {255, 32}, {255, 126}};
    // Stops in each of the first 64-byte block's quarters, in the second block and in the
    // 16-byte steps behind it.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 40; ++length)
        lengths.push_back(length);
    for (size_t length : {47u, 48u, 63u, 64u, 65u, 79u, 80u, 81u, 100u, 127u, 128u, 129u, 140u})
        lengths.push_back(length);
    // Behind the first 40 bytes the stop is one of the values at the classes' edges (and
    // the extra line ends), which keeps the test quick under the sanitizers.
    const std::vector<int> edgeValues = {0,  9,  10,  13,  26,  31,  32,  63,  64,  65, 95,
                                         96, 97, 120, 126, 127, 128, 160, 193, 223, 255};
    const auto atEdge = [&](int value) {
        return std::find(edgeValues.begin(), edgeValues.end(), value) != edgeValues.end();
    };
    std::string buffer(256, '\0');
    for (auto [mask, extra] : settings) {
        const PlainBytes classes = buildPlainBytes(mask, extra);
        const char filler = plainFiller(classes);
        for (int value = 0; value < 256; ++value) {
            for (size_t start = 0; start < 16; ++start) {
                for (size_t length : lengths) {
                    if (length > 40 && !atEdge(value) && value != extra)
                        continue;
                    buffer.assign(256, filler);
                    buffer[start + length] = static_cast<char>(value);
                    const char* bytes = buffer.data() + start;
                    for (size_t available :
                         {length, length + 1, length + 17, length + 65, size_t{200}}) {
                        for (size_t limit :
                             {size_t{0}, length / 2, length, length + 1, size_t{80}, size_t{150}}) {
                            const size_t expected =
                                plainRunByTable(classes, bytes, available, limit);
                            ASSERT_EQ(plainRun(classes, bytes, available, limit), expected)
                                << "mask " << mask << " extra " << extra << " value " << value
                                << " start " << start << " length " << length << " available "
                                << available << " limit " << limit;
                            // The copying scan copies the run whole (and may write behind it).
                            std::string copy(limit + 64, '\x7f');
                            ASSERT_EQ(plainRun(classes, bytes, available, limit, copy.data()),
                                      expected);
                            ASSERT_EQ(copy.substr(0, expected), std::string(bytes, expected));
                        }
                    }
                }
            }
        }
    }
}

TEST(PlainBytes, LeadingTabsCountsTheTabsThatSixteenBytesBeginWith)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},
        {"\t", 1},
        {"\t\tx\t", 2},
        {std::string(15, '\t'), 15},
        {std::string(16, '\t'), 16},
        {std::string(20, '\t'), 16},
        {" \t", 0},
        {"\x89\t", 0},
    };
    for (const auto& [start, tabs] : cases) {
        std::string bytes = start;
        bytes.resize(24, 'x');
        EXPECT_EQ(leadingTabs(bytes.data()), tabs) << "after " << start.size() << " bytes";
    }
}

}  // namespace
