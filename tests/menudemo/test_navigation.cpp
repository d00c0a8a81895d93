#include "host/screen/font8x8.h"
#include "menudemo/figure.h"
#include "menudemo/navigation.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

int64_t clockAt4660(void*) { return 0x71234; }  // low 16 bits 0x1234

// A new second at every call; the context holds the next one.
int64_t tickingClock(void* context) { return (*static_cast<int64_t*>(context))++; }

// Allocates as many buffers as the context's count allows, then fails.
uint8_t* failingAllocator(void* context, size_t bytes)
{
    int& left = *static_cast<int*>(context);
    if (left-- <= 0)
        return nullptr;
    return allocateImageBytes(nullptr, bytes);
}

const std::string kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2), kRight("\0M", 2);

// One program run in-process: no window, keys from a script, text into strings.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override { freshRun(); }

    // Everything as before the program entry, for a test that runs several programs.
    void freshRun()
    {
        written.clear();
        errorText.clear();
        keys = KeySource{};
        demo = MenuDemo{};
        attachMemory(out, written, false);
        attachMemory(errors, errorText, false);
        screen = std::make_unique<GraphicsScreen>();
        screen->window.wanted = false;
        screen->text.out = &out;
        screen->errors = &errors;
        demo.screen = screen.get();
        demo.keys = &keys;
        demo.services.clock = clockAt4660;
    }

    // Starts graphics and the first demonstration, as the program entry does.
    void start()
    {
        ASSERT_TRUE(startGraphics(*screen));
        ASSERT_TRUE(selectGraphicsMode(*screen));
        ASSERT_EQ(prepareImages(demo), kDone);
        ASSERT_EQ(startDemonstration(demo), kDone);
    }

    int runKeys(const std::string& script)
    {
        keys.script = script;
        keys.position = 0;
        int status = runKeyLoop(demo);
        streamFlush(out);
        streamFlush(errors);
        return status;
    }

    // The screen as it stands before menu 1 opens: menu bar, figure, ITEM inverted.
    GraphicsFrame expectedBeforeOpening(uint16_t seedValue) const
    {
        GraphicsFrame expected;
        const char* titles[] = {"ITEM", "CASH", "PROG", "EXIT", "PAGE"};
        for (int m = 1; m <= 5; ++m) {
            placeFrameCursor(expected, 5 * m, 1);
            drawFrameText(expected, titles[m - 1]);
        }
        RandomSource random;
        seed(random, seedValue);
        drawFigure(expected, random);
        for (int y = 0; y <= 7; ++y)
            for (int x = 31; x <= 64; ++x)
                plotPixel(expected, x, y, static_cast<uint8_t>(pixelAt(expected, x, y) ^ 15));
        return expected;
    }

    GraphicsFrame& frame() { return screen->frame; }

    std::string written, errorText;
    OutStream out, errors;
    std::unique_ptr<GraphicsScreen> screen;
    KeySource keys;
    MenuDemo demo;
};

bool columnIs(const GraphicsFrame& frame, int x, int y1, int y2, uint8_t colour)
{
    for (int y = y1; y <= y2; ++y)
        if (pixelAt(frame, x, y) != colour)
            return false;
    return true;
}

// Every pixel inside the rectangle is inverted between a and b, every other one equal.
void expectInvertedExactly(const GraphicsFrame& a, const GraphicsFrame& b, int left, int top,
                           int right, int bottom)
{
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            bool inside = x >= left && x <= right && y >= top && y <= bottom;
            uint8_t was = pixelAt(a, x, y);
            ASSERT_EQ(pixelAt(b, x, y), inside ? (was ^ 15) : was) << x << "," << y;
        }
}

}  // namespace

TEST_F(DemoTest, InitializingTextAtColumnOneRowTwentyTwo)
{
    ASSERT_TRUE(selectGraphicsMode(*screen));
    showInitializing(demo);
    const std::string text = "INITIALIZING...";
    for (size_t c = 0; c < text.size(); ++c) {
        const uint8_t* glyph = glyphRows(static_cast<unsigned char>(text[c]));
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(pixelAt(frame(), static_cast<int>(8 * c) + k, 168 + r),
                          (glyph[r] & (0x80 >> k)) ? 15 : 0);
    }
    // The first pull-down is rendered on a cleared screen: the text is gone.
    int allocationsLeft = 0;
    demo.services.allocate = failingAllocator;
    demo.services.context = &allocationsLeft;
    EXPECT_EQ(prepareImages(demo), kStatusNoMemory);
    for (int x = 0; x < 120; ++x)
        EXPECT_EQ(pixelAt(frame(), x, 170), 0);
}

