// The picture of the 320 x 200 graphics screen: one colour number (0..15) per pixel,
// drawn by the project's own routines, so that what a program draws can be checked
// pixel by pixel without a window. Everything is clipped to the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kTextColumns = 40;  // cells of 8 x 8 pixels, numbered from 1
constexpr int kTextRows = 25;
constexpr uint8_t kColourBlack = 0;
constexpr uint8_t kColourWhite = 15;

struct GraphicsFrame {
    std::array<uint8_t, kFrameWidth * kFrameHeight> pixels{};  // row by row from the top
    uint8_t drawColour = kColourWhite;                         // lines and outlines
    uint8_t fillColour = kColourWhite;                         // flood fill, solid
    int cursorColumn = 1;                                      // text cursor, cells from 1
    int cursorRow = 1;
};

enum class PlaceMode : uint8_t { Replace, ExclusiveOr };

// Clears every pixel to black; drawing and fill colour back to white, cursor home.
void resetFrame(GraphicsFrame& frame);
void setDrawColour(GraphicsFrame& frame, int colour);
// Later fills paint solid in this colour.
void setFillColour(GraphicsFrame& frame, int colour);

// Colour of a pixel; 0 outside the frame.
uint8_t pixelAt(const GraphicsFrame& frame, int x, int y);
// Sets one pixel when it lies on the frame.
void plotPixel(GraphicsFrame& frame, int x, int y, uint8_t colour);

// A one-pixel line in the drawing colour, both end points included.
void drawLine(GraphicsFrame& frame, int x1, int y1, int x2, int y2);
// The four sides of the rectangle with these inclusive corners, in the drawing colour.
void drawRectangleOutline(GraphicsFrame& frame, int left, int top, int right, int bottom);
// Paints with the fill colour the 4-connected area around (x, y) that is bounded
// by pixels of borderColour (and the frame's edges). Nothing when (x, y) is a border.
void fillBoundedArea(GraphicsFrame& frame, int x, int y, int borderColour);

// Bytes an image of the rectangle needs: a 4-byte size header and one byte per pixel.
size_t bytesForCapture(int left, int top, int right, int bottom);
// Copies the rectangle's pixels into buffer, which holds bytesForCapture bytes.
// Pixels off the frame are captured as black.
void captureImage(const GraphicsFrame& frame, int left, int top, int right, int bottom,
                  uint8_t* buffer);
// Width and height recorded in a captured image.
int imageWidth(const uint8_t* buffer);
int imageHeight(const uint8_t* buffer);
// Draws a captured image with its top-left pixel at (x, y).
void placeImage(GraphicsFrame& frame, int x, int y, const uint8_t* buffer, PlaceMode mode);

// Moves the text cursor to a cell (column 1..40, row 1..25).
void placeFrameCursor(GraphicsFrame& frame, int column, int row);
// Draws the characters at the text cursor, white on black cells, one cell right per
// character; past column 40 the next row begins. Characters without a glyph show as
// blank cells; LF starts the next row, CR returns to column 1.
void drawFrameText(GraphicsFrame& frame, std::string_view text);
