// The painter of the rendering: takes the PCL interpreter's page operations and draws
// them on a page surface: each character as a glyph of the monospace font (or of a font
// that has it), scaled so that it takes the job's column width; box drawing characters
// and block elements as boxes of their cell where the font's glyphs do not fill it (with
// the character as invisible text, for searching); each rule and underline as a filled
// box; the page's marks kept bounded (page_marks.h).
// Operations: startPainter, paintPclOp (the interpreter's PclOpFn), painterFailed.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/page_drawing.h"
#include "host/pdf/page_marks.h"
#include "render/pcl_interpreter.h"

#include <cstdint>
#include <vector>

// A character's glyph as drawn, found once for each symbol set, face style and byte.
struct CachedGlyph {
    PageGlyph glyph;
    size_t face = 0;
    bool boxes = false;  // a box drawing character or block element
    bool known = false;
};

struct PagePainter {
    FontFaces* fonts = nullptr;
    PageSurface drawing;
    int64_t pages = 0;  // pages drawn, copies included
    PageMarks marks;
    CachedGlyph cache[kSymbolSetCount][kFaceStyles][256];
    PageGlyph glyphs[kPclMaxRun];
    size_t faces[kPclMaxRun] = {};
    bool invisible[kPclMaxRun] = {};
    std::vector<uint8_t> keep;     // which glyphs of a run are drawn
    std::vector<FilledBox> boxes;  // the cells of a run drawn as boxes

    // Whether the last face asked about fills its cells at the last scale asked about.
    bool fillKnown = false;
    size_t fillFace = 0;
    double fillAdvance = 0;
    double fillSpacing = 0;
    bool fills = false;

    // The font scale of the last text operation.
    bool scaleChosen = false;
    double scaleAdvance = 0;
    double scaleSpacing = 0;
    double scaleWidth = 0;
    double scaleHeight = 0;
};

// Starts painting with fonts on drawing (both outlive the painter's use), a page drawing
// at most markLimit marks.
void startPainter(PagePainter& painter, FontFaces& fonts, PageSurface drawing,
                  size_t markLimit = kPageMarkLimit);
// PclOpFn: draws one operation (context is the PagePainter); nothing once drawing failed.
void paintPclOp(void* context, const PclOp& op);
// The surface cannot draw any more.
bool painterFailed(const PagePainter& painter);
