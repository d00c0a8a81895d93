// Run driver of tarnel: whole runs in a temporary folder (console messages in order,
// the index file, the printer bytes), the confirmation, the no-files run, failures,
// splitMask, bitField and listIndex.
#include "listing/driver.h"
#include "listing/page_layout.h"
#include "listing/path_prefix.h"

#include "pcl_expect.h"
#include "tests/support/listing_stand_ins.h"
#include "tests/support/memory_run.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pcl;

// The console's line after the count line when a file listed byte by byte was UTF-8 text.
const std::string kUtf8Hint =
    "UTF-8 text was listed byte by byte: TARNEL_CHARSET=utf-8 lists its characters\n";

// SOURCE_DATE_EPOCH=1000000000 in UTC.
const std::string kTime = "Sun Sep 09 01:46:40 2001\n";
const std::string kIndexHead =
    "\nlisting printed: " + kTime + "\n" + "\n  file      on page lines (pages) listed\n";

using testsupport::readBytes;
using testsupport::ScopedVariable;
using testsupport::utcSeconds;

// The listed body of a text: line 1's number, then every LF followed by the next number.
std::string numbered(const std::string& text, long long& lines)
{
    lines = 1;
    std::string out = number(1);
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += number(++lines);
    }
    return out;
}

// A run in a fresh folder (drive C's current directory, its root the host's /) with a
// fixed clock in UTC; printer, console and standard output are strings.
class Driver : public ::testing::Test {
protected:
    void SetUp() override { freshRun(); }
    // A run record as a new process has it, its streams' strings emptied; the host's
    // services but the answer to the question, which is the end of input.
    void freshRun()
    {
        printed.clear();
        console.clear();
        standardOutput.clear();
        testsupport::startMemoryRun(
            run, {.printed = &printed, .console = &console, .standardOutput = &standardOutput});
        standIns = testsupport::ListingStandIns{};
        run.host = standIns.table();
    }
    void file(const fs::path& relative, const std::string& bytes,
              const char* modified = "1990-07-04 14:25")
    {
        fs::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << bytes;
        const int64_t when = utcSeconds(modified);
        struct timeval times[2] = {{when, 0}, {when, 0}};
        ::utimes((folder / relative).c_str(), times);
    }
    int runWith(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "tarnel");
        int status = runListing(run, arguments);
        streamFlush(run.console);
        streamFlush(run.standardOutput);
        streamFlush(run.printer.stream);
        return status;
    }
    // Runs the program itself; its standard error and output land in strings. Standard
    // output is the file stdout.txt of the folder while it runs, so that a run can name it.
    int runBinary(const std::vector<std::string>& arguments, std::string& errors,
                  std::string& output)
    {
        std::vector<std::string> all = {TARNEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        testsupport::ProgramStreams streams;
        streams.standardOutputPath = (folder / "stdout.txt").string();
        const testsupport::ProgramResult result = testsupport::runProgram(all, streams);
        errors = result.errors;
        output = readBytes(folder / "stdout.txt");
        fs::remove(folder / "stdout.txt");
        return result.status;
    }

    // A setting read before the options refused the run: its refusal alone on the console,
    // no echo, no index or output file opened, nothing printed; the argument rules come
    // before it, and the program itself says the same. The console is emptied after.
    void expectRefusedBeforeAnyOption(const std::string& refusal, const std::string& mask)
    {
        EXPECT_EQ(runWith({"INDEX=I.LST", "TABS=4", "OUTPUT=o.pcl", mask}), 255);
        EXPECT_EQ(console, refusal);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(standardOutput, "");
        EXPECT_FALSE(fs::exists(folder / "I.LST"));
        EXPECT_FALSE(fs::exists(folder / "o.pcl"));
        console.clear();
        EXPECT_EQ(runWith({"-2", mask}), 255);
        EXPECT_EQ(console,
                  "\nunknown option -2: tarnel takes NAME=value options (see tarnel --help)\n");
        std::string errors, output;
        EXPECT_EQ(runBinary({"OUTPUT=o.pcl", mask}, errors, output), 255);
        EXPECT_EQ(errors, refusal);
        EXPECT_EQ(output, "");
        EXPECT_FALSE(fs::exists(folder / "o.pcl"));
        console.clear();
    }

    testsupport::WorkingFolder work{"driver_test", {}, testsupport::DriveRoot::HostRoot};
    const fs::path folder = work.path();
    ScopedVariable epoch{"SOURCE_DATE_EPOCH", "1000000000"};
    ScopedVariable zone{"TZ", "UTC"};
    ListingRun run;
    testsupport::ListingStandIns standIns;
    std::string printed, console, standardOutput;
};

// The typical run: two sources in SRC, an index, tabs of 4, output to a file.
class TypicalRun : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        file("src/a.c", "\tx\n");
        file("src/b.c", "y\n", "2001-01-05 08:03");
        file("src/.hidden.c", "hidden\n");
        file("src/notes.txt", "not matched\n");
        fs::create_directories(folder / "src" / "dir.c");
        a.name = "A", a.extension = "C", a.size = 3;  // 14:25 07/04/90
        b.name = "B", b.extension = "C", b.size = 2;
        b.hour = 8, b.minute = 3, b.month = 1, b.day = 5, b.year = 21;
        index = b;  // the index shows the time of the last file listed
        index.name = "FILES", index.extension = "IDX", index.size = 0;
    }
    std::string indexContent() const
    {
        return kIndexHead + indexLine(a, 1, 2, 1) + indexLine(b, 1, 2, 1);
    }
    std::string expectedConsole() const
    {
        return "\nindex file FILES.IDX ready\ntabs set to 4 spaces\noutput file out.pcl"
               "\nprint 2 up listings to HPLJ II compatible " +
               kTime + consoleLine(a, 1, 2, 1) + consoleLine(b, 1, 2, 1) +
               consoleLine(index, 1, 8, 1) + "\n2 files occupying 5 bytes\n" +
               "\ntarnel version C\n";
    }
    std::string expectedPrinter() const
    {
        long long indexLines = 0;
        std::string indexBody = numbered(indexContent(), indexLines);
        return crlf(jobSetup() + leftHalf("SRC/*.C", 1, false) + header(a, 1) + number(1) +
                    "    x\n" + number(2) + trailer(a, 2, 3) + kRightMargins + header(b, 1) +
                    number(1) + "y\n" + number(2) + trailer(b, 2, 2) + "\f" +
                    leftHalf("FILES.IDX for SRC/*.C", 1, false) + header(index, 1) + indexBody +
                    trailer(index, indexLines, static_cast<long long>(indexContent().size())) +
                    "\033E");
    }
    const std::vector<std::string> arguments = {"INDEX=FILES.IDX", "TABS=4", "SRC\\*.C",
                                                "OUTPUT=out.pcl"};
    Stamp a, b, index;
};

TEST_F(TypicalRun, ListsTheSourcesAndTheIndexWithMessagesInOrder)
{
    EXPECT_EQ(runWith(arguments), 0);
    EXPECT_EQ(console, expectedConsole());
    EXPECT_EQ(standardOutput, "\n");
    EXPECT_EQ(readBytes("FILES.IDX"), crlf(indexContent()));
    EXPECT_EQ(readBytes("out.pcl"), expectedPrinter());
    EXPECT_EQ(printed, "");  // the printer stream was re-targeted to out.pcl
}

TEST_F(TypicalRun, TheProgramItselfDoesTheSame)
{
    std::string errors, output;
    EXPECT_EQ(runBinary(arguments, errors, output), 0);
    EXPECT_EQ(errors, expectedConsole());
    EXPECT_EQ(output, "\n");
    EXPECT_EQ(readBytes("FILES.IDX"), crlf(indexContent()));
    EXPECT_EQ(readBytes("out.pcl"), expectedPrinter());
}

TEST_F(TypicalRun, TheIndexListingCountsItsSheetsFromOneAgain)
{
    // Sheet 1 of the sources and sheet 1 of the index both go to the null stream.
    EXPECT_EQ(runWith({"PAGES=E", "INDEX=FILES.IDX", "TABS=4", "SRC\\*.C"}), 0);
    EXPECT_EQ(printed, crlf(jobSetup() + "\033E"));
    EXPECT_NE(console.find(consoleLine(index, 1, 8, 1)), std::string::npos);
}

