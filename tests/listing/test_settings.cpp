// Command line of tarnel: option matching, acceptance tests, echoes, INDEX= and OUTPUT=,
// PRINTER= with its escapes, the usage text.
#include "listing/settings.h"

#include "tests/support/memory_run.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A run whose console is a string, working in a fresh temporary folder.
class CommandLine : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so run and both strings start out in
    // their initial state here and no setting carries over from one test to the next.
    void SetUp() override
    {
        testsupport::startMemoryRun(run, {.printed = &printed, .console = &console});
    }
    // Closes the streams that INDEX= and OUTPUT= may have opened during a test. It runs before the
    // fixture's members are destroyed, so the working folder is still there.
    // OutputRetargetsThePrinterStream has closed its printer stream by this point, so streamClose
    // must accept a stream that was closed earlier.
    void TearDown() override
    {
        streamClose(run.index);
        streamClose(run.printer.stream);
    }
    // Runs the parser on a private copy of the arguments, so the caller never sees what the parser
    // does to them. The text gathers in console over several calls; a test that parses twice
    // clears it in between.
    int parse(std::vector<std::string> arguments)
    {
        // Element 0 is the program name, as in argv, and the arguments proper start at index 1.
        arguments.insert(arguments.begin(), "tarnel");
        int status = parseCommandLine(run, arguments);
        // Without the flush, text still held in the stream's buffer could be missing from console
        // when a test compares it.
        streamFlush(run.console);
        return status;
    }

    // Declared first, hence destroyed last. The tests use bare relative names such as "sub" and
    // "out.pcl", which count on this folder being the current directory.
    testsupport::WorkingFolder work{"settings_test"};
    ListingRun run;
    std::string console, printed;
};

using Check = std::function<void(const ListingRun&)>;

// One row of the option table. The order of arguments matters, because several options are judged
// against the settings as the earlier ones left them. An empty echo states that nothing at all may
// be printed, which is how the table tells a refused value from an accepted one.
struct OptionCase {
    std::vector<std::string> arguments;
    std::string echo;  // console text, byte for byte
    Check check;
};

const ListingSettings kDefaults;

// Checks the joined mask text, in which several masks are separated by single blanks. A failure is
// reported at these lines, so the caller's SCOPED_TRACE is what identifies the row.
void expectMask(const ListingRun& run, const std::string& mask)
{
    EXPECT_TRUE(run.settings.maskGiven);
    EXPECT_EQ(run.settings.fileMask, mask);
}

