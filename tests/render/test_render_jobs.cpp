// The interpreter on jobs that tarnel writes: where the bars, the header, the numbered
// lines, the code values and the footer land on the landscape sheet, the two halves, the
// sheets that PAGES=, START=, STOP= and COPIES= let through, and raw printer mode.
//
// The job's units: landscape letter, whose logical page begins 60 dots from the sheet's
// left edge; columns of 7/120 inch (17.5 dots); rows of 5.14/48 inch (32.125 dots), a
// baseline 3/4 of a row below the row's top; a top margin of 3 rows (96.375 dots). Rules
// are placed in dots from the top margin.
#include "render_fixture.h"

#include <algorithm>
#include <tuple>

namespace {

// tag followed by number in decimal ("r12"). Appending, rather than a literal plus a
// temporary string, keeps g++ 12's optimiser from a false -Wrestrict alarm.
std::string tagged(const char* tag, int number)
{
    std::string text(tag);
    text.append(std::to_string(number));
    return text;
}

using namespace render_test;

constexpr double kLeft = 60;
constexpr double kTop = 3 * 32.125;
constexpr double kColumn = 17.5;
constexpr double kRow = 32.125;

double columnX(int column) { return kLeft + column * kColumn; }
double baseline(int row) { return kTop + (row + 0.75) * kRow; }

const std::string kTime = " last modified 22:13 11/14/23 ";

std::string header(const std::string& name, const std::string& extension, long long size, int half)
{
    return "      " + rjust(name, 8) + "." + ljust(extension, 3) + kTime +
           rjust(std::to_string(size), 6) + " bytes " + rjust(" file page", 20) + " " +
           std::to_string(half);
}

std::string footer(const std::string& label, int sheet)
{
    return "      " + ljust(label, 75) + " page " + ljust(std::to_string(sheet), 5) + " " +
           rjust("tarnel version C", 78);
}

std::string numbered(int line, const std::string& text)
{
    return rjust(std::to_string(line), 5) + " " + text;
}

const RecordedOp* findText(const std::vector<RecordedOp>& ops, double x, double y)
{
    for (const RecordedOp& op : ops)
        if (op.kind == PclOpKind::Text && std::fabs(op.x - x) < 1e-9 && std::fabs(op.y - y) < 1e-9)
            return &op;
    return nullptr;
}

void expectTextAt(const std::vector<RecordedOp>& ops, double x, double y, const std::string& text)
{
    const RecordedOp* op = findText(ops, x, y);
    ASSERT_NE(op, nullptr) << "no text at " << x << ", " << y << ": " << text;
    EXPECT_EQ(op->text, text);
}

void expectRule(const RecordedOp& op, double x, double y, double width, double height)
{
    EXPECT_EQ(op.kind, PclOpKind::Rectangle);
    EXPECT_EQ(op.fill, PclFill::Shade);
    EXPECT_EQ(op.level, 15);
    EXPECT_DOUBLE_EQ(op.x, x);
    EXPECT_DOUBLE_EQ(op.y, y);
    EXPECT_DOUBLE_EQ(op.width, width);
    EXPECT_DOUBLE_EQ(op.height, height);
}

// The sheet numbers of the footers of the pages printed, copies counted once.
std::vector<int> footerSheets(const Recording& r)
{
    std::vector<int> sheets;
    for (const RecordedOp& op : r.of(PclOpKind::Text)) {
        const size_t at = op.text.find(" page ");
        if (std::fabs(op.y - baseline(70)) < 1e-9 && at != std::string::npos)
            sheets.push_back(std::stoi(op.text.substr(at + 6)));
    }
    return sheets;
}

using RenderJob = TarnelJob;

TEST_F(RenderJob, BarsLieBehindTheHeaderFooterAndNumberColumns)
{
    write("A.TXT", "abc\n");
    const Recording r = interpret(job({"*.TXT"}));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(r.of(PclOpKind::PageBegin).size(), 1u);
    const PclPageFormat sheet = r.of(PclOpKind::PageBegin)[0].page;
    EXPECT_EQ(sheet.width, 3300);
    EXPECT_EQ(sheet.height, 2550);
    EXPECT_EQ(sheet.orientation, 1);

    const std::vector<RecordedOp> rules = r.of(PclOpKind::Rectangle);
    ASSERT_EQ(rules.size(), 4u);
    expectRule(rules[0], kLeft, kTop, 3132, 33);          // header
    expectRule(rules[1], kLeft, kTop + 2245, 3132, 33);   // footer
    expectRule(rules[2], kLeft, kTop, 106, 2250);         // left numbers
    expectRule(rules[3], kLeft + 1522, kTop, 106, 2250);  // right numbers

    // Each bar holds its row's letters: from above the cap height down past the baseline.
    for (const auto& [rule, row] : {std::pair{rules[0], 0}, std::pair{rules[1], 70}}) {
        EXPECT_LE(rule.y, baseline(row) - 0.7 * kRow) << row;
        EXPECT_GE(rule.y + rule.height, baseline(row) + 5) << row;
    }
    // The number bars hold the five digits of their half (columns 1 to 5 and 88 to 92)
    // from row 0 to row 69, and leave the text that begins in columns 7 and 94 free.
    EXPECT_LE(rules[2].x, columnX(1));
    EXPECT_GE(rules[2].x + rules[2].width, columnX(6));
    EXPECT_LT(rules[2].x + rules[2].width, columnX(7));
    EXPECT_LE(rules[3].x, columnX(88));
    EXPECT_GE(rules[3].x + rules[3].width, columnX(93));
    EXPECT_LT(rules[3].x + rules[3].width, columnX(94));
    EXPECT_GE(rules[2].y + rules[2].height, kTop + 70 * kRow);
    EXPECT_LT(rules[2].y + rules[2].height, baseline(70) - 0.7 * kRow);
}

TEST_F(RenderJob, TextRunsStartWhereTheCursorCommandsPutThem)
{
    write("A.TXT", "abc\n\x01x\n");
    const Recording r = interpret(job({"*.TXT"}));
    const std::vector<RecordedOp> ops = r.page(0);
    expectTextAt(ops, columnX(1), baseline(70), footer("*.TXT", 1));
    expectTextAt(ops, columnX(1), baseline(0), header("A", "TXT", 7, 1));
    expectTextAt(ops, columnX(1), baseline(1), numbered(1, "abc"));
    expectTextAt(ops, columnX(1), baseline(2), numbered(2, "  1 x"));
    expectTextAt(ops, columnX(1), baseline(3), numbered(3, ""));
    const std::string counts = "       A.TXT      3 lines, 7 characters";
    expectTextAt(ops, columnX(1), baseline(4), " EOF:   " + counts);

    // The code value's three characters are underlined, not the space after it; the
    // trailer is underlined from its file name to its end.
    const std::vector<RecordedOp> lines = r.of(PclOpKind::Underline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].x, columnX(7));
    EXPECT_DOUBLE_EQ(lines[0].width, 3 * kColumn);
    EXPECT_DOUBLE_EQ(lines[0].y, baseline(2) + 5);
    EXPECT_DOUBLE_EQ(lines[1].x, columnX(9));
    EXPECT_DOUBLE_EQ(lines[1].width, static_cast<double>(counts.size()) * kColumn);
    EXPECT_DOUBLE_EQ(lines[1].y, baseline(4) + 5);
    EXPECT_EQ(r.unknown, 0);
    EXPECT_EQ(r.pagesPrinted, 1);
}

