// Start-up conventions: closed standard descriptors get /dev/null, and the --help and
// --version answers.
#include "host/dos/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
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

TEST(HelpAndVersion, OnlyExactlyOneOfTheTwoArguments)
{
    using Arguments = std::vector<std::string>;
    EXPECT_TRUE(isHelpOrVersion(Arguments{"p", "--help"}));
    EXPECT_TRUE(isHelpOrVersion(Arguments{"p", "--version"}));
    for (const Arguments& other :
         {Arguments{"p"}, Arguments{"p", "--help", "x"}, Arguments{"p", "x", "--help"},
          Arguments{"p", "--HELP"}, Arguments{"p", "-h"}, Arguments{"p", "--help="},
          Arguments{"p", "--versio"}, Arguments{"p", "--version", ""}})
        EXPECT_FALSE(isHelpOrVersion(other)) << other.size() << " " << other.back();
}

TEST(HelpAndVersion, AnswersOnTheOutputAndReportsAFailedOne)
{
    std::string out, errors;
    OutStream output, console;
    attachMemory(output, out, false);
    attachMemory(console, errors, false);
    EXPECT_EQ(answerHelpOrVersion({"p", "--help"}, "prog", "usage: prog\n", output, console), 0);
    EXPECT_EQ(answerHelpOrVersion({"p", "--version"}, "prog", "usage: prog\n", output, console), 0);
    EXPECT_EQ(out, "usage: prog\nprog " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(errors, "");

    OutStream full;
    ASSERT_TRUE(createFileStream(full, "/dev/full", false));
    EXPECT_EQ(answerHelpOrVersion({"p", "--version"}, "prog", "", full, console), 2);
    streamClose(full);
    EXPECT_EQ(errors, "prog: cannot write to standard output: No space left on device\n");
}
