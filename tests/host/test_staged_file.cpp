// Output files put in place only whole: the name keeps its old file until the commit,
// an existing file is never emptied before it, and is replaced by rename only where that
// keeps it what it was (else written over in place); a discard or a stop signal leaves it
// (and the folder) as it was, and what a process killed outright left beside a name goes
// with the next staging for that name. Each case with unnamed stagings and without.
#include "host/dos/staged_file.h"
#include "host/dos/stop_signals.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr uid_t kNobody = 65534;

class StagedFileFolder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        allowUnnamedStaging(GetParam());
        std::string pattern = testing::TempDir() + "staged_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directory(folder / "tmp");
    }
    void TearDown() override
    {
        allowUnnamedStaging(true);
        fs::remove_all(folder);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::vector<std::string> names(const fs::path& where) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(where))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> names() const { return names(folder); }

    static void writeAll(int fd, const std::string& bytes)
    {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    static struct stat statOf(const std::string& name)
    {
        struct stat info {};
        EXPECT_EQ(::stat(name.c_str(), &info), 0) << name;
        return info;
    }

    // A child that stages name, writes half a job and waits; its process number.
    pid_t stagingChild(const std::string& name)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            StagedFile staged;
            const int fd = openStagedFile(staged, name);
            if (fd < 0 || ::write(fd, "half", 4) != 4 || ::write(ready[1], "r", 1) != 1)
                ::_exit(3);
            for (;;)
                ::pause();
        }
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return child;
    }
    static void kill9(pid_t child)
    {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    fs::path folder;
    testsupport::ScopedVariable temporary{"TMPDIR", std::nullopt};
};

INSTANTIATE_TEST_SUITE_P(Unnamed, StagedFileFolder, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(Named, StagedFileFolder, ::testing::Values(false));

TEST_P(StagedFileFolder, TheOldFileStaysUntilTheCommitAndADiscardKeepsIt)
{
    writeFile(folder / "out.pcl", "old");
    for (bool commit : {false, true}) {
        StagedFile staged;
        int fd = openStagedFile(staged, path("out.pcl"));
        ASSERT_GE(fd, 0);
        writeAll(fd, "new");
        ::close(fd);
        EXPECT_EQ(testsupport::readBytes(folder / "out.pcl"), "old");
        if (commit)
            EXPECT_TRUE(commitStagedFile(staged));
        else
            discardStagedFile(staged);
        EXPECT_EQ(testsupport::readBytes(folder / "out.pcl"), commit ? "new" : "old");
        EXPECT_EQ(names(), (std::vector<std::string>{"out.pcl", "tmp"}));
    }
}

TEST_P(StagedFileFolder, ANewNameAppearsOnlyAtTheCommitWithTheUsualMode)
{
    const mode_t mask = ::umask(022);
    StagedFile staged;
    int fd = openStagedFile(staged, path("new.idx"));
    ASSERT_GE(fd, 0);
    writeAll(fd, "index");
    ::close(fd);
    if (GetParam()) {
        EXPECT_EQ(names(), std::vector<std::string>{"tmp"});
    }
    ASSERT_TRUE(commitStagedFile(staged));
    ::umask(mask);
    EXPECT_EQ(testsupport::readBytes(folder / "new.idx"), "index");
    EXPECT_EQ(statOf(path("new.idx")).st_mode & 0777, 0644u);
    EXPECT_EQ(names(), (std::vector<std::string>{"new.idx", "tmp"}));
}

TEST_P(StagedFileFolder, ACommitThatFailsKeepsItsErrorNumberAndLeavesTheName)
{
    StagedFile staged;
    int fd = openStagedFile(staged, path("new.idx"));
    ASSERT_GE(fd, 0);
    writeAll(fd, "index");
    ::close(fd);
    fs::create_directories(folder / "new.idx" / "inside");  // the name taken meanwhile
    EXPECT_FALSE(commitStagedFile(staged));
    EXPECT_EQ(staged.commitError, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder / "new.idx" / "inside"));
    EXPECT_EQ(names(), (std::vector<std::string>{"new.idx", "tmp"}));
}