TEST_F(Driver, NoFilesStillOpensTheJobAndListsTheIndex)
{
    EXPECT_EQ(runWith({"INDEX=IDX.LST", "*.C"}), 0);
    Stamp zero;  // no file listed: all zero, year 80
    zero.name = "IDX", zero.extension = "LST", zero.size = 0;
    zero.hour = zero.minute = zero.month = zero.day = zero.year = 0;
    long long lines = 0;
    const std::string body = numbered(kIndexHead, lines);
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(console, "\nindex file IDX.LST ready\nprint 2 up listings to HPLJ II compatible " +
                           kTime + consoleLine(zero, 1, 6, 1) +
                           "\nno files matching *.C\nusage: tarnel optionlist filemask"
                           "\nrun with no arguments for assistance\n\ntarnel version C\n");
    EXPECT_EQ(readBytes("IDX.LST"), crlf(kIndexHead));
    EXPECT_EQ(printed,
              crlf(jobSetup() + "\f" + leftHalf("IDX.LST for *.C", 1, false) + header(zero, 1) +
                   body + trailer(zero, 6, static_cast<long long>(kIndexHead.size())) + "\033E"));
    EXPECT_EQ(standardOutput, "\n");
}

TEST_F(Driver, MaskInADirectoryThatDoesNotExistFindsNothing)
{
    EXPECT_EQ(runWith({"C:\\NOWHERE\\*.C"}), 0);
    EXPECT_EQ(console, "\nprint 2 up listings to HPLJ II compatible " + kTime +
                           "\nno files matching C:/NOWHERE/*.C\nusage: tarnel optionlist filemask"
                           "\nrun with no arguments for assistance\n\ntarnel version C\n");
    EXPECT_EQ(printed, crlf(jobSetup() + "\033E"));
}

TEST_F(Driver, RawPrinterModeLeavesOutThePrinterName)
{
    EXPECT_EQ(runWith({"PRINTER=\\033E", "*.C"}), 0);
    EXPECT_EQ(console.substr(0, console.find(kTime) + kTime.size()),
              "\nNo printer control codes (+60 lines x 78 char)\nprint 2 up listings " + kTime);
    EXPECT_EQ(printed, "\033E\033E");  // printerInit at the start and at the end
}

TEST_F(Driver, WithoutAMaskTheUsageTextEndsTheRunWith255)
{
    EXPECT_EQ(runWith({"INDEX=I.LST", "HEIGHT=5"}), 255);
    EXPECT_EQ(
        console.rfind(
            "\nindex file I.LST ready\npage length set to 5 lines\nusage: tarnel options filemask"
            "\nvalid options are:",
            0),
        0u);
    const std::string end = "\n\ntarnel version C\n\n";
    ASSERT_GE(console.size(), end.size());
    EXPECT_EQ(console.substr(console.size() - end.size()), end);
    EXPECT_FALSE(fs::exists("I.LST"));  // the index of a run that printed nothing is not made
    EXPECT_EQ(printed, "");
    EXPECT_EQ(standardOutput, "");

    std::string errors, output;
    EXPECT_EQ(runBinary({}, errors, output), 255);
    EXPECT_EQ(errors.rfind(std::string("\nusage: ") + TARNEL_BINARY +
                               " options filemask\nvalid options are:",
                           0),
              0u);
    EXPECT_EQ(output, "");
}

struct AnswerCase {
    const char* answer;
    bool goesOn;
};

TEST_F(Driver, TheQueryGoesOnOnlyForY)
{
    file("a.c", "x");
    file("q.lst", "an index of an earlier run");
    const AnswerCase cases[] = {{"y\n", true},  {"Y\n", true}, {"yes please\n", true},
                                {"N\n", false}, {"\n", false}, {"", false},
                                {" y\n", false}};
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        ListingRun fresh;
        std::string out, errors, standard;
        testsupport::startMemoryRun(
            fresh, {.printed = &out, .console = &errors, .standardOutput = &standard});
        testsupport::ListingStandIns answered;
        answered.answer = c.answer;
        fresh.host = answered.table();
        std::vector<std::string> arguments = {"tarnel", "INDEX=q.lst", "S=2", "*.C"};
        EXPECT_EQ(runListing(fresh, arguments), 0);
        EXPECT_EQ(answered.answersRead, 1);
        EXPECT_FALSE(answered.answerFromTerminal);
        streamFlush(fresh.console);
        streamFlush(fresh.printer.stream);
        const std::string asked =
            "\nindex file q.lst ready\n unknown option: S = 2\nlist *.C\nOK to continue (Y or N)?";
        EXPECT_EQ(errors.substr(0, asked.size()), asked);
        if (c.goesOn) {
            EXPECT_EQ(errors.substr(asked.size(), 20), "\nprint 2 up listings");
            EXPECT_EQ(out.substr(0, 2), "\033E");
        } else {
            EXPECT_EQ(errors, asked);
            EXPECT_EQ(out, "");
            EXPECT_EQ(standard, "");
            EXPECT_EQ(readBytes("q.lst"), "an index of an earlier run");  // as it was
        }
        file("q.lst", "an index of an earlier run");
    }
}

TEST_F(Driver, FilesThatCannotBeReadAreReportedAndCounted)
{
    file("src/a.c", "ab\n");
    fs::create_symlink("/proc/self/mem", folder / "src" / "mem.c");  // opens, but reading fails
    EXPECT_EQ(runWith({"src\\*.c"}), 0);
    Stamp a;
    a.name = "A", a.extension = "C", a.size = 3;
    const std::string tail = consoleLine(a, 1, 2, 1) + "\n error 32 reading file src/MEM.C" +
                             "\n2 files occupying 3 bytes\n\ntarnel version C\n";
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
}

// A stand-in folder whose B.C is found but cannot be opened, as a file without read
// permission (for any user, root too); the files around it are listed.
TEST_F(Driver, FilesThatCannotBeOpenedAreReportedAndCounted)
{
    standIns.useFolder = true;
    standIns.folder = {{"A.C", "x\n", 0x7320, 0x14E4},
                       {"B.C", "secret", 0x7320, 0x14E4, false},
                       {"C.C", "yy\n", 0x7320, 0x14E4}};
    EXPECT_EQ(runWith({"*.C"}), 0);
    Stamp a, c;
    a.name = "A", a.extension = "C", a.size = 2;
    c.name = "C", c.extension = "C", c.size = 3;
    EXPECT_EQ(console,
              "\nprint 2 up listings to HPLJ II compatible " + kTime + consoleLine(a, 1, 2, 1) +
                  "\ncannot open file B.C\n error -1 reading file B.C" + consoleLine(c, 1, 2, 1) +
                  "\n3 files occupying 11 bytes\n" + "\ntarnel version C\n");
    // Nothing of B.C reached the printer: A.C's half, then C.C's.
    EXPECT_EQ(printed, crlf(jobSetup() + leftHalf("*.C", 1, false) + header(a, 1) + number(1) +
                            "x\n" + number(2) + trailer(a, 2, 2) + kRightMargins + header(c, 1) +
                            number(1) + "yy\n" + number(2) + trailer(c, 2, 3) + "\033E"));
}

TEST_F(Driver, AWriteThatFailsIsReportedAndEndsWith255)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    file("a.c", "x\n");
    const std::string full = std::strerror(ENOSPC);

    EXPECT_EQ(runWith({"*.C", "OUTPUT=/dev/full"}), 255);
    EXPECT_NE(console.find("\ncannot write output file /dev/full: " + full +
                           "\n1 files occupying 2 bytes\n"),
              std::string::npos);

    ListingRun second;
    std::string out, errors;
    testsupport::startMemoryRun(second, {.printed = &out, .console = &errors});
    std::vector<std::string> arguments = {"tarnel", "*.C", "INDEX=/dev/full"};
    EXPECT_EQ(runListing(second, arguments), 255);
    streamFlush(second.console);
    EXPECT_NE(errors.find("\ncannot write index file /dev/full: " + full + "\n1 files"),
              std::string::npos);
    EXPECT_EQ(errors.find("/dev/full."),
              std::string::npos);  // an index not written whole is not listed
}

