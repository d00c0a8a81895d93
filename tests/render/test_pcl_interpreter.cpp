// The PCL interpreter on small hand-made jobs: the printer's defaults, text and its
// clipping, underlines, rules, sheet formats, copies, symbol sets, PCL syntax with unknown
// sequences, and random input. Positions are in dots: on the default letter sheet the
// logical page begins 75 dots from the left edge, the top margin is 150 dots, rows are 50
// dots (6 per inch) with the baseline 3/4 of a row below the row's top, and columns 30
// dots (10 per inch), so the first character sits at (75, 187.5).
#include "render_fixture.h"

#include <cmath>
#include <random>

namespace {

using namespace render_test;

constexpr double kHome = 187.5;

void expectText(const RecordedOp& op, const std::string& text, double x, double y)
{
    EXPECT_EQ(op.kind, PclOpKind::Text);
    EXPECT_EQ(op.text, text);
    EXPECT_DOUBLE_EQ(op.x, x) << text;
    EXPECT_DOUBLE_EQ(op.y, y) << text;
}

std::string allText(const Recording& recording)
{
    std::string text;
    for (const RecordedOp& op : recording.of(PclOpKind::Text))
        text += op.text;
    return text;
}

TEST(PclText, PlainTextLandsOnTheDefaultPortraitLetterPage)
{
    const Recording r = interpret("AB\r\nC\f");
    ASSERT_EQ(r.ops.size(), 4u);
    EXPECT_EQ(r.ops[0].kind, PclOpKind::PageBegin);
    EXPECT_EQ(r.ops[0].page.width, 2550);
    EXPECT_EQ(r.ops[0].page.height, 3300);
    EXPECT_EQ(r.ops[0].page.logicalLeft, 75);
    EXPECT_EQ(r.ops[0].page.orientation, 0);
    expectText(r.ops[1], "AB", 75, kHome);
    EXPECT_DOUBLE_EQ(r.ops[1].advance, 30);
    expectText(r.ops[2], "C", 75, kHome + 50);
    EXPECT_EQ(r.ops[3].kind, PclOpKind::PageEnd);
    EXPECT_EQ(r.ops[3].copies, 1);
    EXPECT_EQ(r.unknown, 0);
    EXPECT_EQ(r.pagesPrinted, 1);
}

TEST(PclText, SixtyLinesFillTheDefaultPageAndTheNextLineBeginsAnother)
{
    std::string job;
    for (int line = 1; line <= 61; ++line)
        job += "L" + std::to_string(line) + "\r\n";
    const Recording r = interpret(job);
    const std::vector<RecordedOp> first = r.page(0);
    ASSERT_EQ(first.size(), 60u);
    expectText(first.back(), "L60", 75, kHome + 59 * 50);
    const std::vector<RecordedOp> second = r.page(1);
    ASSERT_EQ(second.size(), 1u);
    expectText(second[0], "L61", 75, kHome);
    EXPECT_EQ(r.pagesPrinted, 2);  // the end of the job prints the second sheet
}

TEST(PclText, FormFeedPrintsEvenAnEmptySheetResetOnlyAMarkedOne)
{
    const struct {
        const char* job;
        int64_t pages;
    } cases[] = {
        {"\f", 1},
        {"\x1b" "E", 0},
        {"A\x1b" "E", 1},
        {"A\f\x1b" "E", 1},
        {"   \x1b" "E", 0},  // spaces leave no mark
        {"A", 1},            // the job's end prints the sheet
        {"\f\f", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interpret(c.job).pagesPrinted, c.pages) << c.job;
}

TEST(PclText, CharactersCrossingTheRightMarginAreDropped)
{
    // Left margin at column 2 (60 dots), right margin at the right edge of column 5 (180):
    // four characters fit. A cursor placed beyond the margin prints up to the page's edge.
    const Recording r = interpret("\x1b&a5m2L\rABCDEFGH\r\n\x1b&a10CXY");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    expectText(texts[0], "ABCD", 75 + 60, kHome);
    expectText(texts[1], "XY", 75 + 300, kHome + 50);

    // The default margins hold the 80 columns of the logical page.
    const Recording wide = interpret(std::string(85, 'x'));
    ASSERT_EQ(wide.of(PclOpKind::Text).size(), 1u);
    EXPECT_EQ(wide.of(PclOpKind::Text)[0].text, std::string(80, 'x'));
}

TEST(PclText, BackspaceAndTabMoveByColumns)
{
    const Recording r = interpret("ab\bc\r\na\tb");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 4u);
    expectText(texts[0], "ab", 75, kHome);
    expectText(texts[1], "c", 75 + 30, kHome);      // over the b
    expectText(texts[2], "a", 75, kHome + 50);
    expectText(texts[3], "b", 75 + 240, kHome + 50);  // the tab stop at column 8
}

TEST(PclText, EndOfLineWrapTakesTheCharacterToTheNextLine)
{
    const Recording r = interpret("\x1b&s0C\x1b&a2M" "ABCD");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    expectText(texts[0], "ABC", 75, kHome);
    expectText(texts[1], "D", 75, kHome + 50);
}

TEST(PclUnderline, SpansTheUnderlinedCharactersAndRightwardMoves)
{
    const Recording r =
        interpret("x\x1b&dDab\x1b&d@ c\r\n\x1b&d3Da\x1b&a+2Cb\x1b&d@\x1b&a-3Cz");
    const std::vector<RecordedOp> lines = r.of(PclOpKind::Underline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].x, 75 + 30);
    EXPECT_DOUBLE_EQ(lines[0].y, kHome + 5);  // five dots below the baseline, three thick
    EXPECT_DOUBLE_EQ(lines[0].width, 60);
    EXPECT_DOUBLE_EQ(lines[0].height, 3);
    EXPECT_DOUBLE_EQ(lines[1].x, 75);
    EXPECT_DOUBLE_EQ(lines[1].y, kHome + 50 + 5);
    EXPECT_DOUBLE_EQ(lines[1].width, 4 * 30);  // a, the two columns moved over, b
}

