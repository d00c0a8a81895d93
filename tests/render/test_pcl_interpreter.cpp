// The PCL interpreter on small hand-made jobs: the printer's defaults, text and its
// clipping, underlines, rules, sheet formats, copies, symbol sets, PCL syntax with unknown
// sequences, and random input. Positions are in dots: on the default letter sheet the
// logical page begins 75 dots from the left edge, the top margin is 150 dots, rows are 50
// dots (6 per inch) with the baseline 3/4 of a row below the row's top, and columns 30
// dots (10 per inch), so the first character sits at (75, 187.5).
#include "render_fixture.h"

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
        job.append("L").append(std::to_string(line)).append("\r\n");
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
        {"\f", 1},       {"\033E", 0},    {"A\033E", 1},
        {"A\f\033E", 1}, {"   \033E", 0},  // spaces leave no mark
        {"A", 1},                          // the job's end prints the sheet
        {"\f\f", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interpret(c.job).pagesPrinted, c.pages) << c.job;
}

TEST(PclText, CharactersCrossingTheRightMarginAreDropped)
{
    // Left margin at column 2 (60 dots), right margin at the right edge of column 5 (180):
    // four characters fit. A cursor placed beyond the margin prints up to the page's edge.
    const Recording r = interpret("\033&a5m2L\rABCDEFGH\r\n\033&a10CXY");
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
    expectText(texts[1], "c", 75 + 30, kHome);  // over the b
    expectText(texts[2], "a", 75, kHome + 50);
    expectText(texts[3], "b", 75 + 240, kHome + 50);  // the tab stop at column 8
}

TEST(PclText, EndOfLineWrapTakesTheCharacterToTheNextLine)
{
    const Recording r = interpret("\033&s0C\033&a2MABCD");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    expectText(texts[0], "ABC", 75, kHome);
    expectText(texts[1], "D", 75, kHome + 50);
}

TEST(PclUnderline, SpansTheUnderlinedCharactersAndRightwardMoves)
{
    const Recording r = interpret("x\033&dDab\033&d@ c\r\n\033&d3Da\033&a+2Cb\033&d@\033&a-3Cz");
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
    } cases[] = {{1, 2},   {2, 2},   {3, 10},  {10, 10}, {11, 15}, {15, 15}, {20, 15}, {21, 30},
                 {35, 30}, {36, 45}, {55, 45}, {56, 70}, {80, 70}, {81, 90}, {99, 90}, {100, 100}};
    for (const auto& c : cases) {
        const std::string job =
            "\033*c" + std::to_string(c.pattern) + "g30a40B\033*p100x200Y\033*c2P";
        const std::vector<RecordedOp> rules = interpret(job).of(PclOpKind::Rectangle);
        ASSERT_EQ(rules.size(), 1u) << c.pattern;
        EXPECT_EQ(rules[0].fill, PclFill::Shade);
        EXPECT_EQ(rules[0].level, c.level) << c.pattern;
        EXPECT_DOUBLE_EQ(rules[0].x, 75 + 100);
        EXPECT_DOUBLE_EQ(rules[0].y, 150 + 200);  // dots count from the top margin
        EXPECT_DOUBLE_EQ(rules[0].width, 30);
        EXPECT_DOUBLE_EQ(rules[0].height, 40);
    }
    const Recording none = interpret("\033*c0g30a40B\033*c2P");
    EXPECT_TRUE(none.ops.empty());  // no shading, no mark, no sheet
}

TEST(PclRule, BlackAndWhiteRulesInDecipointsAndClippedToTheLogicalPage)
{
    const Recording r = interpret("\033*c72h72V\033*p10x10Y\033*c0P"
                                  "\033*c200a10B\033*p2300x0Y\033*c1P");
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
        {"\033&l1O", 3300, 2550, 60, 1},   {"\033&l26A", 2480, 3507, 71, 0},
        {"\033&l3a1O", 4200, 2550, 60, 1}, {"\033&l1O\033E", 2550, 3300, 75, 0},
        {"\033&l9O", 2550, 3300, 75, 0},  // out of range: ignored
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
    const Recording r = interpret("A\033&l1OB");
    ASSERT_EQ(r.pagesPrinted, 2);
    EXPECT_EQ(r.of(PclOpKind::PageBegin)[1].page.orientation, 1);
}

