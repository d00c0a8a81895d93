// Where a sheet's content goes on a PDF page bound for a printer that cannot print near
// the paper's edges: the content keeps its place when it lies inside the printable area,
// is moved the least distance inside when it reaches into a margin, and is scaled down
// uniformly (the least that makes it fit, never enlarged) and placed at the printable
// area's top left corner when it does not fit there.
// Operations: sheetMargins, fitInsideMargins.
#pragma once

#include "host/pdf/paper.h"

// A rectangle on the sheet as oriented, in printer dots (300 per inch), y downward.
struct SheetBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The margins of the sheet as oriented, in dots.
struct SheetMargins {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The content drawn at (x, y) goes to (scale * x + dx, scale * y + dy).
struct PageFit {
    double scale = 1;
    double dx = 0;
    double dy = 0;
    bool operator==(const PageFit&) const = default;
};

// The margins of a sheet width by height dots cut from paper with margins. A landscape
// sheet may be turned either way onto the paper: its left and right margins are the
// larger of the paper's top and bottom ones, its top and bottom margins the larger of
// the left and right. A portrait sheet has the paper's margins.
SheetMargins sheetMargins(double width, double height, const PaperMargins& margins);

// The placement of content on a sheet width by height dots with margins: the identity
// when the content (of no size: nothing) lies inside, or when the margins leave no area.
PageFit fitInsideMargins(double width, double height, const SheetBox& content,
                         const SheetMargins& margins);