TEST(PclRule, AreaFillGivesThePrintersShadingLevels)
{
    const struct {
        int pattern;
        int level;
    } cases[] = {{1, 2},   {2, 2},   {3, 10},  {10, 10}, {11, 15}, {15, 15}, {20, 15},
                 {21, 30}, {35, 30}, {36, 45}, {55, 45}, {56, 70}, {80, 70}, {81, 90},
                 {99, 90}, {100, 100}};
    for (const auto& c : cases) {
        const std::string job = "\x1b*c" + std::to_string(c.pattern) +
                                "g30a40B\x1b*p100x200Y\x1b*c2P";
        const std::vector<RecordedOp> rules = interpret(job).of(PclOpKind::Rectangle);
        ASSERT_EQ(rules.size(), 1u) << c.pattern;
        EXPECT_EQ(rules[0].fill, PclFill::Shade);
        EXPECT_EQ(rules[0].level, c.level) << c.pattern;
        EXPECT_DOUBLE_EQ(rules[0].x, 75 + 100);
        EXPECT_DOUBLE_EQ(rules[0].y, 150 + 200);  // dots count from the top margin
        EXPECT_DOUBLE_EQ(rules[0].width, 30);
        EXPECT_DOUBLE_EQ(rules[0].height, 40);
    }
    const Recording none = interpret("\x1b*c0g30a40B\x1b*c2P");
    EXPECT_TRUE(none.ops.empty());  // no shading, no mark, no sheet
}

TEST(PclRule, BlackAndWhiteRulesInDecipointsAndClippedToTheLogicalPage)
{
    const Recording r = interpret("\x1b*c72h72V\x1b*p10x10Y\x1b*c0P"
                                  "\x1b*c200a10B\x1b*p2300x0Y\x1b*c1P");
    const std::vector<RecordedOp> rules = r.of(PclOpKind::Rectangle);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].fill, PclFill::Black);
    EXPECT_DOUBLE_EQ(rules[0].x, 85);
    EXPECT_DOUBLE_EQ(rules[0].y, 160);
    EXPECT_DOUBLE_EQ(rules[0].width, 30);  // 72 decipoints, a tenth of an inch
    EXPECT_DOUBLE_EQ(rules[0].height, 30);
    EXPECT_EQ(rules[1].fill, PclFill::White);
    EXPECT_DOUBLE_EQ(rules[1].x, 75 + 2300);
    EXPECT_DOUBLE_EQ(rules[1].width, 100);  // the logical page ends at 2400
}