TEST_F(Driver, AnIndexThatIsNoRegularFileIsNotListed)
{
    EXPECT_EQ(runWith({"*.C", "INDEX=/dev/zero"}), 0);
    EXPECT_NE(
        console.find(
            "\nindex file /dev/zero is not a regular file and is not listed\nno files matching"),
        std::string::npos);
}

TEST_F(Driver, TheOutputFileIsNotListedAsASource)
{
    // Its message ends its line: the next file's line begins on a line of its own.
    file("a.c", "x\n");
    file("b.c", "y\n");
    EXPECT_EQ(runWith({"*.C", "OUTPUT=a.c"}), 0);
    Stamp b;
    b.name = "B", b.extension = "C", b.size = 2;
    EXPECT_NE(console.find("\noutput file a.c is not listed\n" + consoleLine(b, 1, 2, 1) +
                           "\n1 files occupying 2 bytes\n"),
              std::string::npos);
}

// OUTPUT= and INDEX= files take their names only whole: until then, and for good when a
// later option takes over or the run fails, the files of those names are as they were.
TEST_F(Driver, OutputFilesAreAsTheyWereUntilTheRunHasEndedItsJob)
{
    file("a.c", "x\n");
    file("first.pcl", "an earlier job");
    file("first.idx", "an earlier index");
    EXPECT_EQ(runWith({"OUTPUT=first.pcl", "INDEX=first.idx", "OUTPUT=second.pcl",
                       "INDEX=second.idx", "*.C"}),
              0);
    EXPECT_EQ(readBytes("first.pcl"), "an earlier job");
    EXPECT_EQ(readBytes("first.idx"), "an earlier index");
    EXPECT_EQ(readBytes("second.pcl").substr(0, 2), "\033E");
    EXPECT_EQ(readBytes("second.idx").substr(0, 19), "\r\nlisting printed: ");

    // A run that ends on the usage text, or on an OUTPUT= that is the index, makes
    // nothing: names that were new stay new, and the folder holds no other file.
    for (const std::vector<std::string>& ended :
         {std::vector<std::string>{"tarnel", "OUTPUT=new.pcl", "INDEX=new.idx"},
          std::vector<std::string>{"tarnel", "INDEX=same.out", "OUTPUT=same.out", "*.C"}}) {
        ListingRun fresh;
        std::string errors;
        testsupport::startMemoryRun(fresh, {.console = &errors});
        std::vector<std::string> arguments = ended;
        EXPECT_EQ(runListing(fresh, arguments), 255) << ended[1];
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.c", "first.idx", "first.pcl", "second.idx",
                                               "second.pcl"}));
}

