// Start-up conventions: closed standard descriptors get /dev/null, and the --help and
// --version answers.
#include "host/dos/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isNullDevice(int fd)
{
    struct stat held, null;
    return ::fstat(fd, &held) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(held.st_mode) &&
           held.st_rdev == null.st_rdev;
}

}  // namespace

TEST(StandardDescriptors, EveryClosedOneIsOpenedOnTheNullDevice)
{
    // The test's own streams are kept aside meanwhile; nothing is written until they
    // are back.
    int saved[3];
    for (int fd = 0; fd < 3; ++fd)
        saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    bool opened[3] = {false, false, false};
    bool keptOpen = false;
    int next = -1;
    for (const std::vector<int>& closed :
         std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 2}, {0, 1, 2}}) {
        for (int fd : closed)
            ::close(fd);
        keptOpen = keepStandardDescriptorsOpen();
        for (int fd : closed)
            opened[fd] = isNullDevice(fd);
        next = ::open("/dev/null", O_RDONLY);  // a later file is no standard stream
        ::close(next);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(saved[fd], fd);
        EXPECT_TRUE(keptOpen);
        for (int fd : closed)
            EXPECT_TRUE(opened[fd]) << "descriptor " << fd;
        EXPECT_GT(next, 2);
    }
    for (int fd = 0; fd < 3; ++fd)
        ::close(saved[fd]);
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone)
{
    struct stat before, after;
    ASSERT_EQ(::fstat(1, &before), 0);
    EXPECT_TRUE(keepStandardDescriptorsOpen());
    ASSERT_EQ(::fstat(1, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

struct AskedCase {
    std::vector<std::string> arguments;
    std::string_view asked;
};

TEST(HelpAndVersion, AskedAloneOnlyByExactlyOneOfTheTwoArguments)
{
    const AskedCase cases[] = {
        {{"p", "--help"}, "--help"},
        {{"p", "--version"}, "--version"},
        {{"p"}, ""},
        {{"p", "--help", "x"}, ""},
        {{"p", "x", "--help"}, ""},
        {{"p", "--HELP"}, ""},
        {{"p", "-h"}, ""},
        {{"p", "--help="}, ""},
        {{"p", "--versio"}, ""},
        {{"p", "--version", ""}, ""},
        {{}, ""},
    };
    for (const AskedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(helpOrVersionAsked(c.arguments, HelpPlace::Alone), c.asked);
    }
}

TEST(HelpAndVersion, AskedWhereverItStandsBeforeADoubleDash)
{
    const AskedCase cases[] = {
        {{"tarnel", "--help"}, "--help"},
        {{"tarnel", "--version"}, "--version"},
        {{"tarnel", "main.c", "--help", "OUTPUT=w.pcl"}, "--help"},
        {{"tarnel", "--version", "-2", "--help"}, "--help"},  // --help first
        {{"tarnel", "-o", "x.ps", "--version"}, "--version"},
        {{"tarnel", "a.c", "--version", "--", "--help"}, "--version"},
        {{"tarnel", "--", "--help"}, ""},
        {{"tarnel", "--", "--", "--version"}, ""},
        {{"tarnel", "--HELP", "--versio", "-help", "--help=x"}, ""},
        {{"tarnel"}, ""},
        {{}, ""},
        {{"--help"}, ""},  // the program's path is no argument
    };
    for (const AskedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(helpOrVersionAsked(c.arguments, HelpPlace::BeforeDoubleDash), c.asked);
    }
}

TEST(HelpAndVersion, TheFirstDoubleDashEndsTheArgumentsThatAreRuled)
{
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(doubleDashAt(Arguments{"p", "a", "--", "b", "--"}), 2u);
    EXPECT_EQ(doubleDashAt(Arguments{"--", "a"}), 2u);  // the path is no argument
    EXPECT_EQ(doubleDashAt(Arguments{"p", "a"}), 2u);
    EXPECT_EQ(doubleDashAt(Arguments{}), 0u);
}

TEST(HelpAndVersion, AnswersOnTheOutputAndReportsAFailedOne)
{
    std::string out, errors;
    OutStream output, console;
    attachMemory(output, out, false);
    attachMemory(console, errors, false);
    EXPECT_EQ(answerHelpOrVersion("--help", "prog", "usage: prog\n", output, console), 0);
    EXPECT_EQ(answerHelpOrVersion("--version", "prog", "usage: prog\n", output, console), 0);
    EXPECT_EQ(out, "usage: prog\nprog " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(errors, "");

    OutStream full;
    ASSERT_TRUE(createFileStream(full, "/dev/full", false));
    EXPECT_EQ(answerHelpOrVersion("--version", "prog", "", full, console), 2);
    streamClose(full);
    EXPECT_EQ(errors, "prog: cannot write to standard output: No space left on device\n");
}