TEST(PclPage, OrientationAndPageSizeChooseTheSheet)
{
    const struct {
        const char* setup;
        double width, height, left;
        int orientation;
    } cases[] = {
        {"\x1b&l1O", 3300, 2550, 60, 1},
        {"\x1b&l26A", 2480, 3507, 71, 0},
        {"\x1b&l3a1O", 4200, 2550, 60, 1},
        {"\x1b&l1O\x1b" "E", 2550, 3300, 75, 0},
        {"\x1b&l9O", 2550, 3300, 75, 0},  // out of range: ignored
    };
    for (const auto& c : cases) {
        const Recording r = interpret(std::string(c.setup) + "A");
        ASSERT_GE(r.ops.size(), 2u) << c.setup;
        EXPECT_EQ(r.ops[0].page.width, c.width) << c.setup;
        EXPECT_EQ(r.ops[0].page.height, c.height) << c.setup;
        EXPECT_EQ(r.ops[0].page.orientation, c.orientation) << c.setup;
        expectText(r.ops[1], "A", c.left, kHome);
    }
    // A new orientation prints the marked sheet first.
    const Recording r = interpret("A\x1b&l1OB");
    ASSERT_EQ(r.pagesPrinted, 2);
    EXPECT_EQ(r.of(PclOpKind::PageBegin)[1].page.orientation, 1);
}

TEST(PclPage, CopiesRepeatEachSheet)
{
    const Recording three = interpret("\x1b&l3XA\f");
    ASSERT_EQ(three.of(PclOpKind::PageEnd).size(), 1u);
    EXPECT_EQ(three.of(PclOpKind::PageEnd)[0].copies, 3);
    EXPECT_EQ(three.pagesPrinted, 3);
    EXPECT_EQ(interpret("\x1b&l150XA").pagesPrinted, 99);  // the printer's most
    EXPECT_EQ(interpret("\x1b&l0XA").pagesPrinted, 1);     // ignored
}

TEST(PclPage, WithoutPerforationSkipLinesRunToTheSheetsEnd)
{
    std::string job = "\x1b&l0L";
    for (int line = 1; line <= 70; ++line)
        job += "L\r\n";
    const Recording r = interpret(job);
    // Baselines 187.5 + 50 k up to the sheet's length of 3300: 63 lines.
    EXPECT_EQ(r.page(0).size(), 63u);
    EXPECT_EQ(r.page(1).size(), 7u);
}

TEST(PclPage, TopMarginAndRowsCountInTheRowHeight)
{
    // Rows of 5.14/48 inch (32.125 dots), three of them as top margin.
    const Recording r = interpret("\x1b&l5.14c3e71F\x1b&a0RA\x1b&a70RB\x1b*p0x0YC");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 3u);
    expectText(texts[0], "A", 75, 96.375 + 0.75 * 32.125);
    expectText(texts[1], "B", 75 + 30, 96.375 + 70.75 * 32.125);
    expectText(texts[2], "C", 75, 96.375);
}

