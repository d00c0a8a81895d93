// The four programs as a user starts them: --help and --version, and closed standard
// descriptors, which must never let a file the program opens become a standard stream.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

using testsupport::ProgramResult;
using testsupport::ProgramStreams;
using testsupport::runProgram;
using testsupport::ScopedVariable;

namespace {

struct Program {
    const char* name;
    const char* binary;
};

const Program kPrograms[] = {
    {"tarnel", TARNEL_BINARY},
    {"menudemo", MENUDEMO_BINARY},
    {"vostrim", VOSTRIM_BINARY},
    {"dravel", DRAVEL_BINARY},
};

// In a folder of its own, without a display or a print server, so that a program that
// did more than answer would be seen (a window that fails, a file, a job refused).
class Conventions : public ::testing::Test {
protected:
    testsupport::WorkingFolder work{"conventions_test"};
    ScopedVariable display{"DISPLAY", std::nullopt};
    ScopedVariable wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedVariable video{"SDL_VIDEODRIVER", std::nullopt};
    ScopedVariable server{"CUPS_SERVER", (work.path() / "no-server").string()};
    ScopedVariable epoch{"SOURCE_DATE_EPOCH", "1000000000"};
    ScopedVariable zone{"TZ", "UTC"};
};

bool folderIsEmpty(const fs::path& folder)
{
    return fs::directory_iterator(folder) == fs::directory_iterator();
}

}  // namespace

TEST_F(Conventions, VersionIsTheProgramAndTheProjectVersion)
{
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        ProgramResult r = runProgram({p.binary, "--version"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(p.name) + " " PROJECT_VERSION_TEXT "\n");
        EXPECT_EQ(r.errors, "");
        EXPECT_TRUE(folderIsEmpty(work.path()));
    }
}

TEST_F(Conventions, HelpIsTheUsageTextOnStandardOutput)
{
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        ProgramResult r = runProgram({p.binary, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
        EXPECT_NE(r.out.find(p.name), std::string::npos) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_TRUE(folderIsEmpty(work.path()));
    }
}

TEST_F(Conventions, TarnelAndVostrimHelpIsTheirOwnUsageText)
{
    // Without arguments both write their usage text to standard error; tarnel's --help
    // follows it with a part of its own on the host.
    for (const char* binary : {TARNEL_BINARY, VOSTRIM_BINARY}) {
        SCOPED_TRACE(binary);
        ProgramResult usage = runProgram({binary});
        ProgramResult help = runProgram({binary, "--help"});
        EXPECT_NE(usage.status, 0);
        EXPECT_FALSE(usage.errors.empty());
        EXPECT_EQ(help.out.rfind(usage.errors, 0), 0u);
    }
    EXPECT_EQ(runProgram({VOSTRIM_BINARY, "--help"}).out, runProgram({VOSTRIM_BINARY}).errors);
    ProgramResult help = runProgram({TARNEL_BINARY, "--help"});
    EXPECT_EQ(help.out.rfind("\nusage: " TARNEL_BINARY " options filemask\nvalid options are:", 0),
              0u);
    const std::string banner = "\n\ntarnel version C\n\nOn Linux:\n";
    EXPECT_NE(help.out.find(banner), std::string::npos);
    EXPECT_NE(help.out.find("\nEnvironment:\n"), std::string::npos);
    EXPECT_NE(help.out.find("\nExamples:\n"), std::string::npos);
}

// tarnel: --help or --version anywhere before a "--" answers alone, --help first, and
// nothing is made or printed; after "--" it is a mask like any other.
TEST_F(Conventions, TarnelAnswersHelpOrVersionAmongOtherArguments)
{
    const ProgramResult help = runProgram({TARNEL_BINARY, "--help"});
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"OUTPUT=job.pcl", "--help"}, help.out},
        {{"main.c", "--version", "-2", "--help", "INDEX=i.idx"}, help.out},
        {{"-o", "x.ps", "--version", "--", "--help"}, "tarnel " PROJECT_VERSION_TEXT "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), TARNEL_BINARY);
        ProgramResult r = runProgram(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.errors, "");
        EXPECT_TRUE(folderIsEmpty(work.path()));
    }
    // After "--", "--help" is a mask: a listing into OUTPUT= that finds no file.
    ProgramResult r = runProgram({TARNEL_BINARY, "OUTPUT=job.pcl", "--", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.errors.find("\nno files matching --help"), std::string::npos) << r.errors;
    EXPECT_TRUE(fs::exists(work.path() / "job.pcl"));
}

