// Whole tarnel jobs run in-process into an OUTPUT= file: the job set-up, the listed
// files, the index listing and the reset, byte for byte.
#include "listing/driver.h"

#include "pcl_expect.h"
#include "tests/support/memory_run.h"
#include "tests/support/test_support.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pcl;

// 1700000000 is Tue Nov 14 22:13:20 2023 UTC: the job time and every file's time.
constexpr time_t kMoment = 1700000000;
const std::string kTimeText = "Tue Nov 14 22:13:20 2023";

class ListingJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileStamp.hour = 22;
        fileStamp.minute = 13;
        fileStamp.month = 11;
        fileStamp.day = 14;
        fileStamp.year = 43;
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        const struct timespec times[2] = {{kMoment, 0}, {kMoment, 0}};
        ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
    }
    // Runs tarnel with the options and OUTPUT=out.pcl; returns what the printer got.
    std::string job(std::vector<std::string> options)
    {
        std::vector<std::string> arguments = {"tarnel"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("OUTPUT=out.pcl");
        ListingRun run;
        testsupport::startMemoryRun(run, {.console = &console, .standardOutput = &standardOutput});
        status = runListing(run, arguments);
        streamFlush(run.console);
        return testsupport::readBytes(folder / "out.pcl");
    }
    Stamp stamp(const std::string& name, const std::string& extension, long long size) const
    {
        Stamp s = fileStamp;
        s.name = name;
        s.extension = extension;
        s.size = size;
        return s;
    }
    // Numbered lines of a text as the listing shows them: "%5d " before each line.
    static std::string numbered(const std::vector<std::string>& lines)
    {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            out += i ? "\n" : "";
            out += number(static_cast<long long>(i + 1));
            out += lines[i];
        }
        return out;
    }
    static long long characters(const std::vector<std::string>& lines)
    {
        long long count = static_cast<long long>(lines.size()) - 1;
        for (const std::string& line : lines)
            count += static_cast<long long>(line.size());
        return count;
    }

    testsupport::WorkingFolder work{"listing_job", {}, testsupport::DriveRoot::HostRoot};
    const fs::path folder = work.path();
    testsupport::ScopedVariable zone{"TZ", "UTC"};
    testsupport::ScopedVariable epoch{"SOURCE_DATE_EPOCH", std::to_string(kMoment)};
    Stamp fileStamp;
    std::string console, standardOutput;
    int status = -1;
};

TEST_F(ListingJob, TwoFilesAndTheIndexWithCopiesAndManualFeed)
{
    write("A.TXT", "");
    write("B.TXT", "x\ty\nabc");
    const std::string printed = job({"INDEX=FILES.IDX", "TABS=4", "COPIES=2", "FEED=M", "*.TXT"});
    EXPECT_EQ(status, 0);

    const Stamp a = stamp("A", "TXT", 0), b = stamp("B", "TXT", 7),
                index = stamp("FILES", "IDX", 0);
    const std::vector<std::string> indexLines = {
        "",
        "listing printed: " + kTimeText,
        "",
        "",
        "  file      on page lines (pages) listed",
        "       A.TXT    1;     1 (1)",
        "       B.TXT    1;     2 (1)",
        "",
    };
    const std::string expected =
        jobSetup() + "\033&l2X" + "\033&l2H" +
        // A.TXT on the left half of sheet 1, B.TXT on its right half.
        leftHalf("*.TXT", 1, false) + crlf(header(a, 1) + number(1) + trailer(a, 1, 0)) +
        kRightMargins +
        crlf(header(b, 1) + number(1) + "x   y\n" + number(2) + "abc" + trailer(b, 2, 7)) +
        // The index from sheet 1 anew, labelled with its name and the mask.
        std::string("\f").append(leftHalf("FILES.IDX for *.TXT", 1, false)) +
        crlf(header(index, 1) + numbered(indexLines) + trailer(index, 8, characters(indexLines))) +
        "\033E";
    EXPECT_EQ(printed, expected);

    const std::string fileLines = consoleLine(a, 1, 1, 1) + consoleLine(b, 1, 2, 1);
    EXPECT_NE(console.find(fileLines), std::string::npos) << console;
    EXPECT_NE(console.find(consoleLine(index, 1, 8, 1)), std::string::npos) << console;
}

struct RangeCase {
    std::vector<std::string> options;
    std::vector<unsigned> printedSheets;
};

TEST_F(ListingJob, OnlyTheChosenSheetsReachThePrinter)
{
    // HEIGHT=1: every line is a page half of its own, so eight lines fill four sheets.
    write("A.TXT", "a\nb\nc\nd\ne\nf\ng\nh");
    const Stamp a = stamp("A", "TXT", 15);
    const std::vector<RangeCase> cases = {
        {{"PAGES=E", "START=2", "STOP=3"}, {2}},
        {{"PAGES=O", "START=2"}, {3}},
        {{"START=2", "STOP=3"}, {2, 3}},
        {{"PAGES=E"}, {2, 4}},
        {{"PAGES=O"}, {1, 3}},
    };
    for (const RangeCase& c : cases) {
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), "HEIGHT=1");
        options.push_back("*.TXT");
        const std::string printed = job(options);
        std::string expected = jobSetup();
        for (unsigned sheet : c.printedSheets) {
            const long long left = 2 * sheet - 1, right = 2 * sheet;
            expected +=
                kFrame + footer("*.TXT", sheet) + kLeftMargins +
                crlf(header(a, left) + number(left) + std::string(1, char('a' + left - 1))) +
                kRightMargins +
                crlf(header(a, right) + number(right) + std::string(1, char('a' + right - 1)));
            // The next sheet ends this one with a form feed; the last has the trailer.
            expected += sheet < 4 ? std::string("\f") : crlf(trailer(a, 8, 15));
        }
        expected += "\033E";
        EXPECT_EQ(printed, expected) << c.options[0];
        EXPECT_NE(console.find(consoleLine(a, 1, 8, 8)), std::string::npos);
        console.clear();
    }
}

TEST_F(ListingJob, RawPrinterModeSendsTheTextBetweenTheInitStrings)
{
    // PRINTER= makes lines 78 wide; the index still follows after one form feed.
    write("A.TXT", "ab\001c\n" + std::string(79, 'x'));
    const std::string printed = job({"PRINTER=\\033E", "INDEX=FILES.IDX", "*.TXT"});
    EXPECT_EQ(status, 0);
    const std::string indexText = "\nlisting printed: " + kTimeText +
                                  "\n\n\n  file      on page lines (pages) listed\n"
                                  "       A.TXT    1;     2 (1)\n";
    EXPECT_EQ(printed, "\033E" + crlf("abc\n" + std::string(78, 'x') + "\nx") + "\f" +
                           crlf(indexText) + "\033E");
}

}  // namespace
