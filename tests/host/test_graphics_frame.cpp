// The drawing layer of the graphics screen: lines, outlines, fill, images, the font.
#include "host/screen/font8x8.h"
#include "host/screen/graphics_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts over the whole frame, so a pixel drawn in a wrong place changes the result as much as a
// missing one.
int countColour(const GraphicsFrame& frame, uint8_t colour)
{
    int n = 0;
    for (uint8_t p : frame.pixels)
        n += p == colour;
    return n;
}

// Googletest builds a new fixture object for each test, so every test starts from a default frame.
// Several tests rely on that being all black with white as the drawing and fill colour.
class FrameTest : public ::testing::Test {
protected:
    GraphicsFrame frame;
};

}  // namespace

TEST_F(FrameTest, ResetClearsAndRestoresDefaults)
{
    // Pixels, colours and cursor are first moved off the values checked below, so the reset has to
    // change each of them to pass.
    frame.pixels.fill(7);
    setDrawColour(frame, 0);
    setFillColour(frame, 3);
    placeFrameCursor(frame, 9, 9);
    resetFrame(frame);
    EXPECT_EQ(countColour(frame, kColourBlack), kFrameWidth * kFrameHeight);
    EXPECT_EQ(frame.drawColour, kColourWhite);
    EXPECT_EQ(frame.fillColour, kColourWhite);
    EXPECT_EQ(frame.cursorColumn, 1);
    EXPECT_EQ(frame.cursorRow, 1);
}

TEST_F(FrameTest, LinesDrawBothEndPoints)
{
    struct Case {
        int x1, y1, x2, y2, pixels;
    };
    // The last number is the larger of the horizontal and vertical distances plus one, as both
    // ends are drawn. From (0, 157) to (248, 12) the distances are 248 and 145, which gives 249
    // pixels.
    const Case cases[] = {
        {5, 5, 5, 5, 1},         // a point
        {10, 20, 30, 20, 21},    // horizontal
        {30, 20, 10, 20, 21},    // the same, drawn backwards
        {7, 3, 7, 13, 11},       // vertical
        {0, 0, 9, 9, 10},        // diagonal
        {0, 157, 248, 12, 249},  // steep the other way: one pixel per column
    };
    for (const Case& c : cases) {
        resetFrame(frame);
        drawLine(frame, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pixelAt(frame, c.x1, c.y1), kColourWhite);
        EXPECT_EQ(pixelAt(frame, c.x2, c.y2), kColourWhite);
        EXPECT_EQ(countColour(frame, kColourWhite), c.pixels) << c.x1 << "," << c.y1;
    }
}

TEST_F(FrameTest, LineUsesDrawingColourAndIsClipped)
{
    frame.pixels.fill(kColourWhite);
    setDrawColour(frame, kColourBlack);
    // Both ends lie outside columns 0 to 319, yet the part between must be drawn in full. The
    // check of (0, 1) would catch an overrun that continues on the next row.
    drawLine(frame, -10, 0, 400, 0);
    for (int x = 0; x < kFrameWidth; ++x)
        EXPECT_EQ(pixelAt(frame, x, 0), kColourBlack);
    EXPECT_EQ(pixelAt(frame, 0, 1), kColourWhite);
}

TEST_F(FrameTest, RectangleOutlineIsFourSidesOnly)
{
    drawRectangleOutline(frame, 30, 14, 120, 40);
    // The corners are counted with the horizontal sides, so the vertical ones leave out both end
    // rows: 2 * 91 + 2 * 25 = 232.
    int expected = 2 * (120 - 30 + 1) + 2 * (40 - 14 - 1);
    EXPECT_EQ(countColour(frame, kColourWhite), expected);
    for (int x = 30; x <= 120; ++x) {
        EXPECT_EQ(pixelAt(frame, x, 14), kColourWhite);
        EXPECT_EQ(pixelAt(frame, x, 40), kColourWhite);
    }
    for (int y = 14; y <= 40; ++y) {
        EXPECT_EQ(pixelAt(frame, 30, y), kColourWhite);
        EXPECT_EQ(pixelAt(frame, 120, y), kColourWhite);
    }
}

