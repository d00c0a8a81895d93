// Where the 320 x 200 frame appears in a window: the largest rectangle of the screen's
// shape (4:3, rows 1.2 times as tall as columns are wide, or square pixels) that fits,
// centred, and which window rows and columns show each frame row and column; and the
// scaling of the frame into a 32-bit pixel buffer by those rules. No window system.
#pragma once

#include "host/screen/graphics_frame.h"

#include <cstdint>

enum class PixelAspect : uint8_t {
    FourByThree,  // the 320 x 200 screen filled a 4:3 monitor
    Square,
};

// The pixel aspect that a MENUDEMO_ASPECT value asks for: unset or empty and "4:3"
// give 4:3, "square" (in any case) square pixels. Returns false for any other value.
bool pixelAspectFor(const char* setting, PixelAspect& aspect);

// The picture's rectangle in the window, in window pixels.
struct PictureRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the aspect's shape within a window of that size (sides
// rounded to whole pixels), centred; empty for an empty window.
PictureRect fitPicture(int windowWidth, int windowHeight, PixelAspect aspect);
// The first of size pixels that shows part index (0..count - 1) of count equal parts,
// a pixel showing the part under its centre; part count gives size, the end.
int partStart(int index, int count, int size);

// Scales the frame into a buffer of 32-bit pixels (pitch in bytes) of a window of
// width x height that holds rect: the rectangle shows the frame, every other pixel
// is colour 0; colours[n] is the pixel value of colour number n.
void scaleFrame(const GraphicsFrame& frame, const PictureRect& rect, const uint32_t colours[16],
                uint32_t* pixels, int pitch, int width, int height);
