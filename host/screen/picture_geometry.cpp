#include "host/screen/picture_geometry.h"

#include "common/ascii.h"

#include <algorithm>
#include <cstring>

namespace {

// The picture's width : height.
struct Shape {
    int64_t across;
    int64_t down;
};

Shape shapeOf(PixelAspect aspect)
{
    // 320 columns of width 1 by 200 rows of height 1.2: 320 : 240.
    return aspect == PixelAspect::Square ? Shape{kFrameWidth, kFrameHeight} : Shape{4, 3};
}

// value * times / over, rounded to the nearest whole number.
int64_t roundedRatio(int64_t value, int64_t times, int64_t over)
{
    return (value * times * 2 + over) / (over * 2);
}

// The window pixels of one scaled frame row: each window column shows the frame
// column under its centre; the margins beside the picture are black.
void scaleRow(const uint8_t* frameRow, const PictureRect& rect, const uint32_t colours[16],
              uint32_t* row, int width)
{
    std::fill(row, row + rect.left, colours[kColourBlack]);
    std::fill(row + rect.left + rect.width, row + width, colours[kColourBlack]);
    for (int column = 0; column < kFrameWidth; ++column) {
        int from = rect.left + partStart(column, kFrameWidth, rect.width);
        int to = rect.left + partStart(column + 1, kFrameWidth, rect.width);
        std::fill(row + from, row + to, colours[frameRow[column] & 0x0F]);
    }
}

uint32_t* rowAt(uint32_t* pixels, int pitch, int y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                       static_cast<ptrdiff_t>(y) * pitch);
}

}  // namespace

bool pixelAspectFor(const char* setting, PixelAspect& aspect)
{
    std::string_view value = setting ? setting : "";
    if (value.empty() || value == "4:3") {
        aspect = PixelAspect::FourByThree;
        return true;
    }
    if (equalsIgnoringCase(value, "square")) {
        aspect = PixelAspect::Square;
        return true;
    }
    return false;
}

PictureRect fitPicture(int windowWidth, int windowHeight, PixelAspect aspect)
{
    PictureRect rect;
    if (windowWidth <= 0 || windowHeight <= 0)
        return rect;
    Shape shape = shapeOf(aspect);
    if (int64_t{windowWidth} * shape.down <= int64_t{windowHeight} * shape.across) {
        rect.width = windowWidth;  // the window is narrower than the picture's shape
        rect.height = static_cast<int>(
            std::min<int64_t>(windowHeight, roundedRatio(windowWidth, shape.down, shape.across)));
    } else {
        rect.height = windowHeight;
        rect.width = static_cast<int>(
            std::min<int64_t>(windowWidth, roundedRatio(windowHeight, shape.across, shape.down)));
    }
    rect.left = (windowWidth - rect.width) / 2;
    rect.top = (windowHeight - rect.height) / 2;
    return rect;
}

int partStart(int index, int count, int size)
{
    // The smallest pixel p whose centre p + 1/2 lies at or past index * size / count.
    return static_cast<int>((int64_t{index} * size * 2 + count - 1) / (int64_t{count} * 2));
}

void scaleFrame(const GraphicsFrame& frame, const PictureRect& rect, const uint32_t colours[16],
                uint32_t* pixels, int pitch, int width, int height)
{
    for (int y = 0; y < height; ++y)
        if (y < rect.top || y >= rect.top + rect.height)
            std::fill(rowAt(pixels, pitch, y), rowAt(pixels, pitch, y) + width,
                      colours[kColourBlack]);
    for (int frameRow = 0; frameRow < kFrameHeight; ++frameRow) {
        int from = rect.top + partStart(frameRow, kFrameHeight, rect.height);
        int to = rect.top + partStart(frameRow + 1, kFrameHeight, rect.height);
        if (from >= to)
            continue;  // a picture shorter than 200 rows leaves some rows out
        uint32_t* first = rowAt(pixels, pitch, from);
        scaleRow(&frame.pixels[static_cast<size_t>(frameRow) * kFrameWidth], rect, colours, first,
                 width);
        for (int y = from + 1; y < to; ++y)
            std::memcpy(rowAt(pixels, pitch, y), first,
                        sizeof(uint32_t) * static_cast<size_t>(width));
    }
}