TEST(PclSymbols, RomanEightIsTheDefaultSymbolSet)
{
    const struct {
        unsigned char byte;
        char32_t character;
    } cases[] = {{0x41, U'A'},    {0x7E, U'~'},    {0xA1, 0xC0}, {0xBB, 0xA3}, {0xC5, 0xE9},
                 {0xCF, 0xFC},    {0xDE, 0xDF},    {0xEB, 0x160}, {0xF6, 0x2014},
                 {0xFC, 0x25A0}, {0xFE, 0xB1},    {0xFF, 0},     {0x80, 0},    {0x9F, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pclCharacter(PclSymbolSet::Roman8, c.byte), c.character) << int(c.byte);
    EXPECT_FALSE(pclPrintable(PclSymbolSet::Roman8, 0x80));
    EXPECT_FALSE(pclPrintable(PclSymbolSet::Roman8, 0x9F));
    EXPECT_TRUE(pclPrintable(PclSymbolSet::Roman8, 0xA0));

    // Codes 128 to 159 are control codes: nothing printed, no move.
    const Recording r = interpret("a\x80\x9f" "b\xc5");
    ASSERT_EQ(r.of(PclOpKind::Text).size(), 1u);
    EXPECT_EQ(r.of(PclOpKind::Text)[0].text, "ab\xc5");
    EXPECT_EQ(r.of(PclOpKind::Text)[0].symbolSet, PclSymbolSet::Roman8);

    const Recording latin = interpret("\x1b(0N\xe9\x1b(8U\xe9");
    ASSERT_EQ(latin.of(PclOpKind::Text).size(), 2u);
    EXPECT_EQ(latin.of(PclOpKind::Text)[0].symbolSet, PclSymbolSet::Latin1);
    EXPECT_EQ(latin.of(PclOpKind::Text)[1].symbolSet, PclSymbolSet::Roman8);
    EXPECT_EQ(pclCharacter(PclSymbolSet::Latin1, 0xE9), 0xE9u);
}

TEST(PclSyntax, UnknownSequencesAreSkippedAsTheSyntaxDelimitsThemAndCounted)
{
    const struct {
        std::string job;
        int64_t unknown;
        std::string text;
    } cases[] = {
        {"\x1b[A", 1, "A"},                                // two characters
        {"\x1b&z5QA", 1, "A"},                             // an unknown family
        {"\x1b&l1o2PA", 1, "A"},                           // combined: orientation, then P
        {"\x1b(s5W12345A", 1, "A"},                        // font data skipped
        {std::string("\x1b*b3W\x1b\x1b" "EA"), 1, "A"},    // raster data holding escapes
        {"\x1b)s10W0123456789A", 1, "A"},                  // a font header
        {"\x1b(10UA", 1, "A"},                             // a symbol set not built in
        {"\x1b&l\x01" "A", 1, "A"},                        // a control code ends it
        {"\x1b\x01" "A", 1, "A"},
        {"\x1b\x1b" "EA", 1, "A"},                         // the second escape begins anew
        {"A\x1b*c1", 1, "A"},                              // cut short by the job's end
        {"\x1b%-12345X@PJL JOB\r\n@pjl enter language = pcl\r\nA", 0, "A"},
        {"\x1b%-12345XA", 0, "A"},
        {"\x1b&p3XA\x01" "B", 0, "A\x01" "B"},             // transparent print data
        {"\x1b(s99999999999999W" + std::string(32767, '\x1b') + "A", 1, "A"},
    };
    for (const auto& c : cases) {
        const Recording r = interpret(c.job);
        EXPECT_EQ(r.unknown, c.unknown) << c.job.substr(0, 40);
        EXPECT_EQ(allText(r), c.text) << c.job.substr(0, 40);
    }
}

TEST(PclSyntax, ARunOfCharactersThatDoNotAdvanceStaysBounded)
{
    const Recording r = interpret("\x1b&k0H" + std::string(1000, 'A'));
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 4u);  // 256, 256, 256, 232
    for (const RecordedOp& op : texts) {
        EXPECT_LE(op.text.size(), kPclMaxRun);
        EXPECT_DOUBLE_EQ(op.x, 75);
    }
}

TEST(PclRobustness, RandomBytesEndCleanly)
{
    const std::string alphabet = "\x1b\x1b\x1b&*()%lkapcdsfrbt0123456789.+-EXYABCDHLMOPRVWG@ "
                                 "\r\n\f\b\t\x80\xc5";
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::string job(random() % 4096, '\0');
        for (char& c : job)
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        const Recording r = interpret(job, 1 + random() % 50);
        expectWellFormed(r);
        if (::testing::Test::HasFailure())
            FAIL() << "seed " << seed;
    }
}

}  // namespace