// A refused value leaves the default standing, and parsing still returns 0. Worked rows:
// HEIGHT=65541 is cut to 65541 - 65536 = 5 and accepted. With WIDTH=10 the half is 5, so TABS=4
// passes and TABS=5 does not. MASK=0x10000 has low 16 bits of 0, which is refused just like
// MASK=0, so 255 stays. MASK=-2147483649 is held at -2147483647, or 0x80000001, whose low 16 bits
// are 1. A mask of 0xFFFF is echoed as the signed value -1.
TEST_F(CommandLine, OptionsPassTheirTestsAndEchoByteForByte)
{
    using S = const ListingRun&;
    // clang-format off
    const std::vector<OptionCase> cases = {
        // HEIGHT: 1 to 69, the 16-bit cut, loose names
        {{"HEIGHT=60"}, "\npage length set to 60 lines", [](S r) { EXPECT_EQ(r.settings.pageHeight, 60); }},
        {{"h=60"}, "\npage length set to 60 lines", [](S r) { EXPECT_EQ(r.settings.pageHeight, 60); }},
        {{"HEIGHT=70"}, "", [](S r) { EXPECT_EQ(r.settings.pageHeight, 69); }},
        {{"HEIGHT=0"}, "", [](S r) { EXPECT_EQ(r.settings.pageHeight, 69); }},
        {{"HEIGHT=abc"}, "", [](S r) { EXPECT_EQ(r.settings.pageHeight, 69); }},
        {{"HEIGHT="}, "", [](S r) { EXPECT_EQ(r.settings.pageHeight, 69); }},
        {{"HEIGHT=65541"}, "\npage length set to 5 lines", [](S r) { EXPECT_EQ(r.settings.pageHeight, 5); }},
        {{"HEI= \t+12x"}, "\npage length set to 12 lines", [](S r) { EXPECT_EQ(r.settings.pageHeight, 12); }},
        // WIDTH: 1 to 80; TABS below half the width as it stands
        {{"WIDTH=80"}, "\nline length set to 80 chars", [](S r) { EXPECT_EQ(r.settings.lineWidth, 80); }},
        {{"W=81"}, "", [](S r) { EXPECT_EQ(r.settings.lineWidth, 80); }},
        {{"TABS=39"}, "\ntabs set to 39 spaces", [](S r) { EXPECT_EQ(r.settings.tabWidth, 39); }},
        {{"TABS=40"}, "", [](S r) { EXPECT_EQ(r.settings.tabWidth, 8); }},
        {{"TABS=0"}, "", [](S r) { EXPECT_EQ(r.settings.tabWidth, 8); }},
        {{"WIDTH=10", "TABS=4"}, "\nline length set to 10 chars\ntabs set to 4 spaces",
         [](S r) { EXPECT_EQ(r.settings.tabWidth, 4); }},
        {{"WIDTH=10", "TABS=5"}, "\nline length set to 10 chars", [](S r) { EXPECT_EQ(r.settings.tabWidth, 8); }},
        // CODES, PAGES, FEED, QUERY: first character, capitals
        {{"CODES=hex"}, "\nnon printing codes printed as hex values", [](S r) { EXPECT_EQ(r.settings.codesMode, 'h'); }},
        {{"CODES=hex", "CODES=Decimal"}, "\nnon printing codes printed as hex values",
         [](S r) { EXPECT_EQ(r.settings.codesMode, 'h'); }},
        {{"c=o"}, "\nnon printing codes printed as octal values", [](S r) { EXPECT_EQ(r.settings.codesMode, 'o'); }},
        {{"C=None"}, "\nnon printing codes being ignored", [](S r) { EXPECT_EQ(r.settings.codesMode, 'n'); }},
        {{"CODES="}, "", [](S r) { EXPECT_EQ(r.settings.codesMode, 'd'); }},
        {{"PAGES=odd"}, "\nprint odd pages only", [](S r) { EXPECT_EQ(r.settings.pagesMode, 'o'); }},
        {{"P=Even"}, "\nprint even pages only", [](S r) { EXPECT_EQ(r.settings.pagesMode, 'e'); }},
        {{"PAGES=All"}, "", [](S r) { EXPECT_EQ(r.settings.pagesMode, 'a'); }},
        {{"FEED=manual"}, "\nmanual feed specified", [](S r) { EXPECT_EQ(r.settings.feedMode, 'm'); }},
        {{"FEED=auto"}, "", [](S r) { EXPECT_EQ(r.settings.feedMode, 'n'); }},
        {{"QUERY=yes"}, "", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"Q=no"}, "", [](S r) { EXPECT_EQ(r.settings.query, 0); }},
        {{"S=2", "QUERY=no"}, "\n unknown option: S = 2", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        // START against STOP as it stands; STOP alone
        {{"ST=2"}, "\nstart print at page 2", [](S r) { EXPECT_EQ(r.settings.startPage, 2); }},
        {{"STOP=3", "START=5"}, "\nstop print at page 3",
         [](S r) { EXPECT_EQ(r.settings.startPage, 1); EXPECT_EQ(r.settings.stopPage, 3); }},
        {{"START=5", "STOP=3"}, "\nstart print at page 5\nstop print at page 3",
         [](S r) { EXPECT_EQ(r.settings.startPage, 5); EXPECT_EQ(r.settings.stopPage, 3); }},
        {{"START=65535"}, "", [](S r) { EXPECT_EQ(r.settings.startPage, 1); }},
        {{"START=0"}, "", [](S r) { EXPECT_EQ(r.settings.startPage, 1); }},
        {{"STOP=40000"}, "", [](S r) { EXPECT_EQ(r.settings.stopPage, 65535); }},
        {{"STO=32767"}, "\nstop print at page 32767", [](S r) { EXPECT_EQ(r.settings.stopPage, 32767); }},
        // COPIES 2 to 254
        {{"COPIES=1"}, "", [](S r) { EXPECT_EQ(r.settings.copies, 1); }},
        {{"COP=2"}, "\n2 copies specified", [](S r) { EXPECT_EQ(r.settings.copies, 2); }},
        {{"COPIES=254"}, "\n254 copies specified", [](S r) { EXPECT_EQ(r.settings.copies, 254); }},
        {{"COPIES=255"}, "", [](S r) { EXPECT_EQ(r.settings.copies, 1); }},
        // NEWLINE 0 to 255, TMARGIN 0 to 7
        {{"NEWLINE=0"}, "\nadditional newline char is 0", [](S r) { EXPECT_EQ(r.settings.extraNewline, 0); }},
        {{"NE=255"}, "\nadditional newline char is 255", [](S r) { EXPECT_EQ(r.settings.extraNewline, 255); }},
        {{"NEWLINE=256"}, "", [](S r) { EXPECT_EQ(r.settings.extraNewline, 257); }},
        {{"NEWLINE=-1"}, "", [](S r) { EXPECT_EQ(r.settings.extraNewline, 257); }},
        {{"TMARGIN=0"}, "\n topmargin set to 0 lines", [](S r) { EXPECT_EQ(r.settings.topMargin, 0); }},
        {{"TM=7"}, "\n topmargin set to 7 lines", [](S r) { EXPECT_EQ(r.settings.topMargin, 7); }},
        {{"TMARGIN=8"}, "", [](S r) { EXPECT_EQ(r.settings.topMargin, 3); }},
        // MASK in any base, low 16 bits
        {{"MASK=0x7F"}, "\ncharacter AND mask set to 127", [](S r) { EXPECT_EQ(r.settings.charMask, 127); }},
        {{"MASK=127"}, "\ncharacter AND mask set to 127", [](S r) { EXPECT_EQ(r.settings.charMask, 127); }},
        {{"M=0177"}, "\ncharacter AND mask set to 127", [](S r) { EXPECT_EQ(r.settings.charMask, 127); }},
        {{"MASK=09"}, "\ncharacter AND mask set to 9", [](S r) { EXPECT_EQ(r.settings.charMask, 9); }},
        {{"MASK=0"}, "", [](S r) { EXPECT_EQ(r.settings.charMask, 255); }},
        {{"MASK=0x10000"}, "", [](S r) { EXPECT_EQ(r.settings.charMask, 255); }},
        {{"MASK=zz"}, "", [](S r) { EXPECT_EQ(r.settings.charMask, 255); }},
        {{"MASK=-1"}, "\ncharacter AND mask set to -1", [](S r) { EXPECT_EQ(r.settings.charMask, 0xFFFF); }},
        {{"MASK=99999999999"}, "\ncharacter AND mask set to -1",  // held at 2147483647
         [](S r) { EXPECT_EQ(r.settings.charMask, 0xFFFF); }},
        {{"MASK=-2147483648"}, "", [](S r) { EXPECT_EQ(r.settings.charMask, 255); }},  // in range: low bits 0
        {{"MASK=-2147483649"}, "\ncharacter AND mask set to 1",  // held at -2147483647
         [](S r) { EXPECT_EQ(r.settings.charMask, 1); }},
        // LABEL and FILES
        {{"LABEL=My sources"}, "\nleft footer set to My sources",
         [](S r) { EXPECT_TRUE(r.settings.labelSet); EXPECT_EQ(r.settings.label, "My sources"); }},
        {{"L="}, "\nleft footer set to ", [](S r) { EXPECT_TRUE(r.settings.labelSet); EXPECT_EQ(r.settings.label, ""); }},
        {{"LABEL=a=b"}, "\nleft footer set to a=b", [](S r) { EXPECT_EQ(r.settings.label, "a=b"); }},
        {{"FILES=src\\*.c"}, "", [](S r) { expectMask(r, "src/*.c"); }},
        {{"fi=*.h"}, "", [](S r) { expectMask(r, "*.h"); }},
        // Names inside an entry but not at its start: unknown options, query on
        {{"S=2"}, "\n unknown option: S = 2", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"ndex=x"}, "\n unknown option: NDEX = x", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"O=1"}, "\n unknown option: O = 1", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"N=1"}, "\n unknown option: N = 1", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"E=1"}, "\n unknown option: E = 1", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"A=1"}, "\n unknown option: A = 1", [](S r) { EXPECT_EQ(r.settings.query, 1); }},
        {{"#COPIES=3"}, "\n unknown option: #COPIES = 3",
         [](S r) { EXPECT_EQ(r.settings.query, 1); EXPECT_EQ(r.settings.copies, 1); }},
        {{"ABS=3"}, "\n unknown option: ABS = 3", [](S r) { EXPECT_EQ(r.settings.tabWidth, 8); }},
        // Names found nowhere, and arguments without '=', are the file mask
        {{"J=1"}, "", [](S r) { expectMask(r, "J"); EXPECT_EQ(r.settings.query, 0); }},
        {{"v=1"}, "", [](S r) { expectMask(r, "V"); }},
        {{"Z=1"}, "", [](S r) { expectMask(r, "Z"); }},
        {{"HEIGHTS=5"}, "", [](S r) { expectMask(r, "HEIGHTS"); EXPECT_EQ(r.settings.pageHeight, 69); }},
        {{"xyz=3"}, "", [](S r) { expectMask(r, "XYZ"); }},
        {{"=3"}, "", [](S r) { expectMask(r, ""); }},
        {{"HEIGHT"}, "", [](S r) { expectMask(r, "HEIGHT"); }},
        {{"c:\\src\\*.c"}, "", [](S r) { expectMask(r, "c:/src/*.c"); }},
        // every mask is kept, in order; the texts that name the mask join them
        {{"A.C", "FILES=src\\B.C", "xyz=1"}, "", [](S r) {
             // Three ways to a mask: A.C has no '=' and stays as typed, FILES= has its backslash
             // turned into a slash, and xyz=1 matches no option, so its upper-cased name becomes
             // the mask and the value 1 is dropped.
             expectMask(r, "A.C src/B.C XYZ");
             // The list keeps the masks apart; the joined text alone could not tell two masks from
             // one that contains a blank.
             EXPECT_EQ(r.settings.fileMasks, (std::vector<std::string>{"A.C", "src/B.C", "XYZ"}));
         }},
        // PRINTER sets raw mode, width 78 and height 62 whatever its value
        {{"WIDTH=60", "PRINTER=x"}, "\nline length set to 60 chars\nNo printer control codes (+60 lines x 78 char)",
         [](S r) {
             // PRINTER= comes after WIDTH=60 here and overwrites it with 78. The next row turns
             // the order round and ends with 60: whichever option is read last decides the width.
             EXPECT_EQ(r.settings.rawPrinter, 1);
             EXPECT_EQ(r.settings.lineWidth, 78);
             // The stored height is 62, although the echo speaks of 60 lines.
             EXPECT_EQ(r.settings.pageHeight, 62);
             EXPECT_STREQ(r.settings.printerInit, "x");
         }},
        {{"PRINTER=x", "WIDTH=60"}, "\nNo printer control codes (+60 lines x 78 char)\nline length set to 60 chars",
         [](S r) { EXPECT_EQ(r.settings.lineWidth, 60); }},
        {{"PR="}, "\nNo printer control codes (+60 lines x 78 char)",
         [](S r) { EXPECT_EQ(r.settings.rawPrinter, 1); EXPECT_STREQ(r.settings.printerInit, ""); }},
        {{"PRINTER=" + std::string(23, 'a')}, "\nNo printer control codes (+60 lines x 78 char)",
         [](S r) { EXPECT_EQ(std::string(r.settings.printerInit), std::string(23, 'a')); }},
        {{"PRINTER=" + std::string(24, 'a')}, "\nInvalid printer init string. Formeed used instead",
         [](S r) {
             // 23 characters are accepted in the row above and 24 are refused here, yet raw mode,
             // width and height are set in both cases. Only the init string depends on the length.
             EXPECT_EQ(r.settings.rawPrinter, 1);
             EXPECT_EQ(r.settings.lineWidth, 78);
             EXPECT_EQ(r.settings.pageHeight, 62);
             // The form feed stands in when no earlier string was accepted. In the row below, "ab"
             // was stored first and survives the refused 30 characters, although the echo is the
             // same.
             EXPECT_STREQ(r.settings.printerInit, "\f");
         }},
        {{"PRINTER=ab", "PRINTER=" + std::string(30, 'z')},
         "\nNo printer control codes (+60 lines x 78 char)\nInvalid printer init string. Formeed used instead",
         [](S r) { EXPECT_STREQ(r.settings.printerInit, "ab"); }},
    };
    // clang-format on
    for (const OptionCase& c : cases) {
        // The joined arguments become the trace text, so a failure inside the loop or in a row's
        // check names its row.
        std::string joined;
        for (const std::string& a : c.arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        // Each row needs its own run. With the fixture's run, a height or mask set by one row
        // would still be there for the next, and the rows that expect defaults would fail.
        ListingRun fresh;
        testsupport::startMemoryRun(fresh, {.console = &console});
        // All rows share the fixture's console string, so the previous row's echo has to go before
        // this one is parsed.
        console.clear();
        // The table is const and the parser changes the arguments it is given, so it works on a
        // copy.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "tarnel");
        EXPECT_EQ(parseCommandLine(fresh, arguments), 0);
        streamFlush(fresh.console);
        EXPECT_EQ(console, c.echo);
        c.check(fresh);
    }
}

