// Listing formatter: text-mode reading, numbering, wrapping, tabs, form feeds, code
// values, raw mode, the trailer and its row rule, console and index lines, failures.
#include "listing/formatter.h"
#include "listing/page_layout.h"

#include "pcl_expect.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pcl;

// Runs listFile on files written into a working folder and compares the printed bytes, the console
// and index lines and the page counters with text built by hand. Settings, page state and the
// entry to be listed live in the inherited run object, so what one listing leaves there is what
// the next one starts from. startJob has to come before listFile: list does both for a test with
// one file, while tests that list several files, or plant page values first, call the two
// themselves. Expected text is written with LF and turned into the stream's CR LF by crlf.
class Formatter : public PageFixture {
protected:
    // Binary mode keeps CR, LF and byte 26 as given. A fileName with a folder in it needs that
    // folder to exist, because the stream creates none.
    fs::path write(const std::string& fileName, const std::string& bytes)
    {
        fs::path path = folder / fileName;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller lists it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Starts the job and lists bytes as the file A.TXT.
    int16_t list(const std::string& bytes)
    {
        // The job starts anew on each call, with the settings as they stand, so a test changes
        // them before calling list. Two calls do not give two files of one job.
        startJob(run.page, run.settings, run.nullSink);
        run.entry.hostPath = write("a.txt", bytes);
        return listFile(run, run.entry);
    }
    // The job set-up and the first half of sheet 1, then body as the text stream writes it.
    std::string firstHalfThen(const std::string& body)
    {
        // Only the header and the body pass through crlf; the set-up and the left half are put
        // before it unchanged.
        return jobSetup() + leftHalf("*.TXT", 1, false) + crlf(header(stamp, 1) + body);
    }

    // Declared before folder, whose initializer calls it; members are initialized in the order of
    // declaration.
    testsupport::WorkingFolder work{"formatter_test"};
    const fs::path folder = work.path();
};

struct BodyCase {
    const char* what;
    // A std::string can hold NUL bytes, but a literal with a NUL inside needs its length given, or
    // it would end there.
    std::string content;
    // Applied on top of fresh defaults, so a case names just the settings it changes.
    std::function<void(ListingSettings&)> settings;
    std::string body;  // after the first header line, LF for each line end written
    // Lines are the line ends plus one, so "ab\ncd\n" has 3 and an empty file 1. Characters count
    // a CR LF as one: "ab\r\ncd\ref" has 8.
    long long lines, characters, halves;
};

const auto defaults = [](ListingSettings&) {};

// The digits come already padded: three places for decimal and octal ("  1"), two for hexadecimal
// (" 1"). The cases below show the column moving by 5 and by 4 for them.
std::string code(const std::string& digits) { return "\033&dD" + digits + "\033&d@ "; }

std::string repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

TEST_F(Formatter, ListsEachCaseByThePageRules)
{
    const Stamp s;
    // Wrapped lines go on after the marker " =>  ", which takes no columns of the width. In the
    // deep indentation, at width 80 and tab width 8, ten tabs reach column 80 with 79 blanks, the
    // eleventh writes one more, and the last six follow the wrap as 48 blanks.
    const std::vector<BodyCase> cases = {
        {"empty file", "", defaults, number(1) + trailer(s, 1, 0), 1, 0, 1},
        {"short lines", "ab\ncd\n", defaults,
         number(1) + "ab\n" + number(2) + "cd\n" + number(3) + trailer(s, 3, 6), 3, 6, 1},
        {"CR LF is one LF, a lone CR ends a line", "ab\r\ncd\ref", defaults,
         number(1) + "ab\n" + number(2) + "cd\n" + number(3) + "ef" + trailer(s, 3, 8), 3, 8, 1},
        {"byte 26 ends the file", std::string("ab\032cd\n"), defaults,
         number(1) + "ab" + trailer(s, 1, 2), 1, 2, 1},
        {"exact width, then one more", "abcde\nabcdef", [](ListingSettings& c) { c.lineWidth = 5; },
         number(1) + "abcde\n" + number(2) + "abcde\n =>  f" + trailer(s, 2, 12), 2, 12, 1},
        {"tab stops every 4", "\tx\nab\ty\nabc\tz", [](ListingSettings& c) { c.tabWidth = 4; },
         number(1) + "    x\n" + number(2) + "ab  y\n" + number(3) + "abc z" + trailer(s, 3, 13), 3,
         13, 1},
        {"a tab at the line width writes one space, then the line wraps", "abcdefghi\tx",
         [](ListingSettings& c) {
             // The nine letters leave the column at 10. The next stop, 13, lies beyond the width,
             // but a tab writes at least one blank, so the column becomes 11 and the x wraps.
             c.lineWidth = 10;
             c.tabWidth = 4;
         },
         number(1) + "abcdefghi \n =>  x" + trailer(s, 1, 11), 1, 11, 1},
        {"a tab stops at the line width at the latest", "abcdefgh\tx",
         [](ListingSettings& c) {
             // The eight letters leave the column at 9. The next stop would be 17; the tab halts
             // at 10 instead, after one blank, and the x still fits there.
             c.lineWidth = 10;
             c.tabWidth = 8;
         },
         number(1) + "abcdefgh x" + trailer(s, 1, 10), 1, 10, 1},
        {"tab width 1 fills up to the line width", "\tx",
         [](ListingSettings& c) {
             // From column 1 the tab writes nine blanks, up to column 10, where the x is the last
             // character to fit.
             c.lineWidth = 10;
             c.tabWidth = 1;
         },
         number(1) + "         x" + trailer(s, 1, 2), 1, 2, 1},
        {"tab after backspaces: truncated remainder", "\b\b\b\b\b\tx",
         [](ListingSettings& c) { c.tabWidth = 4; },
         number(1) + "\b\b\b\b\b     x" + trailer(s, 1, 7), 1, 7, 1},
        {"a deep indentation fills the line, wraps and goes on",
         "a\n" + std::string(17, '\t') + "b\n" + std::string(16, 'x'), defaults,
         number(1) + "a\n" + number(2) + std::string(80, ' ') + "\n =>  " + std::string(48, ' ') +
             "b\n" + number(3) + std::string(16, 'x') + trailer(s, 3, 37),
         3, 37, 1},
        {"an indentation of more than 16 tabs",
         "a\n" + std::string(20, '\t') + "b\n" + std::string(16, 'x'),
         [](ListingSettings& c) { c.tabWidth = 2; },
         number(1) + "a\n" + number(2) + std::string(40, ' ') + "b\n" + number(3) +
             std::string(16, 'x') + trailer(s, 3, 40),
         3, 40, 1},
        {"a mask that makes the indentation's tabs backspaces", "b\n\tb\n" + std::string(16, 'x'),
         [](ListingSettings& c) { c.charMask = 0xFE; },
         number(1) + "b\n" + number(2) + "\bb\n" + number(3) + std::string(16, 'x') +
             trailer(s, 3, 21),
         3, 21, 1},
        {"a tab beyond the width wraps first", "abc\tx",
         [](ListingSettings& c) {
             // The column is 4 after "abc", so the line wraps before the tab is worked out. From
             // column 1 the tab then goes to the stop at 3, which is two blanks after the marker.
             c.lineWidth = 3;
             c.tabWidth = 2;
         },
         number(1) + "abc\n =>    x" + trailer(s, 1, 5), 1, 5, 1},
        {"form feed begins a new half", "a\fb", defaults,
         number(1) + "a" + kRightMargins + header(s, 2) + number(2) + "b" + trailer(s, 2, 3), 2, 3,
         2},
        {"form feed last: trailer on row 2 of the new half", "a\f", defaults,
         number(1) + "a" + kRightMargins + header(s, 2) + number(2) + trailer(s, 2, 2), 2, 2, 2},
        {"decimal codes advance 5", "\x01x\xc8", [](ListingSettings& c) { c.lineWidth = 5; },
         number(1) + code("  1") + "\n =>  x" + code("200") + trailer(s, 1, 3), 1, 3, 1},
        {"hexadecimal codes advance 4", "\x01x\xc8",
         [](ListingSettings& c) {
             // The first code takes the column from 1 to 5, so the x still fits and the second
             // code wraps. In decimal the same bytes wrap one character earlier.
             c.lineWidth = 5;
             c.codesMode = 'h';
         },
         number(1) + code(" 1") + "x\n =>  " + code("C8") +
             trailer(s, 1, 3, " (codes values hexadecimal)"),
         1, 3, 1},
        {"octal codes advance 5", "\x01x\xc8",
         [](ListingSettings& c) {
             // A code moves the column to 6, so the x wraps; byte C8 is 310 in octal.
             c.lineWidth = 5;
             c.codesMode = 'o';
         },
         number(1) + code("  1") + "\n =>  x" + code("310") +
             trailer(s, 1, 3, " (codes values octal)"),
         1, 3, 1},
        {"codes ignored", "\x01x\xc8",
         [](ListingSettings& c) {
             // Ignored bytes print nothing and take no column, yet the trailer still counts them:
             // 3 characters for one printed x.
             c.lineWidth = 5;
             c.codesMode = 'n';
         },
         number(1) + "x" + trailer(s, 1, 3, " (codes ignored)"), 1, 3, 1},
        {"NUL beyond the width does not wrap, DEL does", std::string("ab\0\x7f", 4),
         [](ListingSettings& c) { c.lineWidth = 2; },
         number(1) + "ab" + code("  0") + "\n =>  " + code("127") + trailer(s, 1, 4), 1, 4, 1},
        {"a printable extra newline ends the line", "axb",
         [](ListingSettings& c) { c.extraNewline = 'x'; },
         number(1) + "a\n" + number(2) + "b" + trailer(s, 2, 3), 2, 3, 1},
        {"extra newline 9 leaves the tab a tab", "a\tb",
         [](ListingSettings& c) { c.extraNewline = 9; }, number(1) + "a       b" + trailer(s, 1, 3),
         1, 3, 1},
        {"mask 127 makes 138 a line end and 193 an A", "a\x8a\xc1",
         [](ListingSettings& c) { c.charMask = 127; },
         number(1) + "a\n" + number(2) + "A" + trailer(s, 2, 3), 2, 3, 1},
        // column is 16-bit: NULs (exempt from the wrap) advance it by 5 each, so 6553
        // leave it at 32766 and the x wraps; 6554 take it past 32767 to -32765.
        {"6553 NULs: the column stays beyond the width", std::string(6553, '\0') + "x", defaults,
         number(1) + repeat(code("  0"), 6553) + "\n =>  x" + trailer(s, 1, 6554), 1, 6554, 1},
        {"6554 NULs: the column wraps below the width", std::string(6554, '\0') + "x", defaults,
         number(1) + repeat(code("  0"), 6554) + "x" + trailer(s, 1, 6555), 1, 6555, 1},
        // Backspaces take it down to -32768 and then round to 32767.
        {"32769 backspaces: column -32768", std::string(32769, '\b') + "x", defaults,
         number(1) + std::string(32769, '\b') + "x" + trailer(s, 1, 32770), 1, 32770, 1},
        {"32770 backspaces: column 32767 wraps", std::string(32770, '\b') + "x", defaults,
         number(1) + std::string(32770, '\b') + "\n =>  x" + trailer(s, 1, 32771), 1, 32771, 1},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.what);
        printed.clear();
        console.clear();
        // Resetting all settings keeps one case's change out of the next, and it drops the label
        // too, which the expected left half needs. The case's own change comes last, so that
        // nothing overwrites it.
        run.settings = ListingSettings{};
        run.settings.label = "*.TXT";
        testsupport::resetPage(run);
        c.settings(run.settings);
        EXPECT_EQ(list(c.content), 0);
        EXPECT_EQ(output(), firstHalfThen(c.body));
        EXPECT_EQ(consoleText(), consoleLine(s, 1, c.lines, c.halves));
        // The page state keeps the totals after the listing, so they are checked there as well as
        // in the console line.
        EXPECT_EQ(run.page.lineNumber, c.lines);
        EXPECT_EQ(run.page.fileHalves, c.halves);
    }
}