// The file INDEX= names, found by a mask, is not listed (the search sees it as it was);
// the index of the run is still listed last.
TEST_F(Driver, TheIndexFileIsNotListedAsASource)
{
    file("a.idx", "an earlier index\n");
    file("b.idx", "y\n");
    EXPECT_EQ(runWith({"INDEX=a.idx", "*.IDX", "A.IDX", "OUTPUT=out.pcl"}), 0);
    Stamp b;
    b.name = "B", b.extension = "IDX", b.size = 2;
    EXPECT_NE(console.find("\nindex file a.idx is not listed\n" + consoleLine(b, 1, 2, 1) +
                           "\nindex file a.idx is not listed\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("    a.idx p    1;"), std::string::npos) << console;
    EXPECT_NE(console.find("\n1 files occupying 2 bytes\n"), std::string::npos) << console;
    EXPECT_EQ(readBytes("a.idx").substr(0, 19), "\r\nlisting printed: ");
}

// A run stopped by a signal while it waits for its answer leaves the files as they were.
TEST_F(Driver, AStoppedRunLeavesTheOutputFilesAsTheyWere)
{
    file("a.c", "x\n");
    file("out.pcl", "an earlier job");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The host's answer is read from standard input: a pipe that nobody writes to, so
        // that the run waits.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0 || ::dup2(pipeEnds[0], 0) != 0)
            ::_exit(3);
        ListingRun stopped;
        std::string errors;
        testsupport::startMemoryRun(stopped, {.console = &errors});
        std::vector<std::string> arguments = {"tarnel", "OUTPUT=out.pcl", "INDEX=new.idx",
                                              "QUERY=Y", "*.C"};
        std::thread stop([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(::getpid(), SIGTERM);
        });
        runListing(stopped, arguments);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(readBytes("out.pcl"), "an earlier job");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.c", "out.pcl"}));
}

// The index would be written over the job (and listing it would feed the file it
// reads): the second of the two is refused and the run ends before anything is printed.
TEST_F(Driver, OutputAndIndexThatAreOneFileEndTheRunWith255)
{
    file("a.c", "x\n");
    file("same.out", "");
    fs::create_symlink("same.out", folder / "link.out");
    struct Case {
        std::vector<std::string> arguments;
        std::string console;
    };
    const Case cases[] = {
        {{"INDEX=same.out", "OUTPUT=same.out", "*.C"},
         "\nindex file same.out ready\ncannot open output file same.out: it is the index file\n"},
        {{"OUTPUT=same.out", "TABS=4", "INDEX=./same.out", "*.C"},
         "\noutput file same.out\ntabs set to 4 spaces\ncannot open index file ./same.out: it is "
         "the output file\n"},
        {{"OUTPUT=same.out", "INDEX=link.out", "HEIGHT=9", "*.C"},
         "\noutput file same.out\ncannot open index file link.out: it is the output file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ListingRun fresh;
        std::string errors, standard;
        testsupport::startMemoryRun(fresh, {.console = &errors, .standardOutput = &standard});
        fresh.printer.destination = PrinterDestination::Attached;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "tarnel");
        EXPECT_EQ(runListing(fresh, arguments), 255);
        streamFlush(fresh.console);
        EXPECT_EQ(errors, c.console);
        EXPECT_EQ(standard, "");
        EXPECT_EQ(fs::file_size("same.out"), 0u);
    }

    // Two names for one file still to be made (a dangling link, and links to it): refused
    // in either order before anything is made, the link's target included.
    fs::create_symlink("target.out", folder / "dangling.out");
    fs::create_symlink("dangling.out", folder / "chained.out");
    const std::vector<std::vector<std::string>> dangling = {
        {"INDEX=dangling.out", "OUTPUT=dangling.out"},
        {"OUTPUT=dangling.out", "INDEX=chained.out"},
        {"INDEX=target.out", "OUTPUT=chained.out"},
    };
    for (const std::vector<std::string>& names : dangling) {
        SCOPED_TRACE(names[0] + " " + names[1]);
        ListingRun fresh;
        std::string errors;
        testsupport::startMemoryRun(fresh, {.console = &errors});
        std::vector<std::string> arguments = {"tarnel", names[0], names[1], "*.C"};
        EXPECT_EQ(runListing(fresh, arguments), 255);
        streamFlush(fresh.console);
        EXPECT_NE(errors.find(names[1][0] == 'I' ? ": it is the output file\n"
                                                 : ": it is the index file\n"),
                  std::string::npos)
            << errors;
        EXPECT_FALSE(fs::exists(folder / "target.out"));
    }

    // Standard output that is the index file counts too.
    std::string errors, output;
    EXPECT_EQ(runBinary({"OUTPUT=-", "INDEX=stdout.txt", "*.C"}, errors, output), 255);
    EXPECT_EQ(errors,
              "\noutput file -\ncannot open index file stdout.txt: it is the output file\n");
    EXPECT_EQ(output, "");
}

TEST_F(Driver, ASpoolerThatCannotBeReachedEndsTheRunBeforeAnyListing)
{
    file("a.c", "x\n");
    ScopedVariable server("CUPS_SERVER", (folder / "no-server.sock").string());
    ScopedVariable queue("LPDEST", "nosuchq");
    run.printer.destination = PrinterDestination::Queue;
    EXPECT_EQ(runWith({"*.C"}), 255);
    EXPECT_EQ(console.rfind("\ncannot print: queue nosuchq cannot be reached (", 0), 0u);
    EXPECT_EQ(console.substr(console.size() - 2), ")\n");  // the prompt comes on a line of its own
    EXPECT_EQ(console.find("print 2 up"), std::string::npos);
    EXPECT_EQ(standardOutput, "");
}

// Several masks in one job: each searched in turn, a file that an earlier mask found is
// not listed again, the footer names the mask of its sheet's first file, the index
// listing all masks.
TEST_F(Driver, SeveralMasksAreListedInTurnInOneJob)
{
    file("src/a.c", "a\n");
    file("src/b.c", "bb\n");
    file("src/c.h", "c\n");
    EXPECT_EQ(runWith({"INDEX=I.LST", "src/b.c", "SRC\\*.C", "src/c.h", "src/B.C"}), 0);
    Stamp a, b, c, index;
    a.name = "A", a.extension = "C", a.size = 2;
    b.name = "B", b.extension = "C", b.size = 3;
    c.name = "C", c.extension = "H", c.size = 2;
    index.name = "I", index.extension = "LST", index.size = 0;  // time of C.H, the last file
    const std::string indexContent =
        kIndexHead + indexLine(b, 1, 2, 1) + indexLine(a, 1, 2, 1) + indexLine(c, 2, 2, 1);
    long long indexLines = 0;
    const std::string indexBody = numbered(indexContent, indexLines);
    EXPECT_EQ(readBytes("I.LST"), crlf(indexContent));
    EXPECT_EQ(console, "\nindex file I.LST ready\nprint 2 up listings to HPLJ II compatible " +
                           kTime + consoleLine(b, 1, 2, 1) + consoleLine(a, 1, 2, 1) +
                           consoleLine(c, 2, 2, 1) + consoleLine(index, 1, indexLines, 1) +
                           "\n3 files occupying 7 bytes\n" + "\ntarnel version C\n");
    EXPECT_EQ(printed,
              crlf(jobSetup() + leftHalf("src/b.c", 1, false) + header(b, 1) + number(1) + "bb\n" +
                   number(2) + trailer(b, 2, 3) + kRightMargins + header(a, 1) + number(1) + "a\n" +
                   number(2) + trailer(a, 2, 2) + leftHalf("src/c.h", 2, true) + header(c, 1) +
                   number(1) + "c\n" + number(2) + trailer(c, 2, 2) + "\f" +
                   leftHalf("I.LST for src/b.c SRC/*.C src/c.h src/B.C", 1, false) +
                   header(index, 1) + indexBody +
                   trailer(index, indexLines, static_cast<long long>(indexContent.size())) +
                   "\033E"));
    EXPECT_EQ(standardOutput, "\n");
}

TEST_F(Driver, AFileReachedThroughLinksByLaterMasksIsListedOnce)
{
    file("a.c", "x\n");
    fs::create_symlink("a.c", folder / "link.c");
    fs::create_hard_link(folder / "a.c", folder / "hard.c");
    file("b.c", "yy\n");
    Stamp a;
    a.name = "A", a.extension = "C", a.size = 2;
    EXPECT_EQ(runWith({"A.C", "LINK.C", "./HARD.C", "*.C"}), 0);
    EXPECT_NE(console.find(kTime + consoleLine(a, 1, 2, 1) + "       B.C   p    1;"),
              std::string::npos);
    EXPECT_NE(console.find("\n2 files occupying 5 bytes\n"), std::string::npos);

    // One mask lists every name it finds, as it always did.
    ListingRun single;
    std::string errors, out;
    testsupport::startMemoryRun(single, {.printed = &out, .console = &errors});
    std::vector<std::string> arguments = {"tarnel", "*.C"};
    EXPECT_EQ(runListing(single, arguments), 0);
    streamFlush(single.console);
    EXPECT_NE(errors.find("\n4 files occupying 9 bytes\n"), std::string::npos);
}

TEST_F(Driver, TextsThatNameTheMaskOnceJoinTheMasks)
{
    EXPECT_EQ(runWith({"QUERY=yes", "X*.Q", "SUB\\Y*.Q"}), 0);  // the answer is the end of input
    EXPECT_EQ(console, "\nlist X*.Q SUB/Y*.Q\nOK to continue (Y or N)?");

    console.clear();
    ListingRun fresh;
    testsupport::startMemoryRun(fresh, {.printed = &printed, .console = &console});
    std::vector<std::string> arguments = {"tarnel", "X*.Q", "SUB\\Y*.Q"};
    EXPECT_EQ(runListing(fresh, arguments), 0);
    streamFlush(fresh.console);
    EXPECT_NE(console.find("\nno files matching X*.Q SUB/Y*.Q\nusage: tarnel optionlist filemask"),
              std::string::npos);
}

// With several masks, each one that finds no file is named before the count line, in the
// order given. A mask whose files an earlier mask found, or that found only the output
// file, has found files.
TEST_F(Driver, MasksThatFindNoFileAreNamedBeforeTheCount)
{
    file("main.c", "x\n");
    file("notes.txt", "yy\n");
    file("w.pcl", "an earlier job");
    fs::create_directories(folder / "include");
    EXPECT_EQ(runWith({"main.c", "nosuch.c", "include", "MAIN.C", "SUB\\*.H", "*.TXT", "X\x01",
                       "OUTPUT=w.pcl", "W.PCL"}),
              0);
    Stamp main, notes;
    main.name = "MAIN", main.extension = "C", main.size = 2;
    notes.name = "NOTES", notes.extension = "TXT", notes.size = 3;
    EXPECT_EQ(console, "\noutput file w.pcl\nprint 2 up listings to HPLJ II compatible " + kTime +
                           consoleLine(main, 1, 2, 1) + consoleLine(notes, 1, 2, 1) +
                           "\noutput file w.pcl is not listed\n" +
                           "\nno files matching nosuch.c\nno files matching include"
                           "\nno files matching SUB/*.H\nno files matching X?"
                           "\n2 files occupying 5 bytes\n\ntarnel version C\n");
}

// When no file is listed the no-files lines name all masks, and no count line follows:
// also when the masks found only the output file (or the index file).
TEST_F(Driver, WhenNoFileIsListedTheUsageLinesStandForTheCount)
{
    file("w.pcl", "");
    struct Case {
        std::vector<std::string> arguments;
        std::string tail;
    };
    const std::string usage = "\nusage: tarnel optionlist filemask"
                              "\nrun with no arguments for assistance\n\ntarnel version C\n";
    Stamp indexStamp;  // no file listed: the index's time is all zero
    indexStamp.name = "w", indexStamp.extension = "pcl", indexStamp.size = 0;
    indexStamp.hour = indexStamp.minute = indexStamp.month = indexStamp.day = indexStamp.year = 0;
    const Case cases[] = {
        {{"a.x", "b\\c.x", "OUTPUT=w.pcl"}, "\nno files matching a.x b/c.x" + usage},
        {{"OUTPUT=w.pcl", "W.PCL"},
         "\noutput file w.pcl is not listed\n\nno files matching W.PCL" + usage},
        {{"OUTPUT=w.pcl", "a.x", "W.PCL"},
         "\noutput file w.pcl is not listed\n\nno files matching a.x W.PCL" + usage},
        {{"INDEX=w.pcl", "OUTPUT=/dev/null", "*.PCL"},
         "\nindex file w.pcl is not listed\n" + consoleLine(indexStamp, 1, 6, 1) +
             "\nno files matching *.PCL" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ListingRun fresh;
        std::string errors;
        testsupport::startMemoryRun(fresh, {.console = &errors});
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "tarnel");
        EXPECT_EQ(runListing(fresh, arguments), 0);
        streamFlush(fresh.console);
        ASSERT_GE(errors.size(), c.tail.size()) << errors;
        EXPECT_EQ(errors.substr(errors.size() - c.tail.size()), c.tail);
    }
}

// The shell hands "tarnel *" one mask per file: the folder is read once for all of them
// (and once more for each other folder a mask names), not once for each mask.
TEST_F(Driver, AMaskPerFileReadsTheFolderOnce)
{
    std::vector<std::string> arguments;
    for (char letter = 'a'; letter <= 'h'; ++letter) {
        file(std::string(1, letter) + ".c", "x\n");
        arguments.push_back(std::string(1, letter) + ".c");
    }
    file("sub/z.c", "z\n");
    arguments.insert(arguments.end(), {"sub/z.c", "SUB\\Z.C", "*.C", "nosuch.c", "./b.c"});
    struct Counter {
        int reads = 0;
        static bool readNames(void* context, const std::string& hostDirectory,
                              std::vector<std::string>& names)
        {
            ++static_cast<Counter*>(context)->reads;
            FolderReader host = hostFolderReader();
            return host.readNames(host.context, hostDirectory, names);
        }
    } counter;
    run.folders.reader = {Counter::readNames, &counter};
    EXPECT_EQ(runWith(arguments), 0);
    EXPECT_EQ(counter.reads, 2);
    const std::string tail = "\nno files matching nosuch.c\n9 files occupying 18 bytes\n";
    EXPECT_NE(console.find(tail), std::string::npos) << console;
}

// OUTPUT=- sends the job to standard output, without the run's single LF in front.
TEST_F(Driver, OutputDashIsStandardOutputWithoutTheLineEnd)
{
    file("a.c", "x\n");
    EXPECT_EQ(runWith({"OUTPUT=-", "A.C"}), 0);
    Stamp a;
    a.name = "A", a.extension = "C", a.size = 2;
    EXPECT_EQ(standardOutput, crlf(jobSetup() + leftHalf("A.C", 1, false) + header(a, 1) +
                                   number(1) + "x\n" + number(2) + trailer(a, 2, 2) + "\033E"));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(console.rfind("\noutput file -\nprint 2 up listings", 0), 0u);

    std::string errors, toStandardOutput, toFile;
    EXPECT_EQ(runBinary({"OUTPUT=-", "*.C"}, errors, toStandardOutput), 0);
    EXPECT_EQ(runBinary({"OUTPUT=b.pcl", "*.C"}, errors, toFile), 0);
    EXPECT_EQ(toFile, "\n");
    EXPECT_EQ(toStandardOutput, readBytes("b.pcl"));
    EXPECT_EQ(toStandardOutput.substr(0, 2), "\033E");
}

// Found names are shown with their control bytes (0 to 31, 127) as '?', wherever they
// are shown: header, trailer, console, index and error lines, and a footer label taken
// from a mask. Other bytes, UTF-8 included, stay.
TEST_F(Driver, ControlBytesInFoundNamesAreShownAsQuestionMarks)
{
    file("esc\033[2J.c", "x\n");
    file("caf\xc3\xa9.c", "y\n");
    file("del\x7f.h", "z\n");
    fs::create_symlink("/proc/self/mem", folder / "m\x01.c");  // opens, but reading fails
    EXPECT_EQ(runWith({"INDEX=I.LST", "esc\033[2J.c", "*.C", "DEL?.H"}), 0);
    Stamp esc, cafe, del, index;
    esc.name = "ESC?[2J", esc.extension = "C", esc.size = 2;
    cafe.name = "CAF\xc3\xa9", cafe.extension = "C", cafe.size = 2;
    del.name = "DEL?", del.extension = "H", del.size = 2;
    index.name = "I", index.extension = "LST", index.size = 0;
    const std::string indexContent =
        kIndexHead + indexLine(esc, 1, 2, 1) + indexLine(cafe, 1, 2, 1) + indexLine(del, 2, 2, 1);
    long long indexLines = 0;
    const std::string indexBody = numbered(indexContent, indexLines);
    EXPECT_EQ(readBytes("I.LST"), crlf(indexContent));
    EXPECT_EQ(console, "\nindex file I.LST ready\nprint 2 up listings to HPLJ II compatible " +
                           kTime + consoleLine(esc, 1, 2, 1) + consoleLine(cafe, 1, 2, 1) +
                           "\n error 32 reading file M?.C" + consoleLine(del, 2, 2, 1) +
                           consoleLine(index, 1, indexLines, 1) + "\n4 files occupying 6 bytes\n" +
                           // the index names CAF\xc3\xa9: UTF-8 text, listed byte by byte
                           kUtf8Hint + "\ntarnel version C\n");
    const std::string printerBytes = printed;
    EXPECT_NE(printerBytes.find(crlf(leftHalf("esc?[2J.c", 1, false) + header(esc, 1) + number(1) +
                                     "x\n" + number(2) + trailer(esc, 2, 2) + kRightMargins +
                                     header(cafe, 1))),
              std::string::npos);
    EXPECT_NE(printerBytes.find(leftHalf("*.C", 2, true) + kRowZero +
                                "            M?.C   last modified "),
              std::string::npos);  // the time is that of the file the link leads to
    EXPECT_NE(printerBytes.find(crlf(leftHalf("I.LST for esc?[2J.c *.C DEL?.H", 1, false))),
              std::string::npos);
    for (const std::string& shown : {printerBytes, console, readBytes("I.LST")}) {
        EXPECT_EQ(shown.find('\x01'), std::string::npos);
        EXPECT_EQ(shown.find('\x7f'), std::string::npos);
        EXPECT_EQ(shown.find("\033[2J"), std::string::npos);
    }
}

// Under an encoding a found name's letters from 128 up are capitals too, in the job, on
// the console and in the index, in the name's own encoding.
TEST_F(Driver, UnderAnEncodingFoundNamesHaveAllTheirLettersInCapitals)
{
    file("\xc3\xbcn\xc3\xaf"
         "code.c",
         "x\n");  // ünïcode.c
    file("\x81"
         "ber.txt",
         "y\n");  // über.txt in code page 437
    struct NameCase {
        const char* charset;
        const char* mask;
        std::string shown;    // on the console and in the index
        std::string printed;  // in the header, as the printer gets it
    };
    const std::vector<NameCase> cases = {
        {"utf-8", "*.C",
         "\xc3\x9cN\xc3\x8f"
         "CODE",
         "\033(19U\033&k7H\xDCN\xCF"
         "CODE"},
        {"cp437", "*.TXT",
         "\x9a"
         "BER",
         "\033(19U\033&k7H\xDC"
         "BER"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.charset);
        ScopedVariable charset{"TARNEL_CHARSET", c.charset};
        freshRun();
        fs::remove(folder / "I.LST");
        EXPECT_EQ(runWith({"INDEX=I.LST", c.mask}), 0);
        EXPECT_NE(console.find(c.shown + "."), std::string::npos) << console;
        EXPECT_NE(readBytes("I.LST").find(c.shown + "."), std::string::npos);
        EXPECT_NE(printed.find(c.printed + "."), std::string::npos);
    }
    // With none, DOS's capitals alone: the ASCII letters.
    freshRun();
    EXPECT_EQ(runWith({"*.C"}), 0);
    EXPECT_NE(console.find("\xc3\xbcN\xc3\xaf"
                           "CODE.C"),
              std::string::npos)
        << console;
}

TEST_F(Driver, AnUnknownTarnelCharsetEndsTheRunBeforeAnyOption)
{
    file("a.txt", "x\n");
    const std::string refusal =
        "\ncannot print: TARNEL_CHARSET must be utf-8, latin1, cp1252, cp1250 or cp437, not "
        "koi8-r\n";
    {
        ScopedVariable charset{"TARNEL_CHARSET", "koi8-r"};
        expectRefusedBeforeAnyOption(refusal, "A.TXT");
    }
    ScopedVariable control{"TARNEL_CHARSET", "utf\033[2J"};
    EXPECT_EQ(runWith({"A.TXT"}), 255);
    EXPECT_EQ(console, "\ncannot print: TARNEL_CHARSET must be utf-8, latin1, cp1252, cp1250 or "
                       "cp437, not utf?[2J\n");
}

TEST_F(Driver, TheNamedEncodingReachesTheListing)
{
    file("a.txt", "\xE9\n");
    struct Named {
        std::optional<std::string> value;
        std::string line;
    };
    const std::vector<Named> cases = {
        {std::nullopt, "\033&dD233\033&d@ "},     {"", "\033&dD233\033&d@ "},
        {"Latin1", "\033(19U\033&k7H\xE9"},       {"WINDOWS-1252", "\033(19U\033&k7H\xE9"},
        {"IBM437", "\033(10U\033&k7H\xE9"},  // code page 437's 0xE9 is the Greek capital theta
        {"Windows-1250", "\033(19U\033&k7H\xE9"},  // é: Windows Latin 1 holds it first
        {"utf8", "\033&dD233\033&d@ "},            // 0xE9 alone is malformed UTF-8
    };
    for (const Named& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedVariable charset{"TARNEL_CHARSET", c.value};
        freshRun();
        EXPECT_EQ(runWith({"A.TXT"}), 0);
        EXPECT_NE(printed.find(crlf(number(1) + c.line + "\n" + number(2))), std::string::npos);
    }
}

// TARNEL_HIGHLIGHT unset, empty or off in any case asks for nothing: the job without it.
TEST_F(Driver, TarnelHighlightOffGivesTheJobWithoutIt)
{
    file("a.c", "int x; /* c */\n");
    ASSERT_EQ(runWith({"A.C"}), 0);
    const std::string without = printed;
    for (const char* value : {"", "off", "OFF", "Off"}) {
        SCOPED_TRACE(value);
        ScopedVariable highlight{"TARNEL_HIGHLIGHT", value};
        freshRun();
        EXPECT_EQ(runWith({"A.C"}), 0);
        EXPECT_EQ(printed, without);
    }
    ScopedVariable highlight{"TARNEL_HIGHLIGHT", "AUTO"};
    freshRun();
    EXPECT_EQ(runWith({"A.C"}), 0);
    EXPECT_NE(printed.find(number(1) + "\033(s3B\033&k7Hint \033(s-3B\033&k7Hx; "
                                       "\033(s1S\033&k7H/* c */\033(s0S\033&k7H"),
              std::string::npos);
}

// A syntax that the library does not know ends the run as an unknown charset does, after
// the argument rules and the charset.
TEST_F(Driver, AnUnknownSyntaxEndsTheRunBeforeAnyOption)
{
    file("a.c", "int x;\n");
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {{"cobal", "cobal"}, {"c\033[2J", "c?[2J"}};
    for (const auto& c : cases) {
        ScopedVariable highlight{"TARNEL_HIGHLIGHT", c.value};
        expectRefusedBeforeAnyOption(std::string("\ncannot print: TARNEL_HIGHLIGHT names no "
                                                 "syntax: ") +
                                         c.shown + " (TARNEL_HIGHLIGHT=list names them)\n",
                                     "A.C");
    }
    // The charset is read first.
    ScopedVariable highlight{"TARNEL_HIGHLIGHT", "cobal"};
    ScopedVariable charset{"TARNEL_CHARSET", "koi8-r"};
    EXPECT_EQ(runWith({"A.C"}), 255);
    EXPECT_EQ(console.find("\ncannot print: TARNEL_CHARSET"), 0u) << console;
    EXPECT_EQ(console.find("TARNEL_HIGHLIGHT"), std::string::npos) << console;
}

// TARNEL_HIGHLIGHT=list answers alone, as --help does: the names one a line on standard
// output, status 0, nothing opened or printed.
TEST_F(Driver, TarnelHighlightListNamesTheSyntaxesAlone)
{
    file("a.c", "int x;\n");
    ScopedVariable highlight{"TARNEL_HIGHLIGHT", "List"};
    EXPECT_EQ(runWith({"INDEX=I.LST", "OUTPUT=o.pcl", "A.C"}), 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(fs::exists(folder / "I.LST"));
    EXPECT_FALSE(fs::exists(folder / "o.pcl"));
    for (const char* names : {"\nC\nC#\nC++\n", "\nPython\n", "\nBash\n"})
        EXPECT_NE(standardOutput.find(names), std::string::npos) << names;
    EXPECT_EQ(standardOutput.back(), '\n');
    std::string errors, output;
    EXPECT_EQ(runBinary({}, errors, output), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(output, standardOutput);
    // An answer that cannot be written ends with 255, as --help's does.
    testsupport::ProgramStreams full;
    full.standardOutputPath = "/dev/full";
    const testsupport::ProgramResult failed = testsupport::runProgram({TARNEL_BINARY}, full);
    EXPECT_EQ(failed.status, 255);
    EXPECT_EQ(failed.errors, "\ncannot write to standard output: No space left on device\n");
    // The argument rules come first.
    EXPECT_EQ(runWith({"-x"}), 255);
}

// The index is the listing's own text: a syntax asked for every file leaves it plain.
TEST_F(Driver, TheIndexListingIsNeverHighlighted)
{
    file("q.sql", "select a from t;\n");
    ScopedVariable highlight{"TARNEL_HIGHLIGHT", "SQL"};
    EXPECT_EQ(runWith({"INDEX=FILES.IDX", "Q.SQL"}), 0);
    const size_t index = printed.find('\f');
    ASSERT_NE(index, std::string::npos);
    EXPECT_NE(printed.find("\033(s3B\033&k7Hselect \033(s-3B\033&k7Ha "), std::string::npos);
    EXPECT_LT(printed.find("\033(s3B"), index);
    EXPECT_EQ(printed.find("\033(s3B", index), std::string::npos);
    EXPECT_EQ(printed.find("\033(s1S", index), std::string::npos);
    EXPECT_NE(printed.find("  file      on page lines (pages) listed", index), std::string::npos);
}

// With no encoding named, the count line is followed by a hint for UTF-8 text listed byte
// by byte, and one for other 8-bit text (bytes from 128 up, no control byte but tab, LF, FF
// and CR, as read: before the mask, up to a byte 26); never with an encoding named.
TEST_F(Driver, TheEncodingHintsFollowTheCountLineOnlyWithNoEncodingNamed)
{
    file("ascii.txt", "x\n");
    file("utf8.txt", "caf\xC3\xA9\n");
    file("cp1252.txt", "\x93quoted\x94 caf\xE9\r\n\tand\fmore\rtext\n");
    file("escape.txt", "caf\xE9 \x1B[0m\n");             // a control byte: not text
    file("control.txt", "\x01 first, then caf\xE9\n");   // so before the byte from 128 up
    file("cut.txt", "caf\xC3");                          // ends inside a sequence
    file("ended.txt", "caf\xE9\x1A\x01 after the end");  // byte 26 ends the file
    file("nul.txt", std::string("caf\xE9\0more\n", 10));
    const std::string eightBit = "bytes from 128 up were listed as code values: "
                                 "TARNEL_CHARSET=cp1252, latin1, cp1250 or cp437 lists them as "
                                 "characters\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string hints;
        std::optional<std::string> charset = std::nullopt;
    };
    const Case cases[] = {
        {{"ASCII.TXT"}, ""},
        {{"UTF8.TXT", "ASCII.TXT", "NONE.TXT"}, kUtf8Hint},
        {{"CP1252.TXT"}, eightBit},
        {{"CP1252.TXT", "UTF8.TXT"}, kUtf8Hint + eightBit},
        {{"MASK=0x7F", "CP1252.TXT"}, eightBit},  // the bytes as read
        {{"ESCAPE.TXT"}, ""},
        {{"CONTROL.TXT"}, ""},
        {{"CUT.TXT"}, eightBit},
        {{"ENDED.TXT"}, eightBit},
        {{"NEWLINE=0", "NUL.TXT"}, ""},  // a line end, still a control byte
        {{"CP1252.TXT", "UTF8.TXT"}, "", "utf-8"},
        {{"CP1252.TXT", "UTF8.TXT"}, "", "cp1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.charset.value_or(""));
        ScopedVariable charset{"TARNEL_CHARSET", c.charset};
        freshRun();
        EXPECT_EQ(runWith(c.arguments), 0);
        const size_t count = console.find(" bytes\n");
        ASSERT_NE(count, std::string::npos) << console;
        EXPECT_EQ(console.substr(count + 7), c.hints + "\ntarnel version C\n");
    }
}

// Standard input as the mask "-": read whole first, listed as the file "-" (its size in
// the header, the run's start as its time) where the mask stands, once however often it
// is named; the other masks around it in their places.
TEST_F(Driver, StandardInputIsTheFileDashWhereItsMaskStands)
{
    file("a.c", "x\n");
    file("b.c", "yy\n", "2001-01-05 08:03");
    standIns.standardInput = "one\ntwo\n";
    EXPECT_EQ(runWith({"INDEX=I.LST", "A.C", "-", "B.C", "-", "OUTPUT=out.pcl"}), 0);
    Stamp a, dash, b, index;
    a.name = "A", a.extension = "C", a.size = 2;
    dash.name = "-", dash.extension = "", dash.size = 8;
    dash.hour = 1, dash.minute = 46, dash.month = 9, dash.day = 9, dash.year = 21;  // the start
    b.name = "B", b.extension = "C", b.size = 3;
    b.hour = 8, b.minute = 3, b.month = 1, b.day = 5, b.year = 21;
    index = b;
    index.name = "I", index.extension = "LST", index.size = 0;
    const std::string indexContent =
        kIndexHead + indexLine(a, 1, 2, 1) + indexLine(dash, 1, 3, 1) + indexLine(b, 2, 2, 1);
    long long indexLines = 0;
    const std::string indexBody = numbered(indexContent, indexLines);
    EXPECT_EQ(console, "\nindex file I.LST ready\noutput file out.pcl"
                       "\nprint 2 up listings to HPLJ II compatible " +
                           kTime + consoleLine(a, 1, 2, 1) + consoleLine(dash, 1, 3, 1) +
                           consoleLine(b, 2, 2, 1) + consoleLine(index, 1, indexLines, 1) +
                           "\n3 files occupying 13 bytes\n\ntarnel version C\n");
    EXPECT_EQ(readBytes("I.LST"), crlf(indexContent));
    EXPECT_EQ(
        readBytes("out.pcl"),
        crlf(jobSetup() + leftHalf("A.C", 1, false) + header(a, 1) + number(1) + "x\n" + number(2) +
             trailer(a, 2, 2) + kRightMargins + header(dash, 1) + number(1) + "one\n" + number(2) +
             "two\n" + number(3) + trailer(dash, 3, 8) + leftHalf("B.C", 2, true) + header(b, 1) +
             number(1) + "yy\n" + number(2) + trailer(b, 2, 3) + "\f" +
             leftHalf("I.LST for A.C - B.C -", 1, false) + header(index, 1) + indexBody +
             trailer(index, indexLines, static_cast<long long>(indexContent.size())) + "\033E"));
}

// After "--", and as FILES=, "-" is a file's name; a closed standard input finds nothing;
// one that cannot be read is reported as a file that cannot be read is.
TEST_F(Driver, DashIsAFileNameAfterTheDoubleDashAndStandardInputCanFail)
{
    file("-", "a file named dash\n");
    standIns.standardInput = "standard input\n";
    Stamp named;
    named.name = "-", named.extension = "", named.size = 18;
    const std::string named18 = consoleLine(named, 1, 2, 1) + "\n1 files occupying 18 bytes\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--", "-"}, std::vector<std::string>{"FILES=-"}}) {
        SCOPED_TRACE(arguments[0]);
        freshRun();
        standIns.standardInput = "standard input\n";
        EXPECT_EQ(runWith(arguments), 0);
        EXPECT_NE(console.find(named18), std::string::npos) << console;
        EXPECT_NE(printed.find("a file named dash"), std::string::npos);
        EXPECT_EQ(printed.find("standard input"), std::string::npos);
    }

    freshRun();
    standIns.standardInputClosed = true;
    EXPECT_EQ(runWith({"-"}), 0);
    EXPECT_NE(console.find("\nno files matching -\nusage: tarnel optionlist filemask"),
              std::string::npos)
        << console;

    freshRun();
    const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // reading it fails
    standIns.standardInputDescriptor = writeOnly;
    EXPECT_EQ(runWith({"-", "-"}), 0);
    ::close(writeOnly);
    EXPECT_NE(console.find("\n error 32 reading file -.\n1 files occupying 0 bytes\n"),
              std::string::npos)
        << console;
}

// While a mask names standard input, the confirmation's answer comes from the terminal.
TEST_F(Driver, WithStandardInputListedTheAnswerComesFromTheTerminal)
{
    standIns.standardInput = "x\n";
    standIns.answer = "y\n";
    EXPECT_EQ(runWith({"QUERY=Y", "-"}), 0);
    EXPECT_TRUE(standIns.answerFromTerminal);
    EXPECT_EQ(console.rfind("\nlist -\nOK to continue (Y or N)?\nprint 2 up listings", 0), 0u);

    freshRun();
    standIns.answer = "y\n";
    EXPECT_EQ(runWith({"QUERY=Y", "--", "-"}), 0);  // a file named "-": none here
    EXPECT_FALSE(standIns.answerFromTerminal);
}

// The program itself: a pipe's bytes listed with their size in the header; the question
// declined where there is no terminal to answer it (the pipe's bytes are not the answer);
// nothing found when it starts without standard input; and a pipe of 200 MB listed in the
// memory that 1 MB takes.
TEST_F(Driver, TheProgramListsAPipeAsStandardInput)
{
    testsupport::ProgramStreams piped;
    piped.input = "first\nsecond\n";
    piped.inputThroughPipe = true;
    testsupport::ProgramResult result =
        testsupport::runProgram({TARNEL_BINARY, "OUTPUT=x.pcl", "-"}, piped);
    EXPECT_EQ(result.status, 0) << result.errors;
    Stamp dash;
    dash.name = "-", dash.extension = "", dash.size = 13;
    dash.hour = 1, dash.minute = 46, dash.month = 9, dash.day = 9, dash.year = 21;
    EXPECT_EQ(readBytes("x.pcl"),
              crlf(jobSetup() + leftHalf("-", 1, false) + header(dash, 1) + number(1) + "first\n" +
                   number(2) + "second\n" + number(3) + trailer(dash, 3, 13) + "\033E"));
    EXPECT_NE(result.errors.find(consoleLine(dash, 1, 3, 1) + "\n1 files occupying 13 bytes\n"),
              std::string::npos)
        << result.errors;

    piped.input = "Y\nY\n";
    piped.newSession = true;
    result = testsupport::runProgram({TARNEL_BINARY, "QUERY=Y", "OUTPUT=q.pcl", "-"}, piped);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "\noutput file q.pcl\nlist -\nOK to continue (Y or N)?");
    EXPECT_FALSE(fs::exists("q.pcl"));

    testsupport::ProgramStreams closedInput;  // the program starts without it
    closedInput.closed = {0};
    result = testsupport::runProgram({TARNEL_BINARY, "OUTPUT=c.pcl", "-"}, closedInput);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find("\nno files matching -\nusage: "), std::string::npos)
        << result.errors;

    std::string megabyte;
    for (int line = 0; megabyte.size() < (1u << 20); ++line)
        megabyte += "\tline " + std::to_string(line) + " of a text that comes through a pipe\n";
    piped = {};
    piped.input = megabyte;
    piped.inputThroughPipe = true;
    const testsupport::ProgramResult small =
        testsupport::runProgram({TARNEL_BINARY, "OUTPUT=/dev/null", "-"}, piped);
    piped.inputRepeats = 200;
    const testsupport::ProgramResult large =
        testsupport::runProgram({TARNEL_BINARY, "OUTPUT=/dev/null", "-"}, piped);
    EXPECT_EQ(small.status, 0) << small.errors;
    EXPECT_EQ(large.status, 0) << large.errors;
    EXPECT_NE(large.errors.find(" files occupying " + std::to_string(200 * megabyte.size())),
              std::string::npos)
        << large.errors;
    EXPECT_LE(large.peakKilobytes, small.peakKilobytes + small.peakKilobytes / 10)
        << small.peakKilobytes << " KiB for 1 MB";
}

