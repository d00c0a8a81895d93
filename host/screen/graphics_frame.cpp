// The drawing routines on the frame's pixel array: midpoint lines, a flood fill over
// the four neighbours, images as a 4-byte size header followed by the pixels,
// characters from the project's 8 x 8 font.
#include "host/screen/graphics_frame.h"

#include "host/screen/font8x8.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Works on a GraphicsFrame owned by the caller and keeps no state of its own between calls. Lines,
// outlines and text end in plotPixel, which drops points off the frame; the flood fill and image
// placement write to the array directly and test onFrame themselves. The drawing and fill colours
// and the text cursor live in the frame, so they must be set before the call that uses them.
// Captured images are plain byte buffers whose layout captureImage and placeImage share.
constexpr size_t kImageHeaderBytes = 4;

bool onFrame(int x, int y) { return x >= 0 && x < kFrameWidth && y >= 0 && y < kFrameHeight; }

// Needs a point that passed onFrame, since nothing is checked here. Example: (5, 2) gives 2 * 320
// + 5 = 645.
size_t pixelIndex(int x, int y)
{
    return static_cast<size_t>(y) * kFrameWidth + static_cast<size_t>(x);
}

// Keeps the low four bits, so 16 becomes 0 and -1 becomes 15.
uint8_t colourNumber(int colour) { return static_cast<uint8_t>(colour & 0x0F); }

// Low byte first, 16 bits a side: a width of 320 is stored as 0x40, 0x01.
void storeSize(uint8_t* buffer, int width, int height)
{
    buffer[0] = static_cast<uint8_t>(width & 0xFF);
    buffer[1] = static_cast<uint8_t>((width >> 8) & 0xFF);
    buffer[2] = static_cast<uint8_t>(height & 0xFF);
    buffer[3] = static_cast<uint8_t>((height >> 8) & 0xFF);
}

void drawCharacterCell(GraphicsFrame& frame, int column, int row, unsigned char c)
{
    const uint8_t* rows = glyphRows(c);
    int x0 = (column - 1) * 8;
    int y0 = (row - 1) * 8;
    for (int r = 0; r < kGlyphSize; ++r) {
        // Without a glyph the cell is still painted black, so it erases what was there.
        uint8_t bits = rows ? rows[r] : 0;
        // The highest bit is the leftmost pixel.
        for (int k = 0; k < kGlyphSize; ++k)
            plotPixel(frame, x0 + k, y0 + r, (bits & (0x80u >> k)) ? kColourWhite : kColourBlack);
    }
}

}  // namespace

void resetFrame(GraphicsFrame& frame)
{
    frame.pixels.fill(kColourBlack);
    frame.drawColour = kColourWhite;
    frame.fillColour = kColourWhite;
    frame.cursorColumn = 1;
    frame.cursorRow = 1;
}

void setDrawColour(GraphicsFrame& frame, int colour) { frame.drawColour = colourNumber(colour); }

void setFillColour(GraphicsFrame& frame, int colour) { frame.fillColour = colourNumber(colour); }

uint8_t pixelAt(const GraphicsFrame& frame, int x, int y)
{
    return onFrame(x, y) ? frame.pixels[pixelIndex(x, y)] : kColourBlack;
}

void plotPixel(GraphicsFrame& frame, int x, int y, uint8_t colour)
{
    if (onFrame(x, y))
        frame.pixels[pixelIndex(x, y)] = colour;
}

