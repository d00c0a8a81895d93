// The 8 x 8 character font of the graphics screen, drawn for this project, covering
// the printable ASCII characters 32..126. Each glyph is eight rows, top row first;
// bit 7 of a row byte is the leftmost pixel.
#pragma once

#include <cstdint>

constexpr int kGlyphSize = 8;

// The eight row bytes of the glyph for c, or nullptr when c has no glyph
// (control characters and codes above 126).
const uint8_t* glyphRows(unsigned char c);