// The text is on view in the window, not only in the frame, until the screen is cleared.
TEST(InitializingInTheWindow, ShownBeforeThePullDownsAreRendered)
{
    testsupport::ScopedVariable video("SDL_VIDEODRIVER", "dummy");
    auto screen = std::make_unique<GraphicsScreen>();
    MenuDemo demo;
    demo.screen = screen.get();
    ASSERT_TRUE(startGraphics(*screen));
    ASSERT_TRUE(selectGraphicsMode(*screen));
    showInitializing(demo);
    SDL_Surface* shown = SDL_GetWindowSurface(screen->window.window);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->format->BytesPerPixel, 4);
    // The 4:3 picture at the largest size that fits, centred: read each frame pixel at
    // the window pixel under the middle of its cell.
    double scale = std::min(shown->w / 320.0, shown->h / 240.0);
    double width = 320 * scale, height = 240 * scale;
    double left = (shown->w - width) / 2, top = (shown->h - height) / 2;
    // Row 22 holds pixel rows 168..175; the text fills columns 1..15 of it.
    int lit = 0, differing = 0;
    for (int y = 168; y <= 175; ++y)
        for (int x = 0; x < 15 * 8; ++x) {
            int windowX = static_cast<int>(left + (x + 0.5) * width / 320);
            int windowY = static_cast<int>(top + (y + 0.5) * height / 200);
            const auto* row = static_cast<const uint8_t*>(shown->pixels) +
                              static_cast<ptrdiff_t>(windowY) * shown->pitch;
            uint32_t value = reinterpret_cast<const uint32_t*>(row)[windowX];
            uint8_t r = 0, g = 0, b = 0;
            SDL_GetRGB(value, shown->format, &r, &g, &b);
            lit += r == 255 && g == 255 && b == 255;
            differing += (r == 255) != (pixelAt(screen->frame, x, y) == kColourWhite);
        }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differing, 0);
    leaveGraphics(*screen);
}

TEST_F(DemoTest, PreparedImagesHaveTheirSizesAndContents)
{
    start();
    const MenuImages& images = demo.model.images;
    const int sizes[5][2] = {{91, 27}, {155, 35}, {83, 83}, {35, 19}, {83, 67}};
    for (int m = 0; m < 5; ++m) {
        const uint8_t* image = images.menuImage[static_cast<size_t>(m)].get();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(imageWidth(image), sizes[m][0]);
        EXPECT_EQ(imageHeight(image), sizes[m][1]);
        // Its border is white: put it on a black frame and look at the corners.
        GraphicsFrame probe;
        placeImage(probe, 0, 0, image, PlaceMode::Replace);
        int w = sizes[m][0] - 1, h = sizes[m][1] - 1;
        EXPECT_TRUE(columnIs(probe, 0, 0, h, 15));
        EXPECT_TRUE(columnIs(probe, w, 0, h, 15));
        EXPECT_TRUE(columnIs(probe, 1, 1, h - 1, 0));  // the margin left of the texts
    }
    const uint8_t* block = images.titleBlock.get();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(imageWidth(block), 34);
    EXPECT_EQ(imageHeight(block), 8);
    for (int i = 0; i < 34 * 8; ++i)
        EXPECT_EQ(block[4 + i], 15);
}

