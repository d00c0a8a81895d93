// Find First / Find Next on the host: wildcards, case, order, what is found and what is
// not, capital names, sizes, packed times and the host path of the file found.
#include "host/dos/dir_search.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(DosPattern, FollowsTheDosFieldRulesIgnoringCase)
{
    const PatternCase cases[] = {
        {"main.c", "*.*", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"main.c", "*", false},
        {"main.c", "*.C", true},
        {"MAIN.C", "*.c", true},
        {"main.cpp", "*.C", false},
        {"main.h", "*.C", false},
        {"A.TXT", "A?.TXT", true},
        {"AB.TXT", "A?.TXT", true},
        {"ABC.TXT", "A?.TXT", false},
        {"B.TXT", "?A.TXT", false},
        {"A.TXT", "A??.T??", true},
        {"A.TX", "A.T?T", false},
        {"main.c", "m*n.c", true},  // after * the rest of the field is ignored
        {"main.x", "m*n.x", true},
        {"a.b.c", "*.C", true},  // fields split at the last '.'
        {"a.b.c", "A.B.C", true},
        {"a.b.c", "A.*", false},
        {"README", "README.", true},  // a trailing '.' is an empty extension
        {"README", "readme", true},
        {"README", "READ", false},
        {"x", "", false},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(matchesDosPattern(c.name, c.pattern), c.matches);
    }
}

struct PackCase {
    const char* when;  // UTC
    uint16_t time, date;
};

using testsupport::ScopedVariable;
using testsupport::utcSeconds;

class UtcZone : public ::testing::Test {
protected:
    ScopedVariable zone{"TZ", "UTC"};
};

TEST_F(UtcZone, PacksTheTimeTheDosWayWithinItsRange)
{
    const PackCase cases[] = {
        {"1990-07-04 14:25:00", 0x7320, 0x14E4},
        {"1990-07-04 14:25:41", 0x7334, 0x14E4},  // seconds / 2 in bits 0 to 4
        {"1980-01-01 00:00:00", 0x0000, 0x0021},
        {"1979-12-31 23:59:59", 0x0000, 0x0021},  // before 1980: held at its start
        {"1970-01-01 00:00:00", 0x0000, 0x0021},
        {"2107-12-31 23:59:58", 0xBF7D, 0xFF9F},
        {"2107-12-31 23:59:59", 0xBF7D, 0xFF9F},
        {"2200-06-01 12:00:00", 0xBF7D, 0xFF9F},  // after 2107: held at its end
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.when);
        uint16_t time = 1, date = 1;
        packDosTime(utcSeconds(c.when), time, date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(date, c.date);
    }
    uint16_t time = 1, date = 1;
    packDosTime(INT64_MAX, time, date);
    EXPECT_EQ(date, 0xFF9F);
    packDosTime(INT64_MIN, time, date);
    EXPECT_EQ(date, 0x0021);
}

TEST(DosTimeZone, PacksLocalTime)
{
    ScopedVariable zone("TZ", "EST5");
    uint16_t time = 0, date = 0;
    packDosTime(utcSeconds("1990-07-04 19:25:00"), time, date);  // 14:25 at UTC-5
    EXPECT_EQ(time, 0x7320);
    EXPECT_EQ(date, 0x14E4);
}

// A drive C rooted at a fresh folder, working in its "src" folder.
class Search : public UtcZone {
protected:
    void file(const fs::path& relative, const std::string& bytes = "x")
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    // Names found for mask, in the order of the search.
    std::vector<std::string> names(const std::string& mask)
    {
        std::vector<std::string> out;
        DirSearch search;
        FoundFile found;
        for (bool more = findFirst(search, mask, 0x21, found); more; more = findNext(search, found))
            out.push_back(found.name);
        return out;
    }
    testsupport::WorkingFolder work{"dir_search_test", "src"};
    const fs::path root = work.path();
};

using Names = std::vector<std::string>;

TEST_F(Search, FindsOrdinaryFilesInByteOrderWithCapitalNames)
{
    for (const char* name : {"b.c", "a.c", "Z.C", "_x.c", "A.H", "readme", "long_name_here.text"})
        file(fs::path("src") / name);
    file("src/.hidden.c");
    fs::create_directories(root / "src" / "dir.c");
    fs::create_symlink("a.c", root / "src" / "link.c");
    fs::create_symlink("dir.c", root / "src" / "dirlink.c");
    fs::create_symlink("nothing.c", root / "src" / "dangling.c");
    ::mkfifo((root / "src" / "pipe.c").c_str(), 0600);

    // Byte order of the names on disk: "Z.C" < "_x.c" < "a.c" < "b.c" < "link.c".
    EXPECT_EQ(names("*.C"), (Names{"Z.C", "_X.C", "A.C", "B.C", "LINK.C"}));
    EXPECT_EQ(names("*"), (Names{"README"}));
    EXPECT_EQ(names("*.*"), (Names{"A.H", "Z.C", "_X.C", "A.C", "B.C", "LINK.C",
                                   "LONG_NAME_HERE.TEXT", "README"}));
    EXPECT_EQ(names("?.c"), (Names{"Z.C", "A.C", "B.C"}));
    EXPECT_EQ(names("long_name_here.*"), (Names{"LONG_NAME_HERE.TEXT"}));
    EXPECT_EQ(names("*.x"), Names{});
}