TEST_F(Formatter, ALineEndAcrossTheReadBufferCountsOnce)
{
    // 6553 lines of 9 characters, 5 more, then a line end whose CR is the last byte of
    // the first 64 KiB read and whose second byte is the first of the next read.
    std::string content;
    for (int i = 0; i < 6553; ++i)
        content += "yyyyyyyyy\n";
    content += "yyyyy";
    // Guards the set-up: with any other length the CR would not be the last byte of the first
    // read, and the test could pass without crossing the buffers.
    ASSERT_EQ(content.size(), 65535u);
    struct Case {
        std::string ending;
        long long lines;
    };
    // CR LF is one line end; a lone CR is one line end and the next byte stays text.
    for (const Case& c : {Case{"\r\nz", 6555}, Case{"\rz", 6555}}) {
        // Only the console is cleared, since it is compared whole; of the output just the tail is
        // looked at.
        console.clear();
        testsupport::resetPage(run);
        EXPECT_EQ(list(content + c.ending), 0);
        // 6555 lines fill 95 halves of 69 exactly; the last line is on row 69: no trailer.
        EXPECT_EQ(consoleText(), consoleLine(stamp, 1, c.lines, 95));
        const std::string tail = crlf("\n" + number(6555) + "z");
        EXPECT_EQ(output().substr(output().size() - tail.size()), tail);
    }
}

