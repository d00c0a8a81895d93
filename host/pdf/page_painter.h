// The painter of the rendering: takes the PCL interpreter's page operations and draws
// them on a page surface: each character as a glyph of the monospace font, scaled so
// that it takes the job's column width, each rule and underline as a filled box; the
// page's marks kept bounded (page_marks.h).
// Operations: startPainter, paintPclOp (the interpreter's PclOpFn), painterFailed.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/page_drawing.h"
#include "host/pdf/page_marks.h"
#include "render/pcl_interpreter.h"

#include <cstdint>
#include <vector>

constexpr size_t kPainterSymbolSets = 3;

// A character's glyph as drawn, found once for each symbol set, weight and byte.
struct CachedGlyph {
    PageGlyph glyph;
    size_t face = 0;
    bool known = false;
};

struct PagePainter {
    const FontFaces* fonts = nullptr;
    PageSurface drawing;
    int64_t pages = 0;  // pages drawn, copies included
    PageMarks marks;
    CachedGlyph cache[kPainterSymbolSets][2][256];
    PageGlyph glyphs[kPclMaxRun];
    std::vector<uint8_t> keep;  // which glyphs of a run are drawn

    // The font scale of the last text operation.
    bool scaleChosen = false;
    double scaleAdvance = 0;
    double scaleSpacing = 0;
    double scaleWidth = 0;
    double scaleHeight = 0;
};

// Starts painting with fonts on drawing (both outlive the painter's use), a page drawing
// at most markLimit marks.
void startPainter(PagePainter& painter, const FontFaces& fonts, PageSurface drawing,
                  size_t markLimit = kPageMarkLimit);
// PclOpFn: draws one operation (context is the PagePainter); nothing once drawing failed.
void paintPclOp(void* context, const PclOp& op);
// The surface cannot draw any more.
bool painterFailed(const PagePainter& painter);