TEST(PclPage, CopiesRepeatEachSheet)
{
    const Recording three = interpret("\033&l3XA\f");
    ASSERT_EQ(three.of(PclOpKind::PageEnd).size(), 1u);
    EXPECT_EQ(three.of(PclOpKind::PageEnd)[0].copies, 3);
    EXPECT_EQ(three.pagesPrinted, 3);
    EXPECT_EQ(interpret("\033&l150XA").pagesPrinted, 99);  // the printer's most
    EXPECT_EQ(interpret("\033&l0XA").pagesPrinted, 1);     // ignored
}

TEST(PclPage, WithoutPerforationSkipLinesRunToTheSheetsEnd)
{
    std::string job = "\033&l0L";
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
    const Recording r = interpret("\033&l5.14c3e71F\033&a0RA\033&a70RB\033*p0x0YC");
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
    } cases[] = {{0x41, U'A'}, {0x7E, U'~'}, {0xA1, 0xC0},  {0xBB, 0xA3},   {0xC5, 0xE9},
                 {0xCF, 0xFC}, {0xDE, 0xDF}, {0xEB, 0x160}, {0xF6, 0x2014}, {0xFC, 0x25A0},
                 {0xFE, 0xB1}, {0xFF, 0},    {0x80, 0},     {0x9F, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pclCharacter(SymbolSet::Roman8, c.byte), c.character) << int(c.byte);
    EXPECT_FALSE(pclPrintable(SymbolSet::Roman8, 0x80));
    EXPECT_FALSE(pclPrintable(SymbolSet::Roman8, 0x9F));
    EXPECT_TRUE(pclPrintable(SymbolSet::Roman8, 0xA0));

    // Codes 128 to 159 are control codes: nothing printed, no move.
    const Recording r = interpret("a\x80\237b\xc5");
    ASSERT_EQ(r.of(PclOpKind::Text).size(), 1u);
    EXPECT_EQ(r.of(PclOpKind::Text)[0].text, "ab\xc5");
    EXPECT_EQ(r.of(PclOpKind::Text)[0].symbolSet, SymbolSet::Roman8);

    const Recording latin = interpret("\033(0N\xe9\033(8U\xe9");
    ASSERT_EQ(latin.of(PclOpKind::Text).size(), 2u);
    EXPECT_EQ(latin.of(PclOpKind::Text)[0].symbolSet, SymbolSet::IsoLatin1);
    EXPECT_EQ(latin.of(PclOpKind::Text)[1].symbolSet, SymbolSet::Roman8);
    EXPECT_EQ(pclCharacter(SymbolSet::IsoLatin1, 0xE9), 0xE9u);
}

// The stroke weight and the style of the font selected reach the text they print: each
// change begins a run of its own; a reset brings back the medium, upright font.
TEST(PclFonts, StrokeWeightAndStyleReachTheirText)
{
    const Recording r = interpret("\033(s-3Ba\033(s3Bb\033(s1Sc\033(s-3Bd\033(s0Se\033(s3b1Sf"
                                  "\033(s-7B\033(s20Sg\033Eh");
    const struct {
        const char* text;
        int weight, style;
    } expected[] = {{"a", -3, 0}, {"b", 3, 0}, {"c", 3, 1},   {"d", -3, 1},
                    {"e", -3, 0}, {"f", 3, 1}, {"g", -7, 20}, {"h", 0, 0}};
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), std::size(expected));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].strokeWeight, expected[i].weight) << expected[i].text;
        EXPECT_EQ(texts[i].style, expected[i].style) << expected[i].text;
    }
    EXPECT_EQ(r.unknown, 0);
}