TEST_F(Formatter, RawModeHasNoNumbersMarkersCodesOrTrailer)
{
    run.settings.rawPrinter = 1;
    run.settings.lineWidth = 3;
    EXPECT_EQ(list("ab\x01\ncdefg"), 0);
    // The code value vanishes, and "cdefg" breaks after three characters without a marker. The
    // console line is still written, and the wrapped part is not counted as a line.
    EXPECT_EQ(output(), "\f" + crlf("ab\ncde\nfg"));
    EXPECT_EQ(consoleText(), consoleLine(stamp, 1, 2, 1));
}

TEST_F(Formatter, TrailerOnlyBelowRow69WhateverTheHeight)
{
    struct Case {
        int pageHeight;
        int lineEnds;
        bool trailer;
    };
    for (Case c :
         {Case{69, 66, true}, Case{69, 67, false}, Case{69, 68, false}, Case{40, 39, true}}) {
        // The search for "EOF:" below goes through all the output, so a trailer of an earlier case
        // must not remain in it.
        printed.clear();
        testsupport::resetPage(run);
        run.settings.pageHeight = static_cast<int16_t>(c.pageHeight);
        EXPECT_EQ(list(std::string(static_cast<size_t>(c.lineEnds), '\n')), 0);
        const std::string& out = output();
        const std::string last = number(c.lineEnds + 1);
        // The file is nothing but line ends, so its character count equals lineEnds and its last
        // line is one higher.
        const std::string tail = crlf(last + trailer(stamp, c.lineEnds + 1, c.lineEnds));
        if (c.trailer)
            EXPECT_EQ(out.substr(out.size() - tail.size()), tail)
                << c.pageHeight << " " << c.lineEnds;
        else
            EXPECT_EQ(out.substr(out.size() - last.size()), last)
                << c.pageHeight << " " << c.lineEnds;
        EXPECT_EQ(out.find("EOF:") != std::string::npos, c.trailer);
    }
}