TEST_F(FrameTest, BoundedFillStaysInsideTheBorder)
{
    drawRectangleOutline(frame, 100, 100, 150, 120);
    drawRectangleOutline(frame, 10, 10, 20, 20);  // a second area that must stay black
    fillBoundedArea(frame, 102, 102, kColourWhite);
    for (int y = 100; y <= 120; ++y)
        for (int x = 100; x <= 150; ++x)
            ASSERT_EQ(pixelAt(frame, x, y), kColourWhite) << x << "," << y;
    EXPECT_EQ(pixelAt(frame, 99, 110), kColourBlack);
    EXPECT_EQ(pixelAt(frame, 151, 110), kColourBlack);
    EXPECT_EQ(pixelAt(frame, 15, 15), kColourBlack);
    // Border and filling are both white and make one block of 51 * 21 = 1071 pixels. The untouched
    // second outline adds 22 + 18 = 40, so 1111 in all; a leak anywhere would raise the count.
    EXPECT_EQ(countColour(frame, kColourWhite), 51 * 21 + 2 * 11 + 2 * 9);
}

TEST_F(FrameTest, BoundedFillWithOtherColourAndOnBorderPixel)
{
    drawRectangleOutline(frame, 0, 0, 9, 9);
    setFillColour(frame, 4);
    fillBoundedArea(frame, 0, 0, kColourWhite);  // on the border: nothing happens
    EXPECT_EQ(countColour(frame, 4), 0);
    fillBoundedArea(frame, 5, 5, kColourWhite);
    // The outline spans 0 to 9, which leaves columns and rows 1 to 8 inside.
    EXPECT_EQ(countColour(frame, 4), 8 * 8);
    // Outside the border the fill runs to the frame's edges.
    fillBoundedArea(frame, 200, 100, kColourWhite);
    // Only the outline keeps its white: 4 * 9 = 36 pixels. The 64 inside already have colour 4
    // from the fill before.
    EXPECT_EQ(countColour(frame, 4), kFrameWidth * kFrameHeight - 36);
}

TEST_F(FrameTest, CaptureSizeCaptureAndReplace)
{
    // Both corners belong to the area, and a capture takes four bytes ahead of one byte per pixel.
    // Columns 30 to 118 are 89, rows 14 to 22 are 9, so 4 + 801 = 805 bytes.
    EXPECT_EQ(bytesForCapture(30, 14, 118, 22), 4u + 89u * 9u);
    EXPECT_EQ(bytesForCapture(100, 100, 133, 107), 4u + 34u * 8u);
    // Fifty pixels fill seven rows of seven and the first pixel of an eighth; the rest of that row
    // stays black. Colours repeat after 16 and rows after 7, so exchanged rows and columns would
    // show.
    for (int i = 0; i < 50; ++i)
        plotPixel(frame, 10 + i % 7, 10 + i / 7, static_cast<uint8_t>(i % 16));
    std::vector<uint8_t> buffer(bytesForCapture(10, 10, 16, 17));
    captureImage(frame, 10, 10, 16, 17, buffer.data());
    EXPECT_EQ(imageWidth(buffer.data()), 7);
    EXPECT_EQ(imageHeight(buffer.data()), 8);
    GraphicsFrame copy;
    placeImage(copy, 100, 50, buffer.data(), PlaceMode::Replace);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pixelAt(copy, 100 + x, 50 + y), pixelAt(frame, 10 + x, 10 + y));
    // The copy covers columns 100 to 106, so these are its neighbours on either side.
    EXPECT_EQ(pixelAt(copy, 99, 50), kColourBlack);
    EXPECT_EQ(pixelAt(copy, 107, 50), kColourBlack);
}

TEST_F(FrameTest, XorPutTwiceRestores)
{
    // The pattern comes out as upright stripes, white where x is a multiple of 3: at i = 320, the
    // start of row 1, 2240 + 1 = 2241 divides by 3 just as 0 does in row 0. The block is thus laid
    // over both colours.
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = (i * 7 + i / 320) % 3 == 0 ? kColourWhite : kColourBlack;
    GraphicsFrame before = frame;
    GraphicsFrame white;
    white.pixels.fill(kColourWhite);
    std::vector<uint8_t> block(bytesForCapture(0, 0, 33, 7));
    // The corners are inclusive, so the block is 34 by 8 and placed at column 31 it covers columns
    // 31 to 64 and rows 0 to 7.
    captureImage(white, 0, 0, 33, 7, block.data());
    placeImage(frame, 31, 0, block.data(), PlaceMode::ExclusiveOr);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            bool inside = x >= 31 && x <= 64 && y <= 7;
            uint8_t was = pixelAt(before, x, y);
            ASSERT_EQ(pixelAt(frame, x, y), inside ? was ^ kColourWhite : was) << x << "," << y;
        }
    // The same value applied twice cancels out, so the whole frame must equal the copy taken
    // before the first placing.
    placeImage(frame, 31, 0, block.data(), PlaceMode::ExclusiveOr);
    EXPECT_EQ(frame.pixels, before.pixels);
}

