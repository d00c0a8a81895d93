// Output files put in place only whole: the name keeps its old file until the commit,
// and a discard or a stop signal leaves it (and the folder) as it was.
#include "host/dos/staged_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

class StagedFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "staged_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    static void writeAll(int fd, const std::string& bytes)
    {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    fs::path folder;
};

TEST_F(StagedFileFolder, TheOldFileStaysUntilTheCommitAndADiscardKeepsIt)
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
        EXPECT_EQ(names(), std::vector<std::string>{"out.pcl"});
    }
}

TEST_F(StagedFileFolder, ANewNameAppearsOnlyAtTheCommitWithTheUsualMode)
{
    const mode_t mask = ::umask(022);
    StagedFile staged;
    int fd = openStagedFile(staged, path("new.idx"));
    ASSERT_GE(fd, 0);
    writeAll(fd, "index");
    ::close(fd);
    EXPECT_TRUE(names().empty());
    ASSERT_TRUE(commitStagedFile(staged));
    ::umask(mask);
    EXPECT_EQ(testsupport::readBytes(folder / "new.idx"), "index");
    struct stat made;
    ASSERT_EQ(::stat(path("new.idx").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0644u);
}

TEST_F(StagedFileFolder, AReplacedFileKeepsItsModeAndALinkStaysALink)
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
    struct stat replaced;
    ASSERT_EQ(::stat(path("real.pcl").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 0777, 0640u);
}

TEST_F(StagedFileFolder, ADeviceIsWrittenInPlace)
{
    StagedFile staged;
    int fd = openStagedFile(staged, "/dev/null");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(staged.inPlace);
    writeAll(fd, "gone");
    ::close(fd);
    EXPECT_TRUE(commitStagedFile(staged));
}

TEST_F(StagedFileFolder, SameTargetComparesTheFilesTheNamesDenote)
{
    writeFile(folder / "a", "a");
    fs::create_hard_link(folder / "a", folder / "b");
    fs::create_directory(folder / "sub");
    const struct {
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"a", "b", true},             // two links of one file
        {"a", "sub/../a", true},      // one name spelled twice
        {"new", "sub/../new", true},  // a new name spelled twice
        {"new", "sub/new", false},    // the same new name in two folders
        {"a", "new", false},
    };
    for (const auto& c : cases) {
        StagedFile one;
        StagedFile other;
        int first = openStagedFile(one, path(c.one));
        int second = openStagedFile(other, path(c.other));
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_EQ(stagedSameTarget(one, other), c.same) << c.one << " " << c.other;
        ::close(first);
        ::close(second);
        discardStagedFile(one);
        discardStagedFile(other);
    }
}

// A process stopped by a signal while it writes leaves the old file and no other.
TEST_F(StagedFileFolder, AStopSignalLeavesTheFolderAsItWas)
{
    writeFile(folder / "out.pdf", "old");
    for (int signal : {SIGINT, SIGTERM}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StagedFile staged;
            int fd = openStagedFile(staged, path("out.pdf"));
            if (fd >= 0 && ::write(fd, "half", 4) == 4)
                ::raise(signal);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(testsupport::readBytes(folder / "out.pdf"), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});
    }
}

}  // namespace