TEST_F(CommandLine, NameIsUpperCasedInPlaceAndTheValueKeptAsTyped)
{
    // Calls parseCommandLine directly because parse() hands over a copy, which would hide the
    // change to the vector that this test looks at.
    std::vector<std::string> arguments = {"tarnel", "label=Mixed=Case", "mask.c"};
    EXPECT_EQ(parseCommandLine(run, arguments), 0);
    // The argument is cut at its first '=', leaving only the upper-cased name in the vector.
    EXPECT_EQ(arguments[1], "LABEL");
    // Only the first '=' separates name from value; the second one belongs to the label.
    EXPECT_EQ(run.settings.label, "Mixed=Case");
    // Without an '=' there is no option name to upper-case, so the mask keeps its small letters.
    EXPECT_EQ(run.settings.fileMask, "mask.c");
}

// Sends 10000 characters through each kind of handling: number, text value, printer string,
// unknown name, file name and bare mask. None may end the reading, so the status stays 0.
TEST_F(CommandLine, LongArgumentsAreHandledLikeShortOnes)
{
    const std::string digits(10000, '9');
    const std::string letters(10000, 'q');
    EXPECT_EQ(parse({"HEIGHT=" + digits, "MASK=" + digits, "TABS=" + letters, "PRINTER=" + letters,
                     "LABEL=" + letters, letters + "=" + digits, "INDEX=" + letters, digits}),
              0);
    EXPECT_EQ(run.settings.label, letters);
    // The unknown name is upper-cased to Q's and loses its value, while the bare digits are a mask
    // as they stand. Both arrive at full length.
    EXPECT_EQ(run.settings.fileMasks, (std::vector<std::string>{std::string(10000, 'Q'), digits}));
    // The number is held at 2147483647, or 0x7FFFFFFF, whose low 16 bits are 0xFFFF.
    EXPECT_EQ(run.settings.charMask, 0xFFFF);
    // A file name of 10000 characters is beyond what Linux file systems accept, so opening fails.
    // The test searches for the message because other options echo to the same console.
    EXPECT_NE(console.find("\ncannot open index file " + letters), std::string::npos);
}

