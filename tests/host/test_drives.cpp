#include "host/clock.h"
#include "host/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A drive C rooted at a fresh temporary folder, with the process working inside it.
class DriveC : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/drives_testXXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "src" / "deep");
        touch(root / "src" / "Main.c");
        touch(root / "README");
        touch(root / "src" / "deep" / "x.txt");
        saved = fs::current_path();
        fs::current_path(root / "src");
        ::setenv("DOS_DRIVE_C", root.c_str(), 1);
    }
    void TearDown() override
    {
        fs::current_path(saved);
        ::unsetenv("DOS_DRIVE_C");
        ::unsetenv("DOS_DRIVE_D");
        fs::remove_all(root);
    }
    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    fs::path root, saved;
};

}  // namespace

TEST_F(DriveC, PathsResolveFromRootOrCurrentDirectoryIgnoringCase)
{
    struct Case {
        const char* dosPath;
        std::string expected;  // relative to root; empty: not found
    };
    const Case cases[] = {
        {"MAIN.C", "src/Main.c"},
        {"main.c", "src/Main.c"},
        {"C:MAIN.C", "src/Main.c"},
        {"C:\\SRC\\MAIN.C", "src/Main.c"},
        {"c:/src/main.c", "src/Main.c"},
        {"\\README", "README"},
        {"\\README.", "README"},          // a single trailing dot: no extension
        {"..\\readme", "README"},
        {"\\..\\..\\README", "README"},   // never above the drive's root
        {"DEEP\\X.TXT", "src/deep/x.txt"},
        {"deep/./x.txt", "src/deep/x.txt"},
        {"missing.c", ""},
        {"\\nowhere\\MAIN.C", ""},
        {"Q:MAIN.C", ""},                 // no DOS_DRIVE_Q: no drive
    };
    for (const Case& c : cases) {
        std::string host;
        bool found = resolveExisting(c.dosPath, host);
        if (c.expected.empty()) {
            EXPECT_FALSE(found) << c.dosPath;
        } else {
            ASSERT_TRUE(found) << c.dosPath;
            EXPECT_EQ(fs::path(host), root / c.expected) << c.dosPath;
        }
    }
}

TEST_F(DriveC, CreationKeepsTheTypedName)
{
    std::string host;
    ASSERT_TRUE(resolveForCreate("\\SRC\\New.Idx", host));
    EXPECT_EQ(fs::path(host), root / "src" / "New.Idx");
    // A file whose name differs only in case is not the one created.
    ASSERT_TRUE(resolveForCreate("main.C", host));
    EXPECT_EQ(fs::path(host), root / "src" / "main.C");
    EXPECT_FALSE(resolveForCreate("\\nowhere\\x", host));
    EXPECT_FALSE(resolveForCreate("", host));
}

// A link that leads nowhere names no file, also when only its case differs: a name
// ignoring case resolves to an entry that is there, so a dangling "Src" sorting before
// the folder "src" does not hide that folder.
TEST_F(DriveC, DanglingLinksAreNotFoundIgnoringCase)
{
    fs::create_symlink("missing", root / "Dangling.txt");
    fs::create_symlink("nowhere", root / "SRC");
    fs::create_symlink("nowhere", root / "Src");
    const char* const gone[] = {"\\Dangling.txt", "\\DANGLING.TXT", "\\dangling.txt.", "\\Dangling.txt\\x"};
    for (const char* dosPath : gone) {
        std::string host = "unchanged";
        EXPECT_FALSE(resolveExisting(dosPath, host)) << dosPath << " gave " << host;
    }
    std::string host;
    ASSERT_TRUE(resolveExisting("\\SrC\\MAIN.C", host));
    EXPECT_EQ(fs::path(host), root / "src" / "Main.c");
    ASSERT_TRUE(resolveForCreate("\\sRc\\NEW.IDX", host));
    EXPECT_EQ(fs::path(host), root / "src" / "NEW.IDX");
}

TEST_F(DriveC, OtherDrivesComeFromTheirVariables)
{
    std::string rootDir, current;
    EXPECT_FALSE(driveDirectories('d', rootDir, current));
    ::setenv("DOS_DRIVE_D", (root / "src" / "deep").c_str(), 1);
    ASSERT_TRUE(driveDirectories('d', rootDir, current));
    EXPECT_EQ(fs::path(current), root / "src" / "deep");
    std::string host;
    ASSERT_TRUE(resolveExisting("D:X.TXT", host));
    EXPECT_EQ(fs::path(host), root / "src" / "deep" / "x.txt");
    ASSERT_TRUE(driveDirectories('c', rootDir, current));
    EXPECT_EQ(fs::path(current), root / "src");
    EXPECT_EQ(currentDriveNumber(), 2);
}

TEST_F(DriveC, WorkingDirectoryOutsideTheRootMeansTheRoot)
{
    fs::current_path("/");
    std::string rootDir, current;
    ASSERT_TRUE(driveDirectories('C', rootDir, current));
    EXPECT_EQ(fs::path(current), root);
}

TEST_F(DriveC, RootNamedThroughALinkOrRelativelyKeepsTheWorkingDirectory)
{
    const fs::path link = root.string() + "-link";
    fs::create_directory_symlink(root, link);
    for (const std::string& value : {link.string(), std::string("..")}) {
        SCOPED_TRACE(value);
        ::setenv("DOS_DRIVE_C", value.c_str(), 1);
        std::string rootDir, current, host;
        ASSERT_TRUE(driveDirectories('C', rootDir, current));
        EXPECT_TRUE(fs::equivalent(current, root / "src"));
        ASSERT_TRUE(resolveExisting("MAIN.C", host));
        EXPECT_TRUE(fs::equivalent(host, root / "src" / "Main.c"));
        ASSERT_TRUE(resolveExisting("..\\..\\README", host));  // never above the root
        EXPECT_TRUE(fs::equivalent(host, root / "README"));
    }
    fs::remove(link);
}

TEST(Clock, SourceDateEpochFixesTheTime)
{
    ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);  // 1990-01-01 00:00:00 UTC
    EXPECT_EQ(hostTime(), 631152000);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CalendarTime t = localCalendar(hostTime());
    EXPECT_EQ(t.year, 1990);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.weekday, 1);  // a Monday
    ::setenv("SOURCE_DATE_EPOCH", "not a number", 1);
    EXPECT_GT(hostTime(), 1700000000);
    ::unsetenv("SOURCE_DATE_EPOCH");
    ::unsetenv("TZ");
    ::tzset();
}