// Windows Latin 1 (19U) and PC-8 (10U) as code pages 1252 and 437 map them, and each
// mark given as its character.
TEST(PclSymbols, WindowsLatinAndPcEightGiveTheirCharacters)
{
    const struct {
        const char* select;
        SymbolSet set;
        unsigned char byte;
        char32_t character;
    } cases[] = {
        {"\033(19U", SymbolSet::WindowsLatin1, 0x80, 0x20AC},  // euro sign
        {"\033(19U", SymbolSet::WindowsLatin1, 0x85, 0x2026},  // ellipsis
        {"\033(19U", SymbolSet::WindowsLatin1, 0x93, 0x201C},  // left double quotation mark
        {"\033(19U", SymbolSet::WindowsLatin1, 0x96, 0x2013},  // en dash
        {"\033(19U", SymbolSet::WindowsLatin1, 0xE9, 0xE9},    // e acute
        {"\033(19U", SymbolSet::WindowsLatin1, 0xFF, 0xFF},    // y diaeresis
        {"\033(10U", SymbolSet::Pc8, 0x82, 0xE9},              // e acute
        {"\033(10U", SymbolSet::Pc8, 0xB3, 0x2502},            // light vertical
        {"\033(10U", SymbolSet::Pc8, 0xC9, 0x2554},            // double down and right
        {"\033(10U", SymbolSet::Pc8, 0xDB, 0x2588},            // full block
        {"\033(10U", SymbolSet::Pc8, 0xE0, 0x3B1},             // alpha
        {"\033(10U", SymbolSet::Pc8, 0xEA, 0x3A9},             // omega
        {"\033(10U", SymbolSet::Pc8, 0xFB, 0x221A},            // square root
        {"\033(10U", SymbolSet::Pc8, 0x7F, 0x2302},            // house
        {"\033(9E", SymbolSet::WindowsLatin2, 0xF8, 0x159},    // r caron
        {"\033(9E", SymbolSet::WindowsLatin2, 0x8C, 0x15A},    // S acute
        {"\033(9E", SymbolSet::WindowsLatin2, 0xE9, 0xE9},     // e acute
        {"\033(18N", SymbolSet::Unicode, 0xE9, 0xE9},          // one byte, its code point
        {"\033(8U", SymbolSet::Roman8, 0xC5, 0xE9},            // back to Roman-8
    };
    for (const auto& c : cases) {
        const Recording r = interpret(std::string(c.select) + "a" + std::string(1, char(c.byte)));
        ASSERT_EQ(r.of(PclOpKind::Text).size(), 1u) << c.select << int(c.byte);
        const RecordedOp text = r.of(PclOpKind::Text)[0];
        EXPECT_EQ(text.symbolSet, c.set);
        EXPECT_EQ(text.characters, std::u32string({U'a', c.character})) << int(c.byte);
        EXPECT_EQ(pclCharacter(c.set, c.byte), c.character);
    }
    // Codes 128 to 159 print in Windows Latin 1 (five of them show nothing) and PC-8.
    EXPECT_TRUE(pclPrintable(SymbolSet::WindowsLatin1, 0x81));
    EXPECT_EQ(pclCharacter(SymbolSet::WindowsLatin1, 0x81), 0u);
    EXPECT_TRUE(pclPrintable(SymbolSet::Pc8, 0x80));
    const RecordedOp unassigned = interpret("\033(19U\x81\x80").of(PclOpKind::Text)[0];
    EXPECT_EQ(unassigned.characters, std::u32string({0, 0x20AC}));
}

