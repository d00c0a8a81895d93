// The program itself, without a window: keys piped in, the screenshot read back.
#include "menudemo/navigation.h"
#include "png_frame.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

constexpr int64_t kEpoch = 1700000000;
int64_t epochClock() { return kEpoch; }

const std::string kDown("\0P", 2), kRight("\0M", 2);
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string errors;
};

using testsupport::readBytes;

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = testing::TempDir() + "menudemo_" + info->name();
        screenshot = base + ".png";
        std::remove(screenshot.c_str());
    }

    void TearDown() override
    {
        for (const char* suffix : {".png", ".keys", ".out", ".err"})
            std::remove((base + suffix).c_str());
    }

    // Runs the program with the keys on standard input and the environment settings.
    ProgramRun run(const std::string& keys, const std::string& environment)
    {
        std::ofstream(base + ".keys", std::ios::binary) << keys;
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + environment +
                              " '" MENUDEMO_BINARY "' < '" + base + ".keys' > '" + base +
                              ".out' 2> '" + base + ".err'";
        int raw = std::system(command.c_str());
        ProgramRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readBytes(base + ".out");
        result.errors = readBytes(base + ".err");
        return result;
    }

    std::string headless(int64_t epoch = kEpoch) const
    {
        return "SDL_VIDEODRIVER=offscreen SOURCE_DATE_EPOCH=" + std::to_string(epoch) +
               " MENUDEMO_SCREENSHOT='" + screenshot + "'";
    }

    std::string base, screenshot;
};

bool columnIs(const PngPicture& p, int x, int y1, int y2, uint32_t colour)
{
    for (int y = y1; y <= y2; ++y)
        if (pngPixel(p, x, y) != colour)
            return false;
    return true;
}

bool rowIs(const PngPicture& p, int y, int x1, int x2, uint32_t colour)
{
    for (int x = x1; x <= x2; ++x)
        if (pngPixel(p, x, y) != colour)
            return false;
    return true;
}

}  // namespace

TEST_F(HeadlessTest, ScreenshotShowsMenuTwoWithItemTwo)
{
    ProgramRun r = run(kRight + kDown + "n", headless());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    PngPicture p;
    ASSERT_TRUE(readPng(screenshot, p));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    // The box (70,14)-(224,48).
    EXPECT_TRUE(rowIs(p, 14, 70, 224, kWhite));
    EXPECT_TRUE(rowIs(p, 48, 70, 224, kWhite));
    EXPECT_TRUE(columnIs(p, 70, 14, 48, kWhite));
    EXPECT_TRUE(columnIs(p, 224, 14, 48, kWhite));
    // "CASH" inverted from x = 71 to 104; "ITEM" no longer.
    EXPECT_TRUE(columnIs(p, 71, 0, 7, kWhite));
    EXPECT_TRUE(columnIs(p, 104, 0, 7, kWhite));
    EXPECT_TRUE(columnIs(p, 70, 0, 7, kBlack));
    EXPECT_TRUE(columnIs(p, 105, 0, 7, kBlack));
    EXPECT_TRUE(columnIs(p, 31, 0, 7, kBlack));
    // Item 2's bar covers rows 23..31 from x = 71 to 223.
    EXPECT_TRUE(columnIs(p, 71, 23, 31, kWhite));
    EXPECT_TRUE(columnIs(p, 71, 15, 22, kBlack));
    EXPECT_TRUE(columnIs(p, 71, 32, 47, kBlack));
}

TEST_F(HeadlessTest, ScreenshotEqualsTheInProcessFrame)
{
    std::string keys = kRight + kDown + kDown;
    ProgramRun r = run(keys, headless());
    EXPECT_EQ(r.status, 0);  // the end of the redirected keys
    PngPicture p;
    ASSERT_TRUE(readPng(screenshot, p));

    auto screen = std::make_unique<GraphicsScreen>();
    screen->window.wanted = false;
    KeySource script;
    script.script = keys;
    MenuDemo demo;
    demo.screen = screen.get();
    demo.keys = &script;
    demo.clock = epochClock;
    ASSERT_EQ(runMenuDemo(demo), kStatusKeysEnded);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(pngPixel(p, x, y), pixelAt(screen->frame, x, y) ? kWhite : kBlack)
                << x << "," << y;
}

TEST_F(HeadlessTest, SameSecondSameFigureOtherSecondOtherFigure)
{
    run("", headless());
    PngPicture first, again, later;
    ASSERT_TRUE(readPng(screenshot, first));
    run("", headless());
    ASSERT_TRUE(readPng(screenshot, again));
    run("", headless(kEpoch + 1));
    ASSERT_TRUE(readPng(screenshot, later));
    EXPECT_EQ(first.pixels, again.pixels);
    EXPECT_NE(first.pixels, later.pixels);
}

TEST_F(HeadlessTest, EscapeWritesTheFarewellWithoutControlSequences)
{
    ProgramRun r = run("\x1b", headless());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "THAT'S ALL FOLKS....");
    PngPicture p;
    EXPECT_TRUE(readPng(screenshot, p));  // written as graphics was left
}

TEST_F(HeadlessTest, ExitItemAndSmallN)
{
    std::string toExit = std::string("\0K\0K\0P", 6);
    ProgramRun r = run(toExit + "\r", headless());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = run("Nn", headless());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(HeadlessTest, NoWindowPossible)
{
    // A driver that cannot start, and SDL's own fallback to a screenless driver.
    for (const char* environment : {"SDL_VIDEODRIVER=x11", ""}) {
        SCOPED_TRACE(environment);
        ProgramRun r = run("n", std::string(environment) + " MENUDEMO_SCREENSHOT='" + screenshot + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.errors.find("menudemo: no window can be opened"), std::string::npos) << r.errors;
        EXPECT_EQ(r.out, "");
        PngPicture p;
        EXPECT_FALSE(readPng(screenshot, p));
    }
}

TEST_F(HeadlessTest, UnwritableScreenshotIsReported)
{
    ProgramRun r = run("n", "SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT=/nonexistent-dir/x.png");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.errors.find("menudemo: cannot write the screenshot /nonexistent-dir/x.png"),
              std::string::npos)
        << r.errors;
}