TEST_F(RenderJob, TheTwoHalvesOfASheetSitSideBySide)
{
    std::string text;
    for (int line = 1; line <= 70; ++line)
        text += tagged("line ", line) + "\n";
    write("B.TXT", text);
    const Recording r = interpret(job({"B.TXT"}));
    ASSERT_EQ(r.pagesPrinted, 1);
    const std::vector<RecordedOp> ops = r.page(0);
    const long long size = static_cast<long long>(text.size());
    expectTextAt(ops, columnX(1), baseline(0), header("B", "TXT", size, 1));
    expectTextAt(ops, columnX(1), baseline(69), numbered(69, "line 69"));
    expectTextAt(ops, columnX(88), baseline(0), header("B", "TXT", size, 2));
    expectTextAt(ops, columnX(88), baseline(1), numbered(70, "line 70"));
    expectTextAt(ops, columnX(88), baseline(2), numbered(71, ""));
    expectTextAt(ops, columnX(1), baseline(70), footer("B.TXT", 1));
}

TEST_F(RenderJob, TextPastAHalfsRightMarginIsClipped)
{
    // 79 characters and two code values: the first value begins in the half's last two
    // columns (87 is the left half's right margin, 174 the right half's) and loses its
    // digit; the second wraps onto a continuation line.
    const std::string longLine = std::string(79, 'x') + "\x01\x01";
    std::string text;
    for (int line = 1; line <= 68; ++line)  // 69 rows with line 1's continuation
        text += (line == 1 ? longLine : "s") + std::string("\n");
    text += longLine;
    write("C.TXT", text);
    const Recording r = interpret(job({"C.TXT"}));
    const std::vector<RecordedOp> ops = r.page(0);
    expectTextAt(ops, columnX(1), baseline(1), numbered(1, std::string(79, 'x') + "  "));
    expectTextAt(ops, columnX(1), baseline(2), " =>    1 ");
    expectTextAt(ops, columnX(88), baseline(1), numbered(69, std::string(79, 'x') + "  "));
    expectTextAt(ops, columnX(88), baseline(2), " =>    1 ");

    std::vector<double> underlined;  // left ends of the underlines of rows 1 and 2
    for (const RecordedOp& op : r.of(PclOpKind::Underline)) {
        if (op.y < baseline(3)) {
            underlined.push_back(op.x);
            EXPECT_DOUBLE_EQ(op.width, (op.y < baseline(2) ? 2 : 3) * kColumn) << op.x;
        }
    }
    std::sort(underlined.begin(), underlined.end());
    const std::vector<double> expected = {columnX(6), columnX(86), columnX(93), columnX(173)};
    EXPECT_EQ(underlined, expected);
}