// The printer's fonts are of 10, 12 and 16.67 pitch (30, 25 and 18 dots a column): a pitch
// asked for takes the next greater one, else the greatest. Every font selection sets the
// column width to the font's, whatever HMI command came before it: a job that sets 7/120
// inch (17.5 dots) for its 17-pitch request and then selects a symbol set moves 18 dots a
// character unless it sets its HMI again.
TEST(PclFont, AFontSelectionResetsTheColumnWidthToTheFonts)
{
    const struct {
        const char* selection;
        double advance;
    } pitches[] = {
        {"\033(s10H", 30}, {"\033(s5H", 30},     {"\033(s11H", 25},
        {"\033(s12H", 25}, {"\033(s16.67H", 18}, {"\033(s17H", 18},
        {"\033(s20H", 18}, {"\033&k2S", 18},     {"\033&k4S", 25},
    };
    for (const auto& c : pitches) {
        const Recording r = interpret(std::string(c.selection) + "ab");
        ASSERT_EQ(r.of(PclOpKind::Text).size(), 1u) << c.selection;
        EXPECT_DOUBLE_EQ(r.of(PclOpKind::Text)[0].advance, c.advance) << c.selection;
    }
    // Each kind of font selection after the job's HMI: symbol set, pitch, spacing, height,
    // style, stroke weight, typeface, font ID.
    for (const char* selection :
         {"\033(19U", "\033(10U", "\033(9E", "\033(18N", "\033(s17H", "\033(s0P", "\033(s8.5V",
          "\033(s1S", "\033(s-3B", "\033(s0T", "\033(3X"}) {
        SCOPED_TRACE(selection);
        const std::string job = "\033(s17H\033&k7Hab" + std::string(selection);
        const std::vector<RecordedOp> drifting = interpret(job + "cd").of(PclOpKind::Text);
        ASSERT_EQ(drifting.size(), 2u);
        EXPECT_DOUBLE_EQ(drifting[0].advance, 17.5);
        EXPECT_DOUBLE_EQ(drifting[1].x, 75 + 2 * 17.5);
        EXPECT_DOUBLE_EQ(drifting[1].advance, 18);  // the drift: half a dot a column
        EXPECT_EQ(interpret(job + "cd").unknown, 0);
        // The job's HMI again after the selection keeps the columns.
        const RecordedOp kept = interpret(job + "\033&k7Hcd").of(PclOpKind::Text).back();
        EXPECT_EQ(kept.text.back(), 'd');
        EXPECT_DOUBLE_EQ(kept.x + static_cast<double>(kept.text.size()) * kept.advance,
                         75 + 4 * 17.5);
        EXPECT_DOUBLE_EQ(kept.advance, 17.5);
    }
    // A tarnel line of 87 columns after a set selection: 43.5 dots (3.7 mm) too far right
    // without the HMI command, which is where a PCL printer puts it.
    const std::string line(87, 'x');
    const std::string setUp = "\033E\033&l1O\033(s17H\033&l5.14c3e71F\033(s-3B\033&k7H\r";
    const RecordedOp drifted =
        interpret(setUp + "\033(19U" + line + "|").of(PclOpKind::Text).back();
    const RecordedOp straight =
        interpret(setUp + "\033(19U\033&k7H" + line + "|").of(PclOpKind::Text).back();
    EXPECT_DOUBLE_EQ(drifted.x + 87 * drifted.advance - (straight.x + 87 * straight.advance), 43.5);
}

// ESC & t 83 P parses text as UTF-8: a character's bytes make one mark, which the Unicode
// set prints as its code point (the C1 controls print nothing); a malformed sequence
// prints nothing and the byte that shows it begins anew. ESC & t 0 P and a reset go back
// to one byte a character; other methods are not known.
TEST(PclText, Utf8TextParsingMakesOneMarkOfEachCharacter)
{
    const Recording r = interpret("\033(18N\033&t83P\xD0\xB6\xE4\xB8\xAD\xF0\x9F\x98\x80"
                                  "\xC2\x85\xC3(\xE2\x82\033&t0P\xE9\r\n"
                                  "\033&t83P\033(19U\xC3\xA9\xE2\x82\xAC\033E\xC3\xA9");
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].characters, (std::u32string{0x436, 0x4E2D, 0x1F600, U'(', 0xE9}));
    EXPECT_EQ(texts[0].text, "\xD0\xB6\xE4\xB8\xAD\xF0\x9F\x98\x80(\xE9");
    EXPECT_EQ(texts[0].symbolSet, SymbolSet::Unicode);
    // Under UTF-8 parsing another set prints its own codes below 256 only.
    EXPECT_EQ(texts[1].characters, (std::u32string{0xE9}));
    EXPECT_EQ(texts[1].text, "\xC3\xA9");
    // After the reset: Roman-8, one byte a character.
    EXPECT_EQ(texts[2].characters, (std::u32string{0xFB, 0x2CB}));
    EXPECT_EQ(r.unknown, 0);
    EXPECT_EQ(interpret("\033&t21Pa").unknown, 1);
}