// The index file is written beside its name: the old file stays as it was, and a new
// name is not there, until the driver closes the index.
TEST_F(CommandLine, IndexIsCreatedEchoedAndReplaced)
{
    fs::create_directory("sub");
    std::ofstream("sub/old.idx") << "old contents";
    // The folder is "sub" but the argument says SUB with a backslash: the file is found regardless
    // of case and separator, while the echo and indexName keep the spelling typed.
    EXPECT_EQ(parse({"INDEX=SUB\\old.idx"}), 0);
    EXPECT_EQ(console, "\nindex file SUB\\old.idx ready");
    EXPECT_TRUE(run.settings.indexOpen);
    EXPECT_EQ(run.settings.indexName, "SUB\\old.idx");
    EXPECT_EQ(testsupport::readBytes("sub/old.idx"), "old contents");

    console.clear();
    // A second INDEX= on the same run takes the place of the first, which is still open at this
    // point.
    EXPECT_EQ(parse({"I=second.idx"}), 0);
    EXPECT_EQ(console, "\nindex file second.idx ready");
    EXPECT_EQ(run.settings.indexName, "second.idx");
    EXPECT_FALSE(fs::exists("second.idx"));
    EXPECT_EQ(testsupport::readBytes("sub/old.idx"), "old contents");  // given up, as it was

    console.clear();
    // The folder does not exist, so the open fails. That costs the run its index but does not stop
    // the parsing, unlike a failed OUTPUT=.
    EXPECT_EQ(parse({"INDEX=missing/x.idx"}), 0);
    EXPECT_EQ(console, "\ncannot open index file missing/x.idx");
    EXPECT_FALSE(run.settings.indexOpen);  // a failed INDEX= after a good one: no index

    console.clear();
    // An empty name takes the same path as one that cannot be opened, and the echo simply ends
    // after the blank.
    EXPECT_EQ(parse({"INDEX="}), 0);
    EXPECT_EQ(console, "\ncannot open index file ");
    EXPECT_FALSE(run.settings.indexOpen);
}