// A PDF whose paper (PAPERSIZE here) is none of Letter, Legal and A4 is on Letter, and the
// console says so once, when its first sheet begins: with the job's last bytes for a short
// one, at its end for a PDF of one blank sheet. PCL names no paper.
TEST_F(Driver, APaperThatIsNotLetterLegalOrA4IsSaid)
{
    file("a.c", "x\n");
    const std::string a3 =
        "\nthe PDF is on Letter paper: tarnel prints on Letter, Legal or A4, not a3?\n";
    const std::string count = "\n1 files occupying 2 bytes\n";
    Stamp a;
    a.name = "A", a.extension = "C", a.size = 2;
    struct Case {
        std::string paper;
        std::vector<std::string> arguments;
        std::string tail;  // the console from A.C's line (or the mask's) on
    };
    const Case cases[] = {
        {"a3\033", {"A.C", "OUTPUT=a.pdf"}, consoleLine(a, 1, 2, 1) + a3 + count},
        {"a3\033", {"A.C", "A.C", "OUTPUT=a.pdf"}, consoleLine(a, 1, 2, 1) + a3 + count},
        {"a3\033", {"NONE.C", "OUTPUT=a.pdf"}, a3 + "\nno files matching NONE.C"},
        {"A4", {"A.C", "OUTPUT=a.pdf"}, consoleLine(a, 1, 2, 1) + count},
        {"a3\033", {"A.C", "OUTPUT=a.pcl"}, consoleLine(a, 1, 2, 1) + count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper + " " + c.arguments[0] + " " + c.arguments.back());
        ScopedVariable paper{"PAPERSIZE", c.paper};
        freshRun();
        EXPECT_EQ(runWith(c.arguments), 0);
        EXPECT_NE(console.find(kTime + c.tail), std::string::npos) << console;
    }
    ScopedVariable paper{"PAPERSIZE", "a3"};
    freshRun();
    EXPECT_EQ(runWith({"A.C", "OUTPUT=a.pdf"}), 0);
    EXPECT_NE(readBytes("a.pdf").find("/MediaBox [0 0 792 612 ]"), std::string::npos);
}