// A habit from other tools never prints: the first argument that begins with '-' ends
// the run before anything is opened, with its message and 255 (no print server is
// reached, so a job would have been seen as an error). After "--" such names are files.
TEST_F(Conventions, TarnelRefusesDashOptionsAndListsDashFilesAfterTheDoubleDash)
{
    const std::string tail = ": tarnel takes NAME=value options (see tarnel --help)\n";
    const std::vector<std::vector<std::string>> runs = {
        {"-o", "x.ps", "main.c"}, {"OUTPUT=w.pcl", "-2", "--line-numbers"}, {"-h"}};
    for (const std::vector<std::string>& run : runs) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.begin(), TARNEL_BINARY);
        const std::string named = run[0].front() == '-' ? run[0] : run[1];
        SCOPED_TRACE(named);
        ProgramResult r = runProgram(arguments);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.errors, "\nunknown option " + named + tail);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(folderIsEmpty(work.path()));
    }

    std::ofstream(work.path() / "-notes.txt") << "a note\n";
    ProgramResult r = runProgram({TARNEL_BINARY, "OUTPUT=w.pcl", "--", "-notes.txt", "--"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.errors.find("\n  -NOTES.TXT p    1;     2 lines (1 page halves) \n"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("\nno files matching --\n1 files occupying 7 bytes\n"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(testsupport::readBytes(work.path() / "w.pcl").find("a note"), std::string::npos);
}

TEST_F(Conventions, AnythingBesideTheSwitchKeepsItsMeaningForTheOtherPrograms)
{
    EXPECT_EQ(runProgram({VOSTRIM_BINARY, "--version", "1"}).out, "");  // n = 0
    ProgramResult negative = runProgram({VOSTRIM_BINARY, "-1"});        // a number, n = -1
    EXPECT_EQ(negative.status, 0);
    EXPECT_EQ(negative.errors, "");
    EXPECT_EQ(negative.out, runProgram({VOSTRIM_BINARY, "0"}).out);
}

TEST_F(Conventions, ClosedStandardDescriptorsKeepTheConsoleOutOfTheJob)
{
    std::ofstream(work.path() / "A.TXT") << "one line\n";
    ProgramResult open = runProgram({TARNEL_BINARY, "OUTPUT=open.pcl", "A.TXT"});
    ASSERT_EQ(open.status, 0);
    const std::string job = testsupport::readBytes(work.path() / "open.pcl");
    ASSERT_NE(job.find("one line"), std::string::npos);
    for (const std::vector<int>& closed :
         std::vector<std::vector<int>>{{0}, {1}, {2}, {1, 2}, {0, 1, 2}}) {
        const std::string name =
            "closed" + std::to_string(closed.size()) + std::to_string(closed.front()) + ".pcl";
        SCOPED_TRACE(name);
        ProgramStreams streams;
        streams.closed = closed;
        ProgramResult r = runProgram({TARNEL_BINARY, "OUTPUT=" + name, "A.TXT"}, streams);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(testsupport::readBytes(work.path() / name), job);
    }
}

// A closed standard input or console takes nothing from a program's run.
TEST_F(Conventions, ClosedInputAndConsoleDiscardWhatTheyWouldHaveShown)
{
    ProgramStreams streams;
    streams.closed = {0, 2};
    const std::vector<std::vector<std::string>> runs = {{VOSTRIM_BINARY, "3", "1"},
                                                        {DRAVEL_BINARY},
                                                        {VOSTRIM_BINARY, "--version"},
                                                        {DRAVEL_BINARY, "--help"},
                                                        {MENUDEMO_BINARY, "--version"}};
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(runProgram(arguments, streams).status, 0);
    }
}

// A SOURCE_DATE_EPOCH that is no whole number is refused by every program that reads the
// clock, before anything else; dravel reads none.
TEST_F(Conventions, AClockSettingThatIsNoNumberIsRefusedAtStart)
{
    ScopedVariable junk{"SOURCE_DATE_EPOCH", "12abc"};
    std::ofstream(work.path() / "A.TXT") << "one line\n";
    const std::string line = "SOURCE_DATE_EPOCH must be a whole number of seconds, not 12abc\n";
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{TARNEL_BINARY, "OUTPUT=job.pcl", "A.TXT"}, "\ncannot print: " + line},
        {{VOSTRIM_BINARY, "3", "1"}, line},
        {{MENUDEMO_BINARY}, line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ProgramResult r = runProgram(c.arguments);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(work.path() / "job.pcl"));
    EXPECT_EQ(runProgram({DRAVEL_BINARY}).status, 0);
}

// OUTPUT=- with standard output closed loses the job: a failed write, reported as one.
TEST_F(Conventions, TarnelReportsAJobThatAClosedStandardOutputLost)
{
    std::ofstream(work.path() / "A.TXT") << "one line\n";
    ProgramStreams streams;
    streams.closed = {1};
    for (const char* format : {"pcl", "pdf"}) {
        SCOPED_TRACE(format);
        ScopedVariable forced{"TARNEL_FORMAT", format};
        ProgramResult r = runProgram({TARNEL_BINARY, "OUTPUT=-", "A.TXT"}, streams);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.errors.find("\ncannot write output file -: Bad file descriptor"),
                  std::string::npos)
            << r.errors;
    }
}