TEST_P(StagedFileFolder, AReplacedFileKeepsItsModeAndALinkStaysALink)
{
    writeFile(folder / "real.pcl", "old");
    ASSERT_EQ(::chmod(path("real.pcl").c_str(), 0640), 0);
    fs::create_symlink("real.pcl", folder / "link.pcl");
    StagedFile staged;
    int fd = openStagedFile(staged, path("link.pcl"));
    ASSERT_GE(fd, 0);
    writeAll(fd, "new");
    ::close(fd);
    ASSERT_TRUE(commitStagedFile(staged));
    EXPECT_TRUE(fs::is_symlink(folder / "link.pcl"));
    EXPECT_EQ(testsupport::readBytes(folder / "real.pcl"), "new");
    EXPECT_EQ(statOf(path("real.pcl")).st_mode & 0777, 0640u);
}

// A second link, another owner, or a sticky folder of another's: a rename would change
// the file, so the job is staged in the temporary folder and written over the file at the
// commit, which stays the same file (inode, owner, links); a shorter job shortens it.
TEST_P(StagedFileFolder, AFileThatARenameWouldChangeIsWrittenOverInPlace)
{
    fs::create_directory(folder / "sticky");
    ASSERT_EQ(::chown(path("sticky").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path("sticky").c_str(), 01777), 0);
    writeFile(folder / "linked.pcl", "an old job, longer than the new");
    fs::create_hard_link(folder / "linked.pcl", folder / "second.pcl");
    writeFile(folder / "theirs.pcl", "an old job, longer than the new");
    ASSERT_EQ(::chown(path("theirs.pcl").c_str(), kNobody, kNobody), 0);
    writeFile(folder / "sticky/mine.pcl", "an old job, longer than the new");
    ::setenv("TMPDIR", path("tmp").c_str(), 1);
    for (const char* name : {"linked.pcl", "theirs.pcl", "sticky/mine.pcl"}) {
        SCOPED_TRACE(name);
        const struct stat before = statOf(path(name));
        for (bool commit : {false, true}) {
            StagedFile staged;
            const int fd = openStagedFile(staged, path(name));
            ASSERT_GE(fd, 0);
            writeAll(fd, "new job");
            ::close(fd);
            EXPECT_EQ(testsupport::readBytes(path(name)), "an old job, longer than the new");
            if (!GetParam()) {
                EXPECT_EQ(names(folder / "tmp").size(), 1u);  // the staging is there
            }
            if (commit)
                EXPECT_TRUE(commitStagedFile(staged));
            else
                discardStagedFile(staged);
            EXPECT_TRUE(names(folder / "tmp").empty());
        }
        EXPECT_EQ(testsupport::readBytes(path(name)), "new job");
        const struct stat after = statOf(path(name));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
    EXPECT_EQ(testsupport::readBytes(folder / "second.pcl"), "new job");
    EXPECT_EQ(names(), (std::vector<std::string>{"linked.pcl", "second.pcl", "sticky", "theirs.pcl",
                                                 "tmp"}));
    EXPECT_EQ(names(folder / "sticky"), std::vector<std::string>{"mine.pcl"});
}

TEST_P(StagedFileFolder, ADeviceIsWrittenInPlace)
{
    StagedFile staged;
    int fd = openStagedFile(staged, "/dev/null");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(staged.inPlace);
    writeAll(fd, "gone");
    ::close(fd);
    EXPECT_TRUE(commitStagedFile(staged));
}

TEST_P(StagedFileFolder, SameTargetComparesTheFilesTheNamesDenote)
{
    writeFile(folder / "a", "a");
    fs::create_hard_link(folder / "a", folder / "b");
    fs::create_directory(folder / "sub");
    fs::create_symlink("missing", folder / "dangling");
    fs::create_symlink("sub/../missing", folder / "dangling2");
    const struct {
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"a", "b", true},                 // two links of one file
        {"a", "sub/../a", true},          // one name spelled twice
        {"new", "sub/../new", true},      // a new name spelled twice
        {"dangling", "missing", true},    // a dangling link and the name it would create
        {"dangling", "dangling2", true},  // two links to one name to create
        {"new", "sub/new", false},        // the same new name in two folders
        {"a", "new", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.one) + " " + c.other);
        StagedFile one;
        StagedFile other;
        ASSERT_TRUE(planStagedFile(one, path(c.one)));
        ASSERT_TRUE(planStagedFile(other, path(c.other)));
        EXPECT_EQ(stagedSameTarget(one, other), c.same);
        // Planning makes nothing; the opened stagings compare alike.
        EXPECT_FALSE(fs::exists(folder / "missing"));
        int first = openPlannedFile(one);
        int second = openPlannedFile(other);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_EQ(stagedSameTarget(one, other), c.same);
        ::close(first);
        ::close(second);
        discardStagedFile(one);
        discardStagedFile(other);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "dangling", "dangling2", "sub", "tmp"}));
}