TEST_F(RenderJob, PagesStartStopAndCopiesGiveTheirSheets)
{
    std::string text;
    for (int line = 1; line <= 500; ++line)  // eight page halves: four sheets
        text += tagged("l", line) + "\n";
    write("D.TXT", text);
    const struct {
        std::vector<std::string> options;
        std::vector<int> sheets;
        int copies;
    } cases[] = {
        {{}, {1, 2, 3, 4}, 1},    {{"PAGES=O"}, {1, 3}, 1},
        {{"PAGES=E"}, {2, 4}, 1}, {{"START=2", "STOP=3"}, {2, 3}, 1},
        {{"START=4"}, {4}, 1},    {{"COPIES=2"}, {1, 2, 3, 4}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back("D.TXT");
        const Recording r = interpret(job(arguments));
        const std::string name = c.options.empty() ? "all" : c.options[0];
        EXPECT_EQ(footerSheets(r), c.sheets) << name;
        const std::vector<RecordedOp> ends = r.of(PclOpKind::PageEnd);
        ASSERT_EQ(ends.size(), c.sheets.size()) << name;
        for (const RecordedOp& end : ends)
            EXPECT_EQ(end.copies, c.copies) << name;
        EXPECT_EQ(r.pagesPrinted, static_cast<int64_t>(c.sheets.size()) * c.copies) << name;
        expectWellFormed(r);
    }
}

TEST_F(RenderJob, RawPrinterModeGivesPortraitTextPages)
{
    std::string text;
    for (int line = 1; line <= 70; ++line)
        text += tagged("r", line) + "\n";
    write("E.TXT", text);
    // The form feed that opens the job prints an empty sheet; the default 62 lines of a
    // raw page half do not fit the printer's 60, so lines 61 and 62 take a sheet of their
    // own; the form feed that closes the job prints the last sheet. A form feed keeps the
    // cursor's column, and the raw job writes none of its own: the first line after one
    // begins where the line before it ended (three columns further in).
    const struct {
        std::vector<std::string> options;
        std::vector<std::tuple<int, int, double>> pages;  // first and last line, first x
    } cases[] = {
        {{"PRINTER=\\f"}, {{0, -1, 0}, {1, 60, 75}, {61, 62, 75}, {63, 70, 75 + 90}}},
        {{"PRINTER=\\f", "HEIGHT=60"}, {{0, -1, 0}, {1, 60, 75}, {61, 70, 75 + 90}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back("E.TXT");
        const Recording r = interpret(job(arguments));
        ASSERT_EQ(r.of(PclOpKind::PageBegin).size(), c.pages.size()) << c.options.size();
        for (size_t page = 0; page < c.pages.size(); ++page) {
            const std::vector<RecordedOp> ops = r.page(page);
            const auto [first, last, firstX] = c.pages[page];
            ASSERT_EQ(ops.size(), static_cast<size_t>(last - first + 1)) << page;
            for (int line = first; line <= last; ++line)
                expectTextAt(ops, line == first ? firstX : 75, 187.5 + (line - first) * 50,
                             tagged("r", line));
            EXPECT_EQ(r.of(PclOpKind::PageBegin)[page].page.orientation, 0);
            EXPECT_EQ(r.of(PclOpKind::PageBegin)[page].page.width, 2550);
        }
        EXPECT_EQ(r.unknown, 0);
    }
}

TEST_F(RenderJob, UnknownSequencesOfAPrinterInitTextAreSkippedAndCounted)
{
    write("F.TXT", "one\ntwo\n");
    const Recording r = interpret(job({"PRINTER=\\033[\\033&z5Q", "F.TXT"}));
    EXPECT_EQ(r.unknown, 4);  // two sequences, at the start and at the end of the job
    const std::vector<RecordedOp> ops = r.page(0);
    expectTextAt(ops, 75, 187.5, "one");
    expectTextAt(ops, 75, 237.5, "two");
    EXPECT_EQ(r.pagesPrinted, 1);  // the job's end prints the sheet
}

TEST_F(RenderJob, PiecesOfAnySizeGiveTheSameOperations)
{
    write("G.TXT", "a\001b\tc\n\f\x7f\x80 end\n");
    const std::string bytes = job({"INDEX=FILES.IDX", "COPIES=3", "G.TXT"});
    expectSameInPieces(bytes, {1, 2, 3, 7, 100});
    // the file's sheet and the index's, three times
    EXPECT_EQ(interpret(bytes).pagesPrinted, 2 * 3);
}

TEST_F(RenderJob, AJobCutShortEndsCleanly)
{
    std::string text;
    for (int line = 1; line <= 150; ++line)
        text += tagged("t", line) + "\x01\n";
    write("H.TXT", text);
    const std::string bytes = job({"H.TXT"});
    const int64_t full = interpret(bytes).pagesPrinted;
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        const Recording r = interpret(std::string_view(bytes).substr(0, cut), 13);
        expectWellFormed(r);
        EXPECT_LE(r.pagesPrinted, full);
    }
}

}  // namespace