TEST_F(DemoTest, StartShowsMenuOneAtItemOne)
{
    start();
    EXPECT_EQ(demo.model.currentMenu, 1);
    EXPECT_EQ(demo.model.currentItem, 1);
    const GraphicsFrame& f = frame();
    // Box (30,14)-(120,40).
    for (int x = 30; x <= 120; ++x) {
        EXPECT_EQ(pixelAt(f, x, 14), 15);
        EXPECT_EQ(pixelAt(f, x, 40), 15);
    }
    EXPECT_TRUE(columnIs(f, 30, 14, 40, 15));
    EXPECT_TRUE(columnIs(f, 120, 14, 40, 15));
    // Item 1's bar: the margin column is white on its rows, black below.
    EXPECT_TRUE(columnIs(f, 31, 15, 23, 15));
    EXPECT_TRUE(columnIs(f, 31, 24, 39, 0));
    // Item 2 "INVENTORY" shows its first letter white on black at (32, 24).
    const uint8_t* glyph = glyphRows('I');
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(pixelAt(f, 32 + k, 24 + r), (glyph[r] & (0x80 >> k)) ? 15 : 0);
    // Item 1 "ORDER ENTRY" is inverted: black letter on white.
    glyph = glyphRows('O');
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(pixelAt(f, 32 + k, 16 + r), (glyph[r] & (0x80 >> k)) ? 0 : 15);
    // The title ITEM is inverted: its blank neighbours' columns 31 and 64 are white.
    EXPECT_TRUE(columnIs(f, 31, 0, 7, 15));
    EXPECT_TRUE(columnIs(f, 64, 0, 7, 15));
    EXPECT_TRUE(columnIs(f, 30, 0, 7, 0));
    EXPECT_TRUE(columnIs(f, 65, 0, 7, 0));
    // Menu 1's background is held, a bar of 89 x 9 made for it.
    ASSERT_NE(demo.model.images.savedBackground[0], nullptr);
    ASSERT_NE(demo.model.images.barImage, nullptr);
    EXPECT_EQ(imageWidth(demo.model.images.barImage.get()), 89);
    EXPECT_EQ(imageHeight(demo.model.images.barImage.get()), 9);
}

TEST_F(DemoTest, ClosingPutsBackExactlyWhatWasUnder)
{
    start();
    GraphicsFrame expected = expectedBeforeOpening(0x1234);
    // The figure reaches into menu 1's box, so the test has pixels to lose.
    int figureInBox = 0;
    for (int y = 15; y < 40; ++y)
        for (int x = 31; x < 120; ++x)
            figureInBox += pixelAt(expected, x, y) == 15;
    ASSERT_GT(figureInBox, 0);
    closePullDown(demo);
    EXPECT_EQ(frame().pixels, expected.pixels);
    EXPECT_EQ(demo.model.images.savedBackground[0], nullptr);
}

TEST_F(DemoTest, ClosingAfterMovingTheHighlightAlsoRestores)
{
    start();
    runKeys(kDown + kDown);  // ends with the end of the script
    closePullDown(demo);
    EXPECT_EQ(frame().pixels, expectedBeforeOpening(0x1234).pixels);
}

TEST_F(DemoTest, HighlightTwiceLeavesTheFrame)
{
    start();
    GraphicsFrame before = frame();
    toggleItemHighlight(demo);
    toggleItemHighlight(demo);
    EXPECT_EQ(frame().pixels, before.pixels);
    toggleTitleHighlight(demo);
    toggleTitleHighlight(demo);
    EXPECT_EQ(frame().pixels, before.pixels);
}

TEST_F(DemoTest, BarCoversExactlyTheItemsRows)
{
    start();
    struct Place {
        int menu, left, right, firstY, count;
    };
    const Place places[] = {{1, 31, 119, 15, 3},
                            {2, 71, 223, 15, 4},
                            {3, 111, 191, 15, 10},
                            {4, 151, 183, 15, 2},
                            {5, 191, 271, 15, 8}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.menu);
        ASSERT_EQ(demo.model.currentMenu, p.menu);
        for (int k = 1; k <= p.count; ++k) {
            demo.model.currentItem = static_cast<int16_t>(k);
            GraphicsFrame before = frame();
            toggleItemHighlight(demo);
            int top = p.firstY + 8 * (k - 1);
            expectInvertedExactly(before, frame(), p.left, top, p.right, top + 8);
            toggleItemHighlight(demo);
        }
        demo.model.currentItem = 1;
        runKeys(kRight);
    }
}

TEST_F(DemoTest, TitleHighlightCoversTheTitle)
{
    start();
    for (int m = 1; m <= 5; ++m) {
        demo.model.currentMenu = static_cast<int16_t>(m);
        GraphicsFrame before = frame();
        toggleTitleHighlight(demo);
        expectInvertedExactly(before, frame(), 8 * (5 * m) - 9, 0, 8 * (5 * m) + 24, 7);
        toggleTitleHighlight(demo);
    }
}

