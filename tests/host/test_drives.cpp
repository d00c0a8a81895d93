// Drives and paths: DOS paths to host paths from drive roots and current directories,
// ignoring case, and which letters name drives.
#include "host/dos/drives.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A drive C rooted at a fresh temporary folder, with the process working in its "src".
class DriveC : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "src" / "deep");
        touch(root / "src" / "Main.c");
        touch(root / "README");
        touch(root / "src" / "deep" / "x.txt");
    }
    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    testsupport::WorkingFolder work{"drives_test", "src"};
    const fs::path root = work.path();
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
        {"\\README.", "README"},  // a single trailing dot: no extension
        {"..\\readme", "README"},
        {"\\..\\..\\README", "README"},  // never above the drive's root
        {"DEEP\\X.TXT", "src/deep/x.txt"},
        {"deep/./x.txt", "src/deep/x.txt"},
        {"missing.c", ""},
        {"\\nowhere\\MAIN.C", ""},
        {"Q:MAIN.C", ""},  // no DOS_DRIVE_Q: no drive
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
    const char* const gone[] = {"\\Dangling.txt", "\\DANGLING.TXT", "\\dangling.txt.",
                                "\\Dangling.txt\\x"};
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
    testsupport::ScopedVariable driveD("DOS_DRIVE_D", (root / "src" / "deep").string());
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
        testsupport::ScopedVariable driveC("DOS_DRIVE_C", value);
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

TEST_F(DriveC, ARootThatIsNoDirectoryNamesNoDrive)
{
    const fs::path link = root / "src-link";
    fs::create_directory_symlink(root / "src", link);
    struct Case {
        std::string value;
        bool drive;
    };
    const Case cases[] = {
        {(root / "README").string(), false},  // a regular file
        {"/dev/null", false},                 // a device
        {(root / "missing").string(), false},
        {link.string(), true},  // a link to a directory is that directory
        {(root / "src").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string rootDir, current, host;
        {
            testsupport::ScopedVariable driveD("DOS_DRIVE_D", c.value);
            EXPECT_EQ(driveDirectories('D', rootDir, current), c.drive);
            EXPECT_EQ(resolveExisting("D:MAIN.C", host), c.drive);
            EXPECT_EQ(resolveForCreate("D:NEW.TXT", host), c.drive);
        }
        testsupport::ScopedVariable driveC("DOS_DRIVE_C", c.value);
        EXPECT_EQ(driveDirectories('C', rootDir, current), c.drive);
    }
}