TEST_F(Formatter, IndexLineGoesToAnOpenIndex)
{
    run.settings.indexOpen = true;
    EXPECT_EQ(list("ab\ncd\n"), 0);
    // The index line ends in CR LF, the console line in a bare LF.
    EXPECT_EQ(indexText(), "       A.TXT    1;     3 (1)\r\n");
    EXPECT_EQ(consoleText(), "       A.TXT p    1;     3 lines (1 page halves) \n");
}

TEST_F(Formatter, EachFileBeginsOnTheNextHalf)
{
    // Started once for all three files, so that each takes up the page state the one before it
    // left.
    startJob(run.page, run.settings, run.nullSink);
    run.entry.hostPath = write("a.txt", "x");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listFile(run, run.entry), 0);
    const std::string file = number(1) + "x" + trailer(stamp, 1, 1);
    EXPECT_EQ(output(), firstHalfThen(file) + kRightMargins + crlf(header(stamp, 1) + file) +
                            leftHalf("*.TXT", 2, true) + crlf(header(stamp, 1) + file));
    EXPECT_EQ(consoleText(), consoleLine(stamp, 1, 1, 1) + consoleLine(stamp, 1, 1, 1) +
                                 consoleLine(stamp, 2, 1, 1));
}

TEST_F(Formatter, OpensTheDosPathIgnoringCaseWithADotForNoExtension)
{
    // Drive X: stands for the working folder. No hostPath is set, so the file has to be found from
    // drive, directory and name.
    testsupport::ScopedVariable driveX("DOS_DRIVE_X", folder.string());
    // Mixed case here and lower case in the file name, against SRC and README in the entry, make
    // the search ignore case. The printed name is the entry's, not the one on disk.
    fs::create_directory(folder / "Src");
    write("Src/readme", "hi");
    Stamp readme;
    readme.name = "README";
    readme.extension = "";
    stampEntry(readme);
    run.entry.drive = "X:";
    run.entry.directory = "SRC/";
    startJob(run.page, run.settings, run.nullSink);
    EXPECT_EQ(listFile(run, run.entry), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + "hi\n EOF:   \033&d3D  README.     " +
                                      "    1 lines, 2 characters\033&d@"));
    EXPECT_EQ(consoleText(), "  README.    p    1;     1 lines (1 page halves) \n");
}