// A job that names no page size is on the paper the printer holds, as is every job after
// a reset: A4 is 2480 by 3507 dots, its logical page 2338 dots wide from 71 dots in
// portrait and 3389 dots wide from 59 dots in landscape.
TEST(PclPage, TheJobIsOnThePaperThePrinterHolds)
{
    const Recording r = interpret("a\f\033&l1Ob\f\033Ec\f", 1 << 16, 26);
    const std::vector<RecordedOp> begins = r.of(PclOpKind::PageBegin);
    ASSERT_EQ(begins.size(), 3u);
    const struct {
        double width, height, left, logical;
    } expected[] = {{2480, 3507, 71, 2338}, {3507, 2480, 59, 3389}, {2480, 3507, 71, 2338}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(begins[i].page.width, expected[i].width) << i;
        EXPECT_EQ(begins[i].page.height, expected[i].height) << i;
        EXPECT_EQ(begins[i].page.logicalLeft, expected[i].left) << i;
        EXPECT_EQ(begins[i].page.logicalWidth, expected[i].logical) << i;
        EXPECT_EQ(begins[i].page.paperSize, 26) << i;
    }
    EXPECT_EQ(r.of(PclOpKind::Text)[1].x, 59);
    // Letter stays the default; a page size the printer cannot hold is taken as letter.
    EXPECT_EQ(interpret("a\f").of(PclOpKind::PageBegin)[0].page.width, 2550);
    EXPECT_EQ(interpret("a\f", 1 << 16, 99).of(PclOpKind::PageBegin)[0].page.width, 2550);
}

TEST(PclSyntax, UnknownSequencesAreSkippedAsTheSyntaxDelimitsThemAndCounted)
{
    const struct {
        std::string job;
        int64_t unknown;
        std::string text;
    } cases[] = {
        {"\033[A", 1, "A"},                           // two characters
        {"\033&z5QA", 1, "A"},                        // an unknown family
        {"\033&l1o2PA", 1, "A"},                      // combined: orientation, then P
        {"\033(s5W12345A", 1, "A"},                   // font data skipped
        {std::string("\033*b3W\033\033EA"), 1, "A"},  // raster data holding escapes
        {"\033)s10W0123456789A", 1, "A"},             // a font header
        {"\033(12UA", 1, "A"},                        // a symbol set not built in
        {"\033&l\001A", 1, "A"},                      // a control code ends it
        {"\033\001A", 1, "A"},
        {"\033\033EA", 1, "A"},  // the second escape begins anew
        {"A\033*c1", 1, "A"},    // cut short by the job's end
        {"\033%-12345X@PJL JOB\r\n@pjl enter language = pcl\r\nA", 0, "A"},
        {"\033%-12345XA", 0, "A"},
        {"\033&p3XA\001B", 0, "A\001B"},  // transparent print data
        {"\033(s99999999999999W" + std::string(32767, '\033') + "A", 1, "A"},
    };
    for (const auto& c : cases) {
        const Recording r = interpret(c.job);
        EXPECT_EQ(r.unknown, c.unknown) << c.job.substr(0, 40);
        EXPECT_EQ(allText(r), c.text) << c.job.substr(0, 40);
    }
}

TEST(PclSyntax, ARunOfCharactersThatDoNotAdvanceStaysBounded)
{
    const Recording r = interpret("\033&k0H" + std::string(1000, 'A'));
    const std::vector<RecordedOp> texts = r.of(PclOpKind::Text);
    ASSERT_EQ(texts.size(), 4u);  // 256, 256, 256, 232
    for (const RecordedOp& op : texts) {
        EXPECT_LE(op.text.size(), kPclMaxRun);
        EXPECT_DOUBLE_EQ(op.x, 75);
    }
}

TEST(PclRobustness, RandomBytesEndCleanly)
{
    const std::string alphabet = "\033\033\033&*()%lkapcdsfrbt0123456789.+-EXYABCDHLMOPRVWG@ "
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
