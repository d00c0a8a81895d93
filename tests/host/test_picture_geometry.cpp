// Where the frame appears in a window of a given size, and how its rows and columns
// are scaled there.
#include "host/screen/picture_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct FitCase {
    int windowWidth;
    int windowHeight;
    PixelAspect aspect;
    PictureRect rect;
    std::vector<int> firstRowStarts;     // window rows, from the picture's top
    std::vector<int> firstColumnStarts;  // window columns, from the picture's left
};

std::vector<int> startsOf(int parts, int count, int size)
{
    std::vector<int> starts;
    for (int i = 0; i < parts; ++i)
        starts.push_back(partStart(i, count, size));
    return starts;
}

constexpr PixelAspect k43 = PixelAspect::FourByThree;
constexpr PixelAspect kSquare = PixelAspect::Square;

}  // namespace

// 4:3: the picture is 4/3 as wide as it is high, so 320 columns of width w and 200
// rows of height 1.2 w. A window pixel shows the frame pixel under its centre: window
// row y of a picture h rows high shows frame row floor((y + 1/2) * 200 / h).
TEST(PictureGeometry, LargestCentredPictureOfTheShape)
{
    const FitCase cases[] = {
        // 960 x 720 is 4:3: columns 3 wide, rows 3.6 high (4, 3, 4, 3, 4, ...).
        {960, 720, k43, {0, 0, 960, 720}, {0, 4, 7, 11, 14, 18}, {0, 3, 6, 9}},
        // The test server's screen, 5:4: the full width, 960 rows, 32 above and below;
        // rows 4.8 high (5, 5, 4, 5, 5, ...).
        {1280, 1024, k43, {0, 32, 1280, 960}, {0, 5, 10, 14, 19, 24}, {0, 4, 8, 12}},
        // Wider than 4:3: the full height, 400 wide, 150 each side; rows 1.5 (1, 2, ...),
        // columns 1.25 (1, 1, 2, 1, ...).
        {700, 300, k43, {150, 0, 400, 300}, {0, 1, 3, 4, 6}, {0, 1, 2, 4, 5}},
        // Taller: the full width, 375 high, (700 - 375) / 2 = 162.5 above, cut to 162;
        // rows 1.875 (2, 2, 2, 1: row 4's top edge is pixel 7's centre), columns 1.5625.
        {500, 700, k43, {0, 162, 500, 375}, {0, 2, 4, 6, 7}, {0, 2, 3, 5, 6}},
        // 641 * 3 / 4 = 480.75 rounds to 481, which the window just holds; rows 2.405.
        {641, 481, k43, {0, 0, 641, 481}, {0, 2, 5, 7, 10}, {0, 2, 4, 6, 8}},
        // 481 * 4 / 3 = 641.33 rounds to 641; one pixel left over on each side.
        {643, 481, k43, {1, 0, 641, 481}, {0, 2, 5, 7, 10}, {0, 2, 4, 6, 8}},
        // The smallest 4:3 picture: columns 1 wide, rows 1.2 high (1, 1, 2, 1, 1).
        {320, 240, k43, {0, 0, 320, 240}, {0, 1, 2, 4, 5, 6}, {0, 1, 2, 3}},
        // Square pixels: 16:10.
        {960, 720, kSquare, {0, 60, 960, 600}, {0, 3, 6, 9}, {0, 3, 6, 9}},
        {700, 300, kSquare, {110, 0, 480, 300}, {0, 1, 3, 4, 6}, {0, 1, 3, 4, 6}},
        {320, 200, kSquare, {0, 0, 320, 200}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight
                                        << (c.aspect == kSquare ? " square" : " 4:3"));
        PictureRect r = fitPicture(c.windowWidth, c.windowHeight, c.aspect);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.width, c.rect.width);
        EXPECT_EQ(r.height, c.rect.height);
        int rows = static_cast<int>(c.firstRowStarts.size());
        int columns = static_cast<int>(c.firstColumnStarts.size());
        EXPECT_EQ(startsOf(rows, kFrameHeight, r.height), c.firstRowStarts);
        EXPECT_EQ(startsOf(columns, kFrameWidth, r.width), c.firstColumnStarts);
    }
}

TEST(PictureGeometry, EmptyAndTinyWindows)
{
    for (auto [w, h] : {std::pair{0, 0}, std::pair{100, 0}, std::pair{0, 100}}) {
        PictureRect r = fitPicture(w, h, k43);
        EXPECT_EQ(r.width * r.height, 0) << w << "x" << h;
    }
    PictureRect one = fitPicture(1, 1, k43);  // 3/4 of a pixel rounds to one
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.height, 1);
    // 50 rows high: 66.67 rounds to 67 wide, (100 - 67) / 2 = 16 to the left.
    PictureRect small = fitPicture(100, 50, k43);
    EXPECT_EQ(small.left, 16);
    EXPECT_EQ(small.width, 67);
    EXPECT_EQ(small.height, 50);
}