// A process stopped by a signal while it writes leaves the old file and no other.
TEST_P(StagedFileFolder, AStopSignalLeavesTheFolderAsItWas)
{
    writeFile(folder / "out.pdf", "old");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StagedFile staged;
            int fd = openStagedFile(staged, path("out.pdf"));
            if (fd >= 0 && ::write(fd, "half", 4) == 4)
                ::raise(signal);
            for (;;)  // the run goes on until the signal ends it
                ::pause();
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(testsupport::readBytes(folder / "out.pdf"), "old");
        EXPECT_EQ(names(), (std::vector<std::string>{"out.pdf", "tmp"}));
    }
}

// A signal that comes while a file is put in place ends the process once it is in place.
TEST(StopSignals, ASignalWaitsForAHeldSection)
{
    testsupport::WorkingFolder work("held");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            StopSignalsHeld held;
            ::raise(SIGTERM);
            ::usleep(100000);
            writeFile("done", "whole");
        }
        for (;;)
            ::pause();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(testsupport::readBytes(work.path() / "done"), "whole");
}

// What a staging killed outright left beside the name is removed by the next staging for
// that name; a live process's staging, and names of other forms, stay.
TEST_P(StagedFileFolder, TheNextStagingRemovesWhatAKilledOneLeft)
{
    writeFile(folder / "out.pcl", "old");
    const pid_t live = stagingChild(path("out.pcl"));
    // A hidden name of a process that is gone (unnamed stagings leave one only when killed
    // between their link and their rename), and names of other forms.
    writeFile(folder / ".out.pcl.2147483000.0", "a dead run's job");
    for (const char* other : {".out.pcl.x.0", ".out.pcl.12", ".other.pcl.2147483000.0"})
        writeFile(folder / other, "not a staging of out.pcl");
    const std::vector<std::string> before = names();
    if (!GetParam()) {
        EXPECT_EQ(before.size(), 7u);  // the live child's hidden staging among them
    }

    StagedFile staged;
    int fd = openStagedFile(staged, path("out.pcl"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    discardStagedFile(staged);
    std::vector<std::string> after = names();
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_FALSE(fs::exists(folder / ".out.pcl.2147483000.0"));
    EXPECT_TRUE(fs::exists(folder / ".out.pcl.x.0"));
    EXPECT_TRUE(fs::exists(folder / ".out.pcl.12"));
    EXPECT_TRUE(fs::exists(folder / ".other.pcl.2147483000.0"));

    // Killed outright: its staging (a hidden name without unnamed files) is left, and goes
    // with the next staging.
    kill9(live);
    fd = openStagedFile(staged, path("out.pcl"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    discardStagedFile(staged);
    EXPECT_EQ(names(), (std::vector<std::string>{".other.pcl.2147483000.0", ".out.pcl.12",
                                                 ".out.pcl.x.0", "out.pcl", "tmp"}));
    EXPECT_EQ(testsupport::readBytes(folder / "out.pcl"), "old");
}

}  // namespace