struct SplitCase {
    std::string mask, slashed, drive, directory;
};

TEST_F(Driver, SplitMaskGivesDriveAndDirectoryTexts)
{
    const SplitCase cases[] = {
        {"C:\\SRC\\*.C", "C:/SRC/*.C", "C:", "/SRC/"},
        {"*.C", "*.C", "", ""},
        {"C:*.C", "C:*.C", "C:", ""},
        {"SRC\\*.C", "SRC/*.C", "", "SRC/"},
        {"a/b\\c/*.x", "a/b/c/*.x", "", "a/b/c/"},
        {"\\*.*", "/*.*", "", "/"},
        {"a/b:c", "a/b:c", "a/b:", ""},  // no DOS path; nothing is found for it
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.mask);
        std::string mask = c.mask;
        const MaskParts parts = splitMask(mask);
        EXPECT_EQ(mask, c.slashed);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.directory, c.directory);
    }
}

TEST(BitField, DecodesThePackedTimeAndDate)
{
    struct Case {
        uint32_t value;
        int first, count;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x7320, 11, 5, 14},
        {0x7320, 5, 6, 25},
        {0x14E4, 9, 7, 10},
        {0x14E4, 5, 4, 7},
        {0x14E4, 0, 5, 4},
        {0xBF7D, 11, 5, 23},  // hours 16 to 23 come out positive
        {0xFFFFFFFF, 0, 32, 0xFFFFFFFF},
        {0x80000000, 31, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitField(c.value, c.first, c.count), c.expected) << c.value << " " << c.first;
}