// At every size the parts cover the picture in order, each of floor or ceil of
// size / count pixels.
TEST(PictureGeometry, PartsAreEqualWithinOnePixel)
{
    for (int count : {kFrameWidth, kFrameHeight})
        for (int size = 1; size <= 4000; ++size) {
            int shortest = size, longest = 0;
            for (int i = 0; i < count; ++i) {
                int length = partStart(i + 1, count, size) - partStart(i, count, size);
                shortest = std::min(shortest, length);
                longest = std::max(longest, length);
            }
            ASSERT_EQ(partStart(0, count, size), 0);
            ASSERT_EQ(partStart(count, count, size), size);
            ASSERT_EQ(shortest, size / count) << count << " parts of " << size;
            ASSERT_EQ(longest, (size + count - 1) / count) << count << " parts of " << size;
        }
}

TEST(PictureGeometry, AspectSetting)
{
    struct SettingCase {
        const char* setting;
        bool known;
        PixelAspect aspect;
    };
    const SettingCase cases[] = {
        {nullptr, true, k43},      {"", true, k43},           {"4:3", true, k43},
        {"square", true, kSquare}, {"Square", true, kSquare}, {"wide", false, k43},
        {"16:10", false, k43},
    };
    for (const SettingCase& c : cases) {
        PixelAspect aspect = kSquare == c.aspect ? k43 : kSquare;  // the opposite
        EXPECT_EQ(pixelAspectFor(c.setting, aspect), c.known) << (c.setting ? c.setting : "unset");
        if (c.known) {
            EXPECT_EQ(aspect, c.aspect) << (c.setting ? c.setting : "unset");
        }
    }
}

namespace {

// Distinct pixel values for the colours, so that a wrong lookup shows.
constexpr uint32_t kColours[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                   0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

struct Window {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    Window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), 0xDEAD) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Window scaled(const GraphicsFrame& frame, int width, int height)
{
    Window window(width, height);
    scaleFrame(frame, fitPicture(width, height, k43), kColours, window.pixels.data(), width * 4,
               width, height);
    return window;
}

}  // namespace

TEST(PictureGeometry, ScaledFrameInAWindow)
{
    // 700 x 300: the picture (150, 0) 400 x 300; frame column 2 covers window columns
    // 150 + 2 and 150 + 3, frame row 1 window rows 1 and 2.
    auto frame = std::make_unique<GraphicsFrame>();
    plotPixel(*frame, 0, 0, 15);
    plotPixel(*frame, 2, 1, 9);
    plotPixel(*frame, 319, 199, 4);
    Window w = scaled(*frame, 700, 300);
    EXPECT_EQ(w.at(150, 0), kColours[15]);
    EXPECT_EQ(w.at(151, 0), kColours[0]);
    EXPECT_EQ(w.at(149, 0), kColours[0]);  // the margin
    for (int y = 1; y <= 2; ++y)
        for (int x = 152; x <= 153; ++x)
            EXPECT_EQ(w.at(x, y), kColours[9]) << x << "," << y;
    EXPECT_EQ(w.at(151, 1), kColours[0]);
    EXPECT_EQ(w.at(154, 1), kColours[0]);
    EXPECT_EQ(w.at(152, 0), kColours[0]);
    EXPECT_EQ(w.at(152, 3), kColours[0]);
    // The last frame column takes the picture's last window column alone (the centres
    // of 549 and 548 at 399.5 * 0.8 = 319.6 and 318.8); the last frame row takes window
    // rows 298 and 299 (centres at 298.5 * 2 / 3 = 199.0, on the row's edge, and 199.67),
    // not 297 (198.33).
    EXPECT_EQ(w.at(549, 299), kColours[4]);
    EXPECT_EQ(w.at(549, 298), kColours[4]);
    EXPECT_EQ(w.at(549, 297), kColours[0]);
    EXPECT_EQ(w.at(550, 299), kColours[0]);
    EXPECT_EQ(w.at(548, 299), kColours[0]);
    for (uint32_t p : w.pixels)
        ASSERT_NE(p, 0xDEADu);  // every pixel written, margins included
}

TEST(PictureGeometry, SmallerThanTheFrameShowsTheRowsUnderTheCentres)
{
    // 100 x 50: the picture (16, 0) 67 x 50, rows a quarter of a pixel high; window
    // row y shows frame row floor((y + 1/2) * 4) = 4y + 2.
    auto frame = std::make_unique<GraphicsFrame>();
    for (int x = 0; x < kFrameWidth; ++x)
        plotPixel(*frame, x, 2, 15);
    Window w = scaled(*frame, 100, 50);
    EXPECT_EQ(w.at(16, 0), kColours[15]);
    EXPECT_EQ(w.at(82, 0), kColours[15]);
    EXPECT_EQ(w.at(83, 0), kColours[0]);
    EXPECT_EQ(w.at(15, 0), kColours[0]);
    EXPECT_EQ(w.at(16, 1), kColours[0]);
}