TEST_F(DemoTest, LeftOnMenuOneOpensMenuFive)
{
    start();
    runKeys(kDown + kLeft);
    EXPECT_EQ(demo.model.currentMenu, 5);
    EXPECT_EQ(demo.model.currentItem, 1);
    const GraphicsFrame& f = frame();
    EXPECT_TRUE(columnIs(f, 190, 14, 80, 15));  // box (190,14)-(272,80)
    EXPECT_TRUE(columnIs(f, 272, 14, 80, 15));
    EXPECT_TRUE(columnIs(f, 191, 15, 23, 15));  // item 1 highlighted
    EXPECT_TRUE(columnIs(f, 191, 24, 79, 0));
    EXPECT_TRUE(columnIs(f, 191, 0, 7, 15));  // PAGE inverted, ITEM no more
    EXPECT_TRUE(columnIs(f, 224, 0, 7, 15));
    EXPECT_TRUE(columnIs(f, 31, 0, 7, 0));
    EXPECT_TRUE(columnIs(f, 64, 0, 7, 0));
    EXPECT_EQ(imageWidth(demo.model.images.barImage.get()), 81);
    EXPECT_EQ(demo.model.images.savedBackground[0], nullptr);
    EXPECT_NE(demo.model.images.savedBackground[4], nullptr);
}