TEST_F(CommandLine, OutputRetargetsThePrinterStream)
{
    EXPECT_EQ(parse({"OUTPUT=out.pcl"}), 0);
    EXPECT_EQ(console, "\noutput file out.pcl");
    EXPECT_EQ(run.printer.destination, PrinterDestination::File);
    streamWrite(run.printer.stream, "a\nb");
    // The stream is closed before the commit, so that all its bytes are written out by the time
    // the file is put in place.
    streamClose(run.printer.stream);
    EXPECT_FALSE(fs::exists("out.pcl"));  // in place only once the run has ended its job
    std::string error;
    // The commit gives the file its final name. On failure the text in error is added to the
    // test's message.
    EXPECT_TRUE(commitPrinterOutput(run.printer, PrinterOutcome{}, error)) << error;
    EXPECT_EQ(testsupport::readBytes("out.pcl"), "a\r\nb");  // a DOS text stream
}

TEST_F(CommandLine, OutputThatCannotBeOpenedEndsTheReadingWith255)
{
    // OU is enough to select OUTPUT. The failing option comes first, so the two arguments after it
    // show whether reading went on: HEIGHT=5 would change the height and x.c would set a mask.
    EXPECT_EQ(parse({"OU=missing/out.pcl", "HEIGHT=5", "x.c"}), 255);
    EXPECT_EQ(console, "\ncannot open output file missing/out.pcl");
    EXPECT_EQ(run.settings.pageHeight, 69);  // the remaining arguments are not read
    EXPECT_FALSE(run.settings.maskGiven);
}