void drawLine(GraphicsFrame& frame, int x1, int y1, int x2, int y2)
{
    // Integer midpoint stepping along the major axis; every step sets one pixel.
    int dx = std::abs(x2 - x1);
    // Kept negative so that one error term serves both axes. From (0, 0) to (3, 1), error starts
    // at 3 - 1 = 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    int dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1;
    int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plotPixel(frame, x, y, frame.drawColour);
        // Tested after plotting, so a line of equal end points still sets its one pixel.
        if (x == x2 && y == y2)
            break;
        // Taken once, before either branch changes error; when both tests pass, the step is
        // diagonal.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void drawRectangleOutline(GraphicsFrame& frame, int left, int top, int right, int bottom)
{
    drawLine(frame, left, top, right, top);
    drawLine(frame, right, top, right, bottom);
    drawLine(frame, right, bottom, left, bottom);
    drawLine(frame, left, bottom, left, top);
}

void fillBoundedArea(GraphicsFrame& frame, int x, int y, int borderColour)
{
    uint8_t border = colourNumber(borderColour);
    if (!onFrame(x, y) || frame.pixels[pixelIndex(x, y)] == border)
        return;
    // Visited marks keep the fill finite even when the fill colour is not the border.
    std::vector<bool> visited(static_cast<size_t>(kFrameWidth) * kFrameHeight, false);
    std::vector<int> pending;
    pending.push_back(y * kFrameWidth + x);
    // Marked when queued rather than when painted, so no pixel is queued twice.
    visited[pixelIndex(x, y)] = true;
    while (!pending.empty()) {
        int at = pending.back();
        pending.pop_back();
        int px = at % kFrameWidth;
        int py = at / kFrameWidth;
        frame.pixels[static_cast<size_t>(at)] = frame.fillColour;
        // At column 0, px - 1 is -1; onFrame must reject it before indexing, or the fill would
        // leak into the row above.
        const int neighbours[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& n : neighbours) {
            if (!onFrame(n[0], n[1]))
                continue;
            size_t index = pixelIndex(n[0], n[1]);
            if (visited[index] || frame.pixels[index] == border)
                continue;
            visited[index] = true;
            pending.push_back(static_cast<int>(index));
        }
    }
}

size_t bytesForCapture(int left, int top, int right, int bottom)
{
    // The corners may come in either order: (10, 5) to (0, 0) needs 4 + 11 * 6 = 70 bytes.
    size_t width = static_cast<size_t>(std::abs(right - left) + 1);
    size_t height = static_cast<size_t>(std::abs(bottom - top) + 1);
    return kImageHeaderBytes + width * height;
}

void captureImage(const GraphicsFrame& frame, int left, int top, int right, int bottom,
                  uint8_t* buffer)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    int width = right - left + 1;
    int height = bottom - top + 1;
    storeSize(buffer, width, height);
    uint8_t* out = buffer + kImageHeaderBytes;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            *out++ = pixelAt(frame, x, y);
}

int imageWidth(const uint8_t* buffer) { return buffer[0] | (buffer[1] << 8); }

int imageHeight(const uint8_t* buffer) { return buffer[2] | (buffer[3] << 8); }

void placeImage(GraphicsFrame& frame, int x, int y, const uint8_t* buffer, PlaceMode mode)
{
    int width = imageWidth(buffer);
    int height = imageHeight(buffer);
    const uint8_t* in = buffer + kImageHeaderBytes;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // Read before the clipping test, so that skipped pixels still advance the input and
            // the rest stay aligned.
            uint8_t colour = *in++;
            int px = x + c;
            int py = y + r;
            if (!onFrame(px, py))
                continue;
            uint8_t& pixel = frame.pixels[pixelIndex(px, py)];
            // Placing the same image twice with ExclusiveOr restores the frame: 12 ^ 10 = 6, then
            // 6 ^ 10 = 12.
            pixel =
                mode == PlaceMode::Replace ? colour : static_cast<uint8_t>((pixel ^ colour) & 0x0F);
        }
}

void placeFrameCursor(GraphicsFrame& frame, int column, int row)
{
    frame.cursorColumn = column;
    frame.cursorRow = row;
}

void drawFrameText(GraphicsFrame& frame, std::string_view text)
{
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            frame.cursorColumn = 1;
            ++frame.cursorRow;
            continue;
        }
        if (c == '\r') {
            frame.cursorColumn = 1;
            continue;
        }
        // The wrap waits for the next character, so a line feed after exactly 40 characters moves
        // down one row, not two.
        if (frame.cursorColumn > kTextColumns) {
            frame.cursorColumn = 1;
            ++frame.cursorRow;
        }
        // Nothing scrolls: text below row 25 is not drawn, though the cursor still advances.
        if (frame.cursorColumn >= 1 && frame.cursorRow >= 1 && frame.cursorRow <= kTextRows)
            drawCharacterCell(frame, frame.cursorColumn, frame.cursorRow, c);
        ++frame.cursorColumn;
    }
}