TEST_F(Formatter, AFileThatCannotBeOpenedLeavesEverythingAsItWas)
{
    run.entry.drive = "Q:";
    run.entry.directory = "DIR/";
    run.entry.name = "NOPE";
    run.entry.extension = "C";
    startJob(run.page, run.settings, run.nullSink);
    // Values a fresh file would not have, set after startJob so that it cannot replace them. A
    // reset or a step made before the file is open would show in the checks below.
    run.page.lineNumber = 7;
    run.page.halfLine = 5;
    EXPECT_EQ(listFile(run, run.entry), -1);
    EXPECT_EQ(consoleText(), "\ncannot open file Q:DIR/NOPE.C");
    // No half has been started: the header waits until the file is open.
    EXPECT_EQ(output(), jobSetup());
    EXPECT_EQ(run.page.lineNumber, 7);
    EXPECT_EQ(run.page.halfLine, 5);
    EXPECT_EQ(run.page.jobHalves, 0);
}

TEST_F(Formatter, AFailedReadStopsTheListingWithoutReports)
{
    // Reading a directory fails: that is no end of file.
    startJob(run.page, run.settings, run.nullSink);
    // With the index open, an empty index text shows that the line was held back, not that there
    // was nowhere to write it.
    run.settings.indexOpen = true;
    run.entry.hostPath = folder;
    EXPECT_EQ(listFile(run, run.entry), 32);
    // The directory opens, so the header and the first line number are out before the read fails,
    // and the half is counted. What is missing is the trailer.
    EXPECT_EQ(output(), firstHalfThen(number(1)));
    EXPECT_EQ(consoleText(), "");
    EXPECT_EQ(indexText(), "");
    EXPECT_EQ(run.page.fileHalves, 1);
}

// A listing that runs past sheet 65535 goes on printing, each footer with its true
// sheet number, and the console line names the true first sheet.
TEST_F(Formatter, SheetsPast65535ArePrintedAndNumberedTrue)
{
    // One line to a half: the three line ends make four lines, four halves and two sheets.
    run.settings.pageHeight = 1;
    startJob(run.page, run.settings, run.nullSink);
    // Set after startJob; the first half then begins sheet 65535, and the third begins 65536,
    // which no longer fits in 16 bits.
    run.page.sheetNumber = 65534;
    run.entry.hostPath = write("a.txt", "a\nb\nc\n");
    EXPECT_EQ(listFile(run, run.entry), 0);
    EXPECT_EQ(output(),
              jobSetup() + "\f" + leftHalf("*.TXT", 65535, false) + crlf(header(stamp, 1)) +
                  number(1) + "a" + kRightMargins + crlf(header(stamp, 2)) + number(2) + "b" +
                  leftHalf("*.TXT", 65536, true) + crlf(header(stamp, 3)) + number(3) + "c" +
                  kRightMargins + crlf(header(stamp, 4)) + number(4) + crlf(trailer(stamp, 4, 6)));
    EXPECT_EQ(consoleText(), "       A.TXT p 65535;     4 lines (4 page halves) \n");
}

TEST_F(Formatter, LongNamesAndPathsAreNeverCut)
{
    Stamp longName;
    longName.name = "AVERYLONGNAME";
    longName.extension = "MARKDOWN";
    longName.blanksBeforeFilePage = 2;  // twelve less the name's 5 and the extension's 5 over
    stampEntry(longName);
    // A folder name of 150 characters makes the host path long, while the printed name comes from
    // the entry alone.
    const std::string deep = std::string(150, 'd');
    fs::create_directories(folder / deep);
    run.entry.hostPath = write(deep + "/averylongname.markdown", "z");
    startJob(run.page, run.settings, run.nullSink);
    EXPECT_EQ(listFile(run, run.entry), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + "z\n EOF:   \033&d3DAVERYLONGNAME.MARKDOWN  " +
                                      "    1 lines, 1 characters\033&d@"));
    EXPECT_EQ(consoleText(), "AVERYLONGNAME.MARKDOWN p    1;     1 lines (1 page halves) \n");
}

}  // namespace