TEST_F(DemoTest, RightWrapsFromFiveToOneAndResetsTheItem)
{
    start();
    struct Step {
        std::string keys;
        int menu, item;
    };
    const Step steps[] = {
        {kRight, 2, 1}, {kDown + kDown, 2, 3}, {kRight, 3, 1}, {kRight + kRight, 5, 1},
        {kUp, 5, 8},    {kRight, 1, 1},        {kLeft, 5, 1},  {kLeft + kLeft, 3, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(runKeys(s.keys), kStatusKeysEnded);
        EXPECT_EQ(demo.model.currentMenu, s.menu);
        EXPECT_EQ(demo.model.currentItem, s.item);
    }
}

TEST_F(DemoTest, UpOnItemOneGoesToTheLastItem)
{
    start();
    runKeys(kRight + kRight);  // PROG, ten items
    GraphicsFrame atFirst = frame();
    runKeys(kUp);
    EXPECT_EQ(demo.model.currentItem, 10);
    EXPECT_TRUE(columnIs(frame(), 111, 87, 95, 15));
    EXPECT_TRUE(columnIs(frame(), 111, 15, 23, 0));
    runKeys(kDown);
    EXPECT_EQ(demo.model.currentItem, 1);
    EXPECT_EQ(frame().pixels, atFirst.pixels);
}

TEST_F(DemoTest, LettersActAsArrowsAndTheFirstCodeDoesNothing)
{
    start();
    GraphicsFrame atStart = frame();
    runKeys(std::string("\0", 1));
    EXPECT_EQ(frame().pixels, atStart.pixels);
    runKeys("P");
    EXPECT_EQ(demo.model.currentItem, 2);
    runKeys("H");
    EXPECT_EQ(demo.model.currentItem, 1);
    runKeys("M");
    EXPECT_EQ(demo.model.currentMenu, 2);
    runKeys("K");
    EXPECT_EQ(demo.model.currentMenu, 1);
    // Other codes, a capital N and bytes above 127 included, change nothing.
    GraphicsFrame before = frame();
    EXPECT_EQ(runKeys("Nq \x01\xc8\xcd\x0a"), kStatusKeysEnded);
    EXPECT_EQ(frame().pixels, before.pixels);
    EXPECT_EQ(demo.model.currentMenu, 1);
    EXPECT_EQ(demo.model.currentItem, 1);
}

TEST_F(DemoTest, SmallNEndsWithoutText)
{
    start();
    EXPECT_EQ(runKeys("nP"), kStatusKeysEnded);
    EXPECT_EQ(demo.model.currentItem, 1);  // the P after it was never read
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(written, "");
    // The second code of a key acts as a typed code: 0 then 110 ends as "n" does.
    freshRun();
    start();
    EXPECT_EQ(runKeys(std::string("\0nP", 3)), kStatusKeysEnded);
    EXPECT_EQ(demo.model.currentItem, 1);
}

TEST_F(DemoTest, EndOfKeysLeavesGraphicsWithStatusZero)
{
    start();
    EXPECT_EQ(runKeys(""), kStatusKeysEnded);
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(written, "");
}

TEST_F(DemoTest, EscapeSaysFarewell)
{
    start();
    EXPECT_EQ(runKeys("\033P"), kStatusFinished);
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(written, "THAT'S ALL FOLKS....");
    EXPECT_EQ(demo.model.currentItem, 1);
}

TEST_F(DemoTest, FarewellOnATerminalClearsAndPlacesTheCursor)
{
    screen->text.terminal = true;
    start();
    EXPECT_EQ(runKeys("\033"), kStatusFinished);
    EXPECT_EQ(written, "\033[H\033[2J\033[11;30HTHAT'S ALL FOLKS....");
}

TEST_F(DemoTest, EnterOnMenusOtherThanExitSaysFarewell)
{
    const std::string toMenu[] = {"", kRight, kRight + kRight, kLeft};
    for (const std::string& path : toMenu) {
        freshRun();
        start();
        EXPECT_EQ(runKeys(path + kDown + "\r"), kStatusFinished);
        EXPECT_EQ(written, "THAT'S ALL FOLKS....");
        EXPECT_NE(demo.model.currentMenu, 4);
    }
}

TEST_F(DemoTest, EnterOnExitEndsWithoutFarewell)
{
    start();
    EXPECT_EQ(runKeys(kLeft + kLeft + kDown + "\r" + "P"), kStatusFinished);
    EXPECT_EQ(demo.model.currentMenu, 4);
    EXPECT_EQ(demo.model.currentItem, 2);
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(written, "");
}

TEST_F(DemoTest, RedoStartsAFreshDemonstration)
{
    int64_t nextSecond = 1000;
    demo.services.clock = tickingClock;
    demo.services.context = &nextSecond;
    start();  // seed 1000
    GraphicsFrame first = frame();
    EXPECT_EQ(runKeys(kRight + kRight + kRight + kDown + kDown + "\r"), kStatusKeysEnded);
    EXPECT_EQ(demo.model.currentMenu, 1);
    EXPECT_EQ(demo.model.currentItem, 1);
    EXPECT_NE(frame().pixels, first.pixels);  // a new figure from seed 1001
    // The EXIT menu's background was dropped; menu 1's is held, with a bar for menu 1.
    EXPECT_EQ(demo.model.images.savedBackground[3], nullptr);
    EXPECT_NE(demo.model.images.savedBackground[0], nullptr);
    EXPECT_EQ(imageWidth(demo.model.images.barImage.get()), 89);
    // Closing shows the new figure under menu 1.
    closePullDown(demo);
    EXPECT_EQ(frame().pixels, expectedBeforeOpening(1001).pixels);
}

TEST_F(DemoTest, RedoWithinTheSameSecondGivesTheSameScreen)
{
    start();
    GraphicsFrame first = frame();
    runKeys(kLeft + kLeft + "\r");
    EXPECT_EQ(frame().pixels, first.pixels);
    runKeys(kLeft + kLeft + kUp + kUp + "\r");
    EXPECT_EQ(frame().pixels, first.pixels);
}

TEST_F(DemoTest, WholeProgramInProcess)
{
    keys.script = kRight + kDown + "n";
    EXPECT_EQ(runMenuDemo(demo), kStatusKeysEnded);
    EXPECT_EQ(demo.model.currentMenu, 2);
    EXPECT_EQ(demo.model.currentItem, 2);
}

TEST_F(DemoTest, FailedAllocationEndsTheProgramWithAMessage)
{
    // Allocations: 5 pull-downs, the title block, then background and bar per opening.
    for (int allowed : {0, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(allowed);
        freshRun();
        int allocationsLeft = allowed;
        demo.services.allocate = failingAllocator;
        demo.services.context = &allocationsLeft;
        keys.script = kRight + kRight + "n";
        EXPECT_EQ(runMenuDemo(demo), kStatusNoMemory);
        streamFlush(errors);
        EXPECT_EQ(errorText, "menudemo: not enough memory for an image\n");
        EXPECT_FALSE(screen->active);
    }
}