// Arguments in the Linux manner, before any option is read: one that begins with '-'
// (not "-" alone) ends the reading with its message and 255, whatever came before it;
// the first "--" is dropped, and what follows it is read as the options and masks that
// it is, "--" and "-x" included.
TEST_F(CommandLine, ADashArgumentEndsTheRunBeforeAnyOptionIsRead)
{
    // named is the offending argument as the message prints it, which differs from the argument
    // itself when that holds control characters.
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // The first dash argument is the one named, so "-2" wins over "--line-numbers" in one row and
    // loses in the next. "---" is not "--" and is refused. In the last row ESC and DEL each become
    // a '?', while the printable "[2J" between them stays.
    const Case cases[] = {
        {{"-o", "x.ps", "main.c"}, "-o"},
        {{"OUTPUT=w.pcl", "INDEX=i.idx", "-2", "--line-numbers", "main.c"}, "-2"},
        {{"main.c", "--line-numbers", "-2"}, "--line-numbers"},
        {{"-h"}, "-h"},
        {{"HEIGHT=5", "--HELP"}, "--HELP"},
        {{"-=x", "--"}, "-=x"},
        {{"-x", "--", "-y"}, "-x"},
        {{"a.c", "---", "--", "--"}, "---"},
        {{"-\033[2J\x7f"}, "-?[2J?"},  // a name the shell expanded must not steer the terminal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ListingRun fresh;
        std::string errors;
        testsupport::startMemoryRun(fresh, {.console = &errors});
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "tarnel");
        EXPECT_EQ(parseCommandLine(fresh, arguments), 255);
        streamFlush(fresh.console);
        // Unlike the option echoes, which only begin with a line break, this message also ends
        // with one.
        EXPECT_EQ(errors, "\nunknown option " + c.named +
                              ": tarnel takes NAME=value options (see tarnel --help)\n");
        EXPECT_FALSE(fresh.settings.maskGiven);
        EXPECT_FALSE(fresh.settings.indexOpen);
        // One row has HEIGHT=5 ahead of its dash argument; the default of 69 shows that the dash
        // check looks at all arguments before an option is applied.
        EXPECT_EQ(fresh.settings.pageHeight, 69);
    }
    // The row with OUTPUT=w.pcl and INDEX=i.idx would leave files in this folder if either option
    // had been acted on before the refusal.
    EXPECT_TRUE(fs::is_empty(work.path()));  // no OUTPUT= or INDEX= file was made
}

