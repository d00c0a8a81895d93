// dravel: the drive choice and the report against a DOS of the test's own, the host's
// answers, write failures and --help or --version.
#include "freespace/dravel.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <sys/statvfs.h>

namespace {

// A DOS that answers like the example machine: drive C current, and every drive from
// A to Z with 4 sectors per cluster of 512 bytes and freeClusters available.
struct ExampleMachine {
    int askedDrive = -1;
    uint64_t freeClusters = 1000;
};

int driveC(void*) { return 2; }

DiskSpace exampleAnswer(void* context, uint8_t drvno)
{
    auto& machine = *static_cast<ExampleMachine*>(context);
    machine.askedDrive = drvno;
    DiskSpace space;
    if (drvno > 26)
        return space;  // invalid drive
    space.availableClusters = machine.freeClusters;
    space.totalClusters = 5000;
    space.bytesPerSector = 512;
    space.sectorsPerCluster = 4;
    return space;
}

struct Report {
    int status;
    std::string text;
};

Report runOn(std::vector<std::string> arguments, const FreeSpaceDos& dos)
{
    std::string text, errorText;
    OutStream out, errors;
    attachMemory(out, text, false);
    attachMemory(errors, errorText, false);
    arguments.insert(arguments.begin(), "dravel");
    int status = runDravel(arguments, dos, out, errors);
    streamFlush(out);
    EXPECT_EQ(errorText, "");  // dravel writes only to standard output
    return {status, text};
}

FreeSpaceDos exampleDos(ExampleMachine& machine)
{
    FreeSpaceDos dos;
    dos.currentDrive = driveC;
    dos.freeSpace = exampleAnswer;
    dos.context = &machine;
    return dos;
}

}  // namespace

TEST(Dravel, DriveChoiceAndReport)
{
    struct Case {
        std::vector<std::string> arguments;
        int drvno;
        std::string expected;
        int status;
    };
    const Case cases[] = {
        {{}, 0, "Space available on drive C: = 2048000\n", 0},
        {{""}, 0, "Space available on drive C: = 2048000\n", 0},
        {{"a"}, 1, "Space available on drive A: = 2048000\n", 0},
        {{"A"}, 1, "Space available on drive A: = 2048000\n", 0},
        {{"a:"}, 1, "Space available on drive A: = 2048000\n", 0},
        {{"c:\\whatever"}, 3, "Space available on drive C: = 2048000\n", 0},
        {{"d", "e"}, 4, "Space available on drive D: = 2048000\n", 0},
        {{"@"}, 0, "Space available on drive @: = 2048000\n", 0},
        {{"1"}, 241, "Can't determine available space", 1},
        {{"\xE9"}, 0xE9 - 64, "Can't determine available space", 1},  // not upper-cased
    };
    for (const Case& c : cases) {
        ExampleMachine machine;
        Report r = runOn(c.arguments, exampleDos(machine));
        std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(machine.askedDrive, c.drvno) << label;
        EXPECT_EQ(r.text, c.expected) << label;
        EXPECT_EQ(r.status, c.status) << label;
    }
}

TEST(Dravel, ZeroAndHugeFreeSpace)
{
    ExampleMachine empty;
    empty.freeClusters = 0;
    EXPECT_EQ(runOn({"a"}, exampleDos(empty)).text, "Space available on drive A: = 0\n");
    // 2^32 bytes and more are reported whole, not modulo 2^32.
    ExampleMachine large;
    large.freeClusters = 4194304;  // * 2048 bytes = 8589934592 = 2^33
    EXPECT_EQ(runOn({}, exampleDos(large)).text, "Space available on drive C: = 8589934592\n");
}

namespace {

uint64_t statvfsFree(const char* path)
{
    struct statvfs info;
    EXPECT_EQ(::statvfs(path, &info), 0);
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

uint64_t reportedBytes(const std::string& text)
{
    size_t at = text.find("= ");
    EXPECT_NE(at, std::string::npos) << text;
    return std::stoull(text.substr(at + 2));
}

uint64_t distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

using testsupport::ScopedVariable;

}  // namespace

TEST(DravelHost, CurrentDriveIsTheWorkingDirectoryFileSystem)
{
    Report r = runOn({}, hostFreeSpaceDos());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.rfind("Space available on drive C: = ", 0), 0u) << r.text;
    // Other processes may write meanwhile: allow a small drift.
    EXPECT_LT(distance(reportedBytes(r.text), statvfsFree(".")), 64u << 20);
    EXPECT_EQ(runOn({"c:"}, hostFreeSpaceDos()).text.rfind("Space available on drive C: = ", 0), 0u);
}

