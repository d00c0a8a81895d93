// The screenshot file: the frame in the palette as a PNG.
#include "host/screen/frame_png.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder for one test, removed with what is left in it.
class ScreenshotFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the six X's in place, so it needs the string's own
        // writable buffer, and pattern then holds the folder's path.
        std::string pattern = testing::TempDir() + "screenshot_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // names() returns a finished list, so the directory is no longer being read while its
        // entries go. std::remove takes away a link itself, not its target, so a link to a device
        // is cleared without touching the device. rmdir accepts only an empty folder and therefore
        // comes last.
        for (const std::string& name : names())
            std::remove((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }

    // Hidden files are listed too, so a temporary file left behind by the writer would show up in
    // the comparisons. The order is whatever readdir gives, which is enough here because the tests
    // expect a single name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return found;
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                found.push_back(entry->d_name);
        closedir(dir);
        return found;
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
    GraphicsFrame frame;
};

using testsupport::readBytes;

// With position 0, rfind can match only at the very start, which makes this a prefix test of the
// eight signature bytes. It says nothing about the rest of the image.
bool isPng(const std::string& path) { return readBytes(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

}  // namespace

TEST(Screenshot, PngHoldsTheFrame)
{
    GraphicsFrame frame;
    plotPixel(frame, 0, 0, kColourWhite);
    plotPixel(frame, 319, 199, kColourWhite);
    // Colour 4 is expected as 0xAA0000 below; with red and blue exchanged it would read 0x0000AA,
    // so this pixel also checks the channel order.
    plotPixel(frame, 10, 5, 4);
    testsupport::WorkingFolder work("frame_test");  // its own: test runs go side by side
    std::string path = (work.path() / "frame_test.png").string();
    std::string problem;
    ASSERT_TRUE(writeFramePng(frame, path, problem)) << problem;
    png_image image;
    // libpng's simplified reader requires the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    // The format must be set after the header is read, which fills in the file's own, and before
    // PNG_IMAGE_SIZE, which depends on it. RGB gives 320 * 200 * 3 = 192000 bytes, with the
    // palette already looked up.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    auto at = [&](int x, int y) {
        // Rows are packed without padding: pixel (10, 5) starts at byte (5 * 320 + 10) * 3 = 4830.
        size_t i = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(319, 199), 0xFFFFFFu);
    EXPECT_EQ(at(1, 0), 0x000000u);
    EXPECT_EQ(at(10, 5), 0xAA0000u);
    EXPECT_FALSE(writeFramePng(frame, "/nonexistent-directory/x.png", problem));
    EXPECT_EQ(problem, "No such file or directory");
}

TEST_F(ScreenshotFolder, ReplacesAnExistingFileWholeAndKeepsItsMode)
{
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the writer runs.
    std::ofstream(path("shot.png")) << "old picture";
    ASSERT_EQ(chmod(path("shot.png").c_str(), 0640), 0);
    std::string problem;
    ASSERT_TRUE(writeFramePng(frame, path("shot.png"), problem)) << problem;
    EXPECT_TRUE(isPng(path("shot.png")));
    struct stat status;
    ASSERT_EQ(stat(path("shot.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});  // nothing else left behind
}

TEST_F(ScreenshotFolder, AFailedWriteLeavesTheFileAsItWas)
{
    // A file size limit stands in for a full file system: the image does not fit.
    std::ofstream(path("shot.png")) << "precious";
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process may
    // raise it again afterwards.
    small.rlim_cur = 64;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG, the error whose text is expected below.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string problem;
    bool written = writeFramePng(frame, path("shot.png"), problem);
    // Limit and signal action belong to the whole process, so both are put back before any check
    // can report or leave the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(problem, "File too large");
    EXPECT_EQ(readBytes(path("shot.png")), "precious");
    EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
}

TEST_F(ScreenshotFolder, ALinkStaysAndItsTargetTakesThePicture)
{
    std::ofstream(path("target.png")) << "old";
    // A relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_EQ(symlink("target.png", path("link.png").c_str()), 0);
    std::string problem;
    ASSERT_TRUE(writeFramePng(frame, path("link.png"), problem)) << problem;
    struct stat status;
    // lstat describes the link itself, where stat would follow it and report the target.
    ASSERT_EQ(lstat(path("link.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_TRUE(isPng(path("target.png")));
}

TEST_F(ScreenshotFolder, ADeviceIsWrittenInPlaceAndNeverRemoved)
{
    // /dev/full takes no byte; reached here through a link, which must stay too.
    ASSERT_EQ(symlink("/dev/full", path("full").c_str()), 0);
    std::string problem;
    EXPECT_FALSE(writeFramePng(frame, path("full"), problem));
    EXPECT_EQ(problem, "No space left on device");
    struct stat status;
    ASSERT_EQ(lstat(path("full").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // Following the path to the device shows that it is still a character device and was not
    // replaced by a regular file.
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(names(), std::vector<std::string>{"full"});
}