struct IndexNameCase {
    std::string indexName;
    fs::path file;  // where the name leads, under the folder
    std::string directory, name, extension;
};

TEST_F(Driver, ListIndexSplitsTheNameAndListsThatFile)
{
    fs::create_directories(folder / "a");
    ScopedVariable driveA("DOS_DRIVE_A", (folder / "a").string());
    const IndexNameCase cases[] = {
        {"IDX.LST", "IDX.LST", "", "IDX", "LST"},
        {"A:IDX.LST", "a/IDX.LST", "A:", "IDX", "LST"},
        {"SUB\\DIR\\X.Y", "sub/dir/X.Y", "SUB/DIR/", "X", "Y"},
        {"out/listing.idx", "out/listing.idx", "", "out/listing", "idx"},
        {"LONGERNAME.TEXT", "LONGERNAME.TEXT", "", "LONGERNAME", "TEXT"},
        {"NOEXT", "NOEXT", "", "NOEXT", ""},
    };
    for (const IndexNameCase& c : cases) {
        SCOPED_TRACE(c.indexName);
        file(c.file, "line\n");
        run.settings.label = "*.C";
        run.entry = FileEntry{};
        run.entry.year = 11;
        testsupport::resetPage(run);
        startJob(run.page, run.settings, run.nullSink);
        run.page.jobHalves = 7;
        run.page.sheetNumber = 4;
        std::string indexName = c.indexName;
        EXPECT_EQ(listIndex(run, indexName, kIndexNameCapacity, run.entry), 0);
        EXPECT_EQ(run.entry.directory, c.directory);
        EXPECT_EQ(run.entry.drive, "");
        EXPECT_EQ(run.entry.name, c.name);
        EXPECT_EQ(run.entry.extension, c.extension);
        EXPECT_EQ(run.entry.size, 0);
        EXPECT_EQ(run.entry.year, 11);        // the date of the last file listed stays
        EXPECT_EQ(run.page.sheetNumber, 1u);  // counted from 1 anew
        std::string slashed = c.indexName;
        for (char& ch : slashed)
            if (ch == '\\')
                ch = '/';
        EXPECT_EQ(indexName, slashed + " for *.C");
        EXPECT_EQ(run.settings.label, slashed + " for *.C");
    }
}