// The lone "-" is a mask and HEIGHT=5 an option before the separator. The first "--" vanishes;
// after it "-notes.txt", the second "--" and "--help" are masks, and TABS=4 still works as an
// option. "-x=1" is split at '=' and matches no option, so it ends as the mask "-X".
TEST_F(CommandLine, TheFirstDoubleDashMakesTheRestOrdinaryArguments)
{
    EXPECT_EQ(parse({"-", "HEIGHT=5", "--", "-notes.txt", "--", "TABS=4", "--help", "-x=1"}), 0);
    EXPECT_EQ(console, "\npage length set to 5 lines\ntabs set to 4 spaces");
    EXPECT_EQ(run.settings.fileMasks,
              (std::vector<std::string>{"-", "-notes.txt", "--", "--help", "-X"}));
    EXPECT_EQ(run.settings.fileMask, "- -notes.txt -- --help -X");
}

// source is the text as the user types it, with real backslashes, hence the doubled ones in the
// table.
struct EscapeCase {
    const char* source;
    std::string bytes;  // up to the first NUL
};

// Numbers follow the C prefixes: \033 is octal and \27 decimal, both giving 27, and 0x starts a
// hexadecimal number. Digits are taken as far as they go, so in \0x1bE the E joins the number,
// while in \27E it is left as a letter. Only the low 8 bits are kept: \-1 gives 255 and \256 gives
// 0. An unknown escape, or a backslash at the end, is copied unchanged.
TEST(DecodeEscapes, DecodesNumbersAndNamedEscapes)
{
    // clang-format off
    const EscapeCase cases[] = {
        {"\\033E", "\033E"},
        {"\\27E", "\033E"},
        {"\\0x1b", "\033"},
        {"\\0x1bE", "\xbe"},  // 0x1BE is 446, low 8 bits 190
        {"\\f", "\f"},
        {"\\e", "\\e"},
        {"\\x1b", "\\x1b"},
        {"\\a\\b\\n\\r\\t\\v", "\a\b\n\r\t\v"},
        {"a\\0b", "a"},        // NUL ends the text
        {"\\256", ""},         // low 8 bits of 256
        {"\\-1", "\xff"},
        {"\\ 65B", "AB"},      // blanks before the number are skipped
        {"\\09", "\t"},        // 0 then 9: decimal
        {"\\0x", ""},          // 0, then the x copied after the NUL
        {"\\q", "\\q"},
        {"end\\", "end\\"},
        {"plain", "plain"},
    };
    // clang-format on
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.source);
        char destination[24];
        // Filling the buffer with a visible letter keeps a missing terminator from passing
        // unnoticed: the Z's behind the text would then show up in the comparison.
        std::memset(destination, 'Z', sizeof destination);
        decodeEscapes(destination, c.source);
        // This constructor stops at the first NUL, so bytes decoded after a zero escape are not
        // seen here; the next test covers them.
        EXPECT_EQ(std::string(destination), c.bytes);
    }
}