// The matrix, the report and an answer to --help are lost as well to a closed standard
// output: said, status 2.
TEST_F(Conventions, TheOtherProgramsReportWhatAClosedStandardOutputLost)
{
    ProgramStreams streams;
    streams.closed = {1};
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{VOSTRIM_BINARY, "3", "1"}, "vostrim: cannot write the matrix: Bad file descriptor\n"},
        {{DRAVEL_BINARY}, "dravel: cannot write the report: Bad file descriptor\n"},
        {{MENUDEMO_BINARY, "--help"},
         "menudemo: cannot write to standard output: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ProgramResult r = runProgram(c.arguments, streams);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, c.errors);
    }
}

// Library settings that name no regular file of sensible size (a device, a pipe, a large
// file) are not passed on: the paper is then as when none is set (Letter), the fonts the
// default ones. A sound one is still read.
TEST_F(Conventions, TarnelPassesNoUnsoundFileSettingsToItsLibraries)
{
    std::ofstream(work.path() / "A.TXT") << "one line\n";
    std::ofstream(work.path() / "legal.conf") << "legal\n";
    std::ofstream(work.path() / "large.conf") << "legal\n" << std::string(5000, '#') << "\n";
    ASSERT_EQ(::mkfifo((work.path() / "pipe.conf").c_str(), 0600), 0);
    ScopedVariable size{"PAPERSIZE", std::nullopt};
    const auto pageSize = [&](const char* variable, const std::optional<std::string>& value) {
        ScopedVariable setting{variable, value};
        ProgramResult r = runProgram({TARNEL_BINARY, "OUTPUT=job.pdf", "A.TXT"});
        EXPECT_EQ(r.status, 0) << r.errors;
        const std::string info = runProgram({"/usr/bin/pdfinfo", "job.pdf"}).out;
        const size_t at = info.find("Page size:");
        return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
    };
    const std::string letter = "Page size:       792 x 612 pts (letter)";
    const std::string unset = pageSize("FONTCONFIG_FILE", std::nullopt);
    ASSERT_FALSE(unset.empty());
    EXPECT_NE(pageSize("PAPERCONF", (work.path() / "legal.conf").string()).find("1008 x 612"),
              std::string::npos);
    for (const std::string& junk : {std::string("/dev/zero"), (work.path() / "pipe.conf").string(),
                                    (work.path() / "large.conf").string()}) {
        SCOPED_TRACE(junk);
        EXPECT_EQ(pageSize("PAPERCONF", junk), letter);
        EXPECT_EQ(pageSize("FONTCONFIG_FILE", junk), unset);
    }
}