TEST_F(FrameTest, PutIsClippedAtTheEdges)
{
    GraphicsFrame white;
    white.pixels.fill(kColourWhite);
    std::vector<uint8_t> block(bytesForCapture(0, 0, 9, 9));
    captureImage(white, 0, 0, 9, 9, block.data());
    // Of the 10 by 10 block only columns 315 to 319 and rows 195 to 199 fit, 25 pixels. Placed at
    // -5 it leaves columns and rows 0 to 4, another 25 in the opposite corner, so the two add up
    // to 50.
    placeImage(frame, 315, 195, block.data(), PlaceMode::Replace);
    EXPECT_EQ(countColour(frame, kColourWhite), 25);
    placeImage(frame, -5, -5, block.data(), PlaceMode::Replace);
    EXPECT_EQ(countColour(frame, kColourWhite), 50);
}

TEST(Font, EveryPrintableCharacterHasAGlyph)
{
    for (int c = 0; c < 256; ++c) {
        // Codes outside 32 to 126 give a null pointer, so a caller must check the result before
        // reading rows from it.
        const uint8_t* rows = glyphRows(static_cast<unsigned char>(c));
        if (c < 32 || c > 126) {
            EXPECT_EQ(rows, nullptr) << c;
            continue;
        }
        ASSERT_NE(rows, nullptr) << c;
        int lit = 0;
        for (int r = 0; r < kGlyphSize; ++r)
            lit += __builtin_popcount(rows[r]);
        if (c == ' ')
            EXPECT_EQ(lit, 0);
        else
            EXPECT_GT(lit, 0) << static_cast<char>(c);
    }
}

TEST(Font, GlyphsAreDistinct)
{
    // The space is left out: the test above shows it to be the only glyph without a lit pixel, so
    // it cannot equal another.
    for (int a = 33; a <= 126; ++a)
        for (int b = a + 1; b <= 126; ++b)
            EXPECT_NE(std::memcmp(glyphRows(static_cast<unsigned char>(a)),
                                  glyphRows(static_cast<unsigned char>(b)), kGlyphSize),
                      0)
                << static_cast<char>(a) << " " << static_cast<char>(b);
}

TEST_F(FrameTest, TextIsDrawnInItsCellAndAdvances)
{
    frame.pixels.fill(3);  // a cell is drawn whole: background pixels turn black
    // Column and row count from 1 in cells of 8 pixels, so (5, 3) starts at x = 4 * 8 = 32 and y =
    // 2 * 8 = 16.
    placeFrameCursor(frame, 5, 3);
    drawFrameText(frame, "AB");
    for (int i = 0; i < 2; ++i) {
        const uint8_t* rows = glyphRows(static_cast<unsigned char>('A' + i));
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) {
                // The highest bit of a row is its leftmost pixel: k = 0 tests 0x80, k = 7 tests
                // 0x01.
                uint8_t expected = (rows[r] & (0x80 >> k)) ? kColourWhite : kColourBlack;
                ASSERT_EQ(pixelAt(frame, 32 + 8 * i + k, 16 + r), expected);
            }
    }
    // The two cells cover columns 32 to 47; the pixels just beside them must keep the background.
    EXPECT_EQ(pixelAt(frame, 31, 16), 3);
    EXPECT_EQ(pixelAt(frame, 48, 16), 3);
    EXPECT_EQ(frame.cursorColumn, 7);
    EXPECT_EQ(frame.cursorRow, 3);
    // This is the last cell, ending at pixel 40 * 8 = 320 by 25 * 8 = 200. After it the cursor
    // wraps to row 26, a value the frame may hold although nothing can be drawn there.
    placeFrameCursor(frame, 40, 25);
    drawFrameText(frame, "XY");  // Y would start row 26: off the screen, nothing drawn
    EXPECT_EQ(frame.cursorRow, 26);
}
