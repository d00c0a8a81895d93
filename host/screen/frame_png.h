// The screenshot of the graphics screen: the frame in the 16-colour palette as a
// 320 x 200 RGB PNG file.
#pragma once

#include "host/screen/graphics_frame.h"

#include <cstdint>
#include <string>

// Colour number to 0xRRGGBB in the 16-colour palette (0 black, 15 white).
uint32_t paletteColour(uint8_t colour);
// Writes the frame to the file at path. A regular file (or none yet) is replaced only
// once the whole image is written beside it; a device or pipe is written in place.
// What the path names is never removed. Returns false when the image could not be
// written, with what went wrong in problem.
bool writeFramePng(const GraphicsFrame& frame, const std::string& path, std::string& problem);
