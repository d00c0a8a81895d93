// Box drawing (U+2500 to U+257F) and block elements (U+2580 to U+259F) as filled boxes of
// their character cell, so that lines join from cell to cell whatever the font's glyphs
// are like. The diagonals (U+2571 to U+2573) have no such form. And the hollow box that
// stands for a character no font holds.
// Operations: drawnAsBoxes, appendCellBoxes, appendHollowBox.
#pragma once

#include "host/pdf/page_drawing.h"

#include <vector>

struct CharacterCell {
    double x = 0;  // left edge
    double y = 0;  // top edge
    double width = 0;
    double height = 0;
};

// Whether character has a form of boxes.
bool drawnAsBoxes(char32_t character);
// Appends the boxes of character on cell (nothing for one without a form of boxes).
void appendCellBoxes(char32_t character, const CharacterCell& cell, std::vector<FilledBox>& boxes);
// Appends the outline of a box within cell (the cells of one character), as high as the
// letters of the row.
void appendHollowBox(const CharacterCell& cell, std::vector<FilledBox>& boxes);