TEST_F(Driver, ListIndexExtendsTheLabelOnlyBelowTheCapacity)
{
    file("IDX.LST", "");
    struct Case {
        size_t labelLength;
        bool extended;
    };
    // 7 + label + 5 must stay below 144.
    for (const Case& c : {Case{131, true}, Case{132, false}, Case{0, true}}) {
        SCOPED_TRACE(c.labelLength);
        const std::string label(c.labelLength, 'L');
        run.settings.label = label;
        testsupport::resetPage(run);
        startJob(run.page, run.settings, run.nullSink);
        std::string indexName = "IDX.LST";
        listIndex(run, indexName, kIndexNameCapacity, run.entry);
        EXPECT_EQ(indexName, c.extended ? "IDX.LST for " + label : "IDX.LST");
        EXPECT_EQ(run.settings.label, c.extended ? "IDX.LST for " + label : label);
    }
}

TEST_F(Driver, ListIndexBeginsWithAFormFeedEvenWhenTheFileIsMissing)
{
    run.page.sheetNumber = 3;
    std::string indexName = "GONE.IDX";
    EXPECT_EQ(listIndex(run, indexName, kIndexNameCapacity, run.entry), -1);
    streamFlush(run.printer.stream);
    streamFlush(run.console);
    EXPECT_EQ(printed, "\f");
    EXPECT_EQ(console, "\ncannot open file GONE.IDX");
    EXPECT_EQ(run.page.sheetNumber, 0u);
}

TEST_F(Driver, LongArgumentsAndOddMasksDoNotUpsetTheRun)
{
    const std::string longName(10000, 'x');
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{longName + "\\*.C"},
                                               {"LABEL=" + longName, "INDEX=" + longName, "*.C"},
                                               {"::::"},
                                               {"C:"},
                                               {"\\"},
                                               {"=3"},
                                               {"?:*.*"},
                                               {"*.*\\"}}) {
        ListingRun fresh;
        std::string out, errors, standard;
        testsupport::startMemoryRun(
            fresh, {.printed = &out, .console = &errors, .standardOutput = &standard});
        std::vector<std::string> all = arguments;
        all.insert(all.begin(), "tarnel");
        EXPECT_EQ(runListing(fresh, all), 0);
        streamFlush(fresh.console);
        EXPECT_NE(errors.find("\nno files matching "), std::string::npos);
    }
}

}  // namespace