TEST_F(Search, ResolvesTheDirectoryFromDriveRootOrCurrentDirectoryIgnoringCase)
{
    file("src/deep/one.c");
    file("top.c");
    EXPECT_EQ(names("DEEP/*.C"), (Names{"ONE.C"}));
    EXPECT_EQ(names("deep\\*.c"), (Names{"ONE.C"}));
    EXPECT_EQ(names("C:/SRC/DEEP/*.C"), (Names{"ONE.C"}));
    EXPECT_EQ(names("C:\\*.C"), (Names{"TOP.C"}));
    EXPECT_EQ(names("..\\*.C"), (Names{"TOP.C"}));
    EXPECT_EQ(names("C:DEEP/ONE.C"), (Names{"ONE.C"}));
    EXPECT_EQ(names("NOWHERE/*.C"), Names{});  // a directory that does not exist
    EXPECT_EQ(names("D:*.C"), Names{});        // a drive that does not exist
    EXPECT_EQ(names("DEEP/ONE.C/*.*"), Names{});
    EXPECT_EQ(names("DEEP/"), Names{});
    EXPECT_EQ(names("ab:*.C"), Names{});  // no DOS path
    EXPECT_EQ(names("x/y:*.C"), Names{});
    EXPECT_EQ(names(""), Names{});

    ScopedVariable driveD("DOS_DRIVE_D", (root / "src" / "deep").string());
    EXPECT_EQ(names("d:*.*"), (Names{"ONE.C"}));
}

TEST_F(Search, ReportsSizeTimeAttributesAndTheVeryFileFound)
{
    file("src/main.c", "12345");
    file("src/Main.c", "1");  // differs only in case: both found, each read from itself
    struct timeval times[2] = {{utcSeconds("1990-07-04 14:25:00"), 0},
                               {utcSeconds("1990-07-04 14:25:00"), 0}};
    ::utimes((root / "src" / "main.c").c_str(), times);
    fs::permissions(root / "src" / "Main.c", fs::perms::owner_read | fs::perms::group_read);

    DirSearch search;
    FoundFile found;
    ASSERT_TRUE(findFirst(search, "MAIN.C", 0x21, found));
    EXPECT_EQ(found.name, "MAIN.C");
    EXPECT_TRUE(fs::equivalent(found.hostPath, root / "src" / "Main.c"));
    EXPECT_EQ(found.size, 1);
    EXPECT_EQ(found.attributes, kAttributeArchive | kAttributeReadOnly);
    ASSERT_TRUE(findNext(search, found));
    EXPECT_EQ(found.name, "MAIN.C");
    EXPECT_TRUE(fs::equivalent(found.hostPath, root / "src" / "main.c"));
    EXPECT_EQ(found.size, 5);
    EXPECT_EQ(found.time, 0x7320);
    EXPECT_EQ(found.date, 0x14E4);
    EXPECT_EQ(found.attributes, kAttributeArchive);
    EXPECT_FALSE(findNext(search, found));
    EXPECT_FALSE(findNext(search, found));  // stays at its end
}

TEST_F(Search, SizesAreSixtyFourBits)
{
    const fs::path big = root / "src" / "big.dat";
    std::ofstream(big).close();
    std::error_code error;
    fs::resize_file(big, (int64_t{5} << 30) + 7, error);  // sparse: no disk space used
    if (error)
        GTEST_SKIP() << "no sparse files here";
    DirSearch search;
    FoundFile found;
    ASSERT_TRUE(findFirst(search, "BIG.DAT", 0x21, found));
    EXPECT_EQ(found.size, (int64_t{5} << 30) + 7);
}

TEST_F(Search, FilesThatVanishBeforeTheirTurnAreSkipped)
{
    file("src/a.c");
    file("src/b.c");
    file("src/c.c");
    DirSearch search;
    FoundFile found;
    ASSERT_TRUE(findFirst(search, "*.C", 0x21, found));
    EXPECT_EQ(found.name, "A.C");
    fs::remove(root / "src" / "b.c");
    ASSERT_TRUE(findNext(search, found));
    EXPECT_EQ(found.name, "C.C");
}