TEST(DravelHost, LettersNameDrivesOnlyWithTheirVariable)
{
    {
        ScopedVariable driveQ("DOS_DRIVE_Q", std::nullopt);
        Report missing = runOn({"q"}, hostFreeSpaceDos());
        EXPECT_EQ(missing.text, "Can't determine available space");
        EXPECT_EQ(missing.status, 1);
    }
    {
        ScopedVariable driveQ("DOS_DRIVE_Q", "/tmp");
        Report present = runOn({"q:"}, hostFreeSpaceDos());
        EXPECT_EQ(present.status, 0);
        EXPECT_EQ(present.text.rfind("Space available on drive Q: = ", 0), 0u) << present.text;
        EXPECT_LT(distance(reportedBytes(present.text), statvfsFree("/tmp")), 64u << 20);
    }
    {
        ScopedVariable driveQ("DOS_DRIVE_Q", "/nonexistent/directory");
        EXPECT_EQ(runOn({"q"}, hostFreeSpaceDos()).text, "Can't determine available space");
    }
    EXPECT_EQ(runOn({"1"}, hostFreeSpaceDos()).text, "Can't determine available space");
    EXPECT_EQ(runOn({"@"}, hostFreeSpaceDos()).text.rfind("Space available on drive @: = ", 0), 0u);
}

namespace {

bool refuseEverything(void*, const char*, size_t) { return false; }

}  // namespace

TEST(Dravel, AReportThatCannotBeWrittenEndsWithStatus2)
{
    for (const char* drive : {"a", "1"}) {  // the report and the invalid-drive message
        SCOPED_TRACE(drive);
        ExampleMachine machine;
        std::string errorText;
        OutStream out, errors;
        attachSink(out, refuseEverything, nullptr, false);
        attachMemory(errors, errorText, false);
        EXPECT_EQ(runDravel({"dravel", drive}, exampleDos(machine), out, errors), 2);
        EXPECT_EQ(errorText, "dravel: cannot write the report: Input/output error\n");
    }
}

TEST(Dravel, HelpAndVersionAnswerAloneAndOnlyAlone)
{
    const std::string usage =
        "usage: dravel [drive]\n"
        "reports the bytes free on a drive (C, c or C:), the current drive when none is given\n";
    ExampleMachine machine;
    Report help = runOn({"--help"}, exampleDos(machine));
    EXPECT_EQ(help.text, usage);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(machine.askedDrive, -1);  // no drive was asked about
    Report version = runOn({"--version"}, exampleDos(machine));
    EXPECT_EQ(version.text, "dravel " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(machine.askedDrive, -1);
    // With anything beside it, "--help" is a drive text like any other: '-' is 237.
    EXPECT_EQ(runOn({"--help", "c"}, exampleDos(machine)).text, "Can't determine available space");
    EXPECT_EQ(machine.askedDrive, 237);
    EXPECT_EQ(runOn({"--HELP"}, exampleDos(machine)).status, 1);
}

TEST(DravelProgram, AFullDiskIsReported)
{
    testsupport::ProgramStreams streams;
    streams.standardOutputPath = "/dev/full";
    testsupport::ProgramResult r = testsupport::runProgram({DRAVEL_BINARY}, streams);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "dravel: cannot write the report: No space left on device\n");
}

TEST(DravelHost, ADriveVariableNamingAFileOrADeviceNamesNoDrive)
{
    testsupport::WorkingFolder work{"dravel_test"};
    std::ofstream(work.path() / "plain.txt") << "x";
    for (const std::string& value :
         {(work.path() / "plain.txt").string(), std::string("/dev/null")}) {
        SCOPED_TRACE(value);
        ScopedVariable driveQ("DOS_DRIVE_Q", value);
        Report r = runOn({"q"}, hostFreeSpaceDos());
        EXPECT_EQ(r.text, "Can't determine available space");
        EXPECT_EQ(r.status, 1);
    }
}