// Decoding goes on after a zero byte, so the result can be longer than a C string shows. The
// comparisons give explicit lengths for that reason: "a\0b" is 3 bytes, and \0x yields a NUL
// followed by the x.
TEST(DecodeEscapes, KeepsWhatFollowsAZeroEscape)
{
    char destination[24];
    decodeEscapes(destination, "a\\0b");
    EXPECT_EQ(std::string(destination, 3), std::string("a\0b", 3));
    decodeEscapes(destination, "\\0x");
    EXPECT_EQ(std::string(destination, 2), std::string("\0x", 2));
}

TEST_F(CommandLine, UsageTextNamesTheProgram)
{
    // The program name goes into the usage line exactly as passed, path and extension included.
    showUsage(run, "C:\\BIN\\TARNEL.EXE");
    streamFlush(run.console);
    // The whole text is pinned byte for byte, tabs and trailing blank lines included, so any
    // change of wording in the usage has to be made here too.
    const std::string expected =
        "\nusage: C:\\BIN\\TARNEL.EXE options filemask"
        "\nvalid options are:"
        "\n\tIndex=index file"
        "\n\tHeight=height of page (1 to 69 lines)"
        "\n\tTabs=tab stop (1 to half line length)"
        "\n\tWidth=width of line (1 to 80 characters)"
        "\n\tCodes=None, Decimal, Octal, or Hex"
        "\n\tLabel=label"
        "\n\tPages=Odd, Even or All pages printed"
        "\n\tSTArt=first page to print"
        "\n\tSTOp=last page to print"
        "\n\tCOPies=number of copies"
        "\n\tOUtput=output file name override"
        "\n\tFeed=Manual feed"
        "\n\tQuery=Yes, query for ok"
        "\n\tFIles=file mask"
        "\n\tNEwline=decimal ASCII code also counted as newline (0 - 255)"
        "\n\tPRINTER=init_string, no printer control except init string"
        "\n\tMask=numvalue, character AND mask value"
        "\n\tTMargin=lines for top margin (0 to 8, defaults to 3)"
        "\nunknown options or any argument without an = is considered a file mask."
        "\nOnly enough option name to uniquely identify it is required (in caps above)."
        "\n\ntarnel version C\n\n";
    EXPECT_EQ(console, expected);
}

// tarnel --help: the usage text, then a part of its own: each variable it reads, the PDF
// and standard output, and examples, in lines that fit a terminal of 80 columns.
TEST_F(CommandLine, HelpAddsTheEnvironmentOutputsAndExamplesToTheUsage)
{
    const std::string help = helpText("tarnel");
    showUsage(run, "tarnel");
    streamFlush(run.console);
    // Must be an ASSERT: if the help were shorter than the usage text, the substr call below would
    // throw instead of reporting a plain failure.
    ASSERT_EQ(help.substr(0, console.size()), console);
    // From here on console holds only the part that follows the usage text, so a name that occurs
    // in the usage alone cannot satisfy the searches below.
    console = help.substr(console.size());
    for (const char* named :
         {"LPDEST", "PRINTER", "TARNEL_FORMAT", "TARNEL_CHARSET", "utf-8, latin1, cp1252",
          "TARNEL_HIGHLIGHT", "auto", "list", "PAPERSIZE", "SOURCE_DATE_EPOCH", "DOS_DRIVE_X",
          "OUTPUT=name.pdf", "OUTPUT=-", "tarnel -- -notes.txt", "A lone - lists standard input",
          "TMPDIR", "request id", "Examples:", "| lp"})
        EXPECT_NE(console.find(named), std::string::npos) << named;
    // The loop below measures a line only when it finds its line break, so a last line without one
    // would escape the check.
    EXPECT_EQ(console.back(), '\n');
    size_t start = 0;
    // end - start is the length without the line break, so the longest line allowed has 79
    // characters.
    for (size_t end = console.find('\n'); end != std::string::npos;
         start = end + 1, end = console.find('\n', start))
        EXPECT_LT(end - start, 80u) << console.substr(start, end - start);
    // A tab counts as one character in the lengths above but can fill several columns on a
    // terminal, which would make the width check meaningless.
    EXPECT_EQ(console.find('\t'), std::string::npos);
}

}  // namespace