// A reader that counts the folders it reads, each by its host path, and then reads them
// as the host does.
struct CountingReader {
    std::vector<std::string> folders;
    static bool readNames(void* context, const std::string& hostDirectory,
                          std::vector<std::string>& names)
    {
        static_cast<CountingReader*>(context)->folders.push_back(hostDirectory);
        FolderReader host = hostFolderReader();
        return host.readNames(host.context, hostDirectory, names);
    }
};

class SharedSearch : public Search {
protected:
    SharedSearch()
    {
        folders.reader.readNames = CountingReader::readNames;
        folders.reader.context = &reads;
    }
    Names sharedNames(const std::string& mask)
    {
        Names out;
        DirSearch search;
        FoundFile found;
        for (bool more = findFirst(search, folders, mask, 0x21, found); more;
             more = findNext(search, found))
            out.push_back(found.name);
        return out;
    }
    CountingReader reads;
    FolderListings folders;
};

// Many masks in one folder (as the shell hands them over for "tarnel *") read it once,
// and each finds what a search of its own finds, in the same order.
TEST_F(SharedSearch, MasksInOneFolderReadItOnceAndFindWhatTheirOwnSearchFinds)
{
    for (const char* name : {"a.c", "B.C", "Main.c", "main.c", "README", "x.tar.gz", "trail.",
                             "a.b.c", "sp ace.txt", "A.TXT", "AB.TXT"})
        file(fs::path("src") / name);
    file("src/.hidden.c");
    file("src/deep/one.c");
    fs::create_directories(root / "src" / "dir.c");
    const char* const masks[] = {
        "a.c",    "A.C",        "b.c",      "MAIN.C",     "main.c",   "README",     "README.",
        "readme", "X.TAR.GZ",   "x.tar",    "trail",      "TRAIL.",   "a.b.c",      "A.B",
        "b",      ".hidden.c",  "dir.c",    "sp ace.txt", "A?.TXT",   "*.C",        "*",
        "*.*",    "deep/ONE.C", "DEEP/*.*", "C:ONE.C",    "nosuch.c", "NOWHERE/a.c"};
    for (const char* mask : masks) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(sharedNames(mask), names(mask));
    }
    const std::string src = fs::canonical(root / "src").string();
    EXPECT_EQ(reads.folders, (Names{src, src + "/deep"}));
    EXPECT_EQ(sharedNames("main.c"), (Names{"MAIN.C", "MAIN.C"}));  // Main.c, then main.c
    EXPECT_EQ(sharedNames("readme."), (Names{"README"}));
    EXPECT_EQ(sharedNames("TRAIL"), (Names{"TRAIL."}));
    EXPECT_EQ(reads.folders.size(), 2u);
}

// The listing is the folder as it was first read; each file is looked at when its turn
// comes, so one that has gone since is skipped.
TEST_F(SharedSearch, TheFolderIsTheOneFirstReadAndGoneFilesAreSkipped)
{
    file("src/a.c");
    file("src/b.c");
    EXPECT_EQ(sharedNames("*.C"), (Names{"A.C", "B.C"}));
    file("src/c.c");
    fs::remove(root / "src" / "a.c");
    EXPECT_EQ(sharedNames("*.C"), (Names{"B.C"}));
    EXPECT_EQ(sharedNames("c.c"), Names{});
    EXPECT_EQ(reads.folders.size(), 1u);

    fs::create_directories(root / "src" / "locked");
    fs::permissions(root / "src" / "locked", fs::perms::none);
    EXPECT_EQ(sharedNames("locked/*.*"), Names{});  // unreadable (unless by root): nothing
    EXPECT_EQ(sharedNames("LOCKED/x"), Names{});
    EXPECT_EQ(reads.folders.size(), 2u);
    fs::permissions(root / "src" / "locked", fs::perms::owner_all);
}

}  // namespace

TEST_F(Search, TheFileFoundAndItsLinksShareOneIdentity)
{
    file("src/one.c");
    file("src/two.c");
    fs::create_symlink("one.c", root / "src" / "link.c");
    fs::create_hard_link(root / "src" / "one.c", root / "src" / "hard.c");
    DirSearch search;
    FoundFile found;
    std::vector<FileIdentity> seen;
    for (bool more = findFirst(search, "*.C", 0x21, found); more; more = findNext(search, found))
        seen.push_back(found.identity);
    ASSERT_EQ(seen.size(), 4u);  // HARD.C, LINK.C, ONE.C, TWO.C
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[2]);
    EXPECT_NE(seen[3], seen[2]);

    FileIdentity direct;
    ASSERT_TRUE(regularFileIdentity((root / "src" / "link.c").string(), direct));
    EXPECT_EQ(direct, seen[2]);
    EXPECT_FALSE(regularFileIdentity(root.string(), direct));  // a directory
    EXPECT_FALSE(regularFileIdentity("/dev/null", direct));
    EXPECT_FALSE(regularFileIdentity((root / "missing").string(), direct));
}
