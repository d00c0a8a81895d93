// The painter of the rendering: takes the PCL interpreter's page operations and draws
// them on a page surface: each character as a glyph of the monospace font (or of a font
// that has it, fitted to its cells: two for an East Asian wide character or an emoji,
// whose blank cell after it is then left out, none for a combining mark, drawn over the
// character before it), scaled so that it takes the job's column width; box drawing
// characters and block elements as boxes of their cell where the font's glyphs do not fill
// it, and a character no font holds as a hollow box (either with the character as
// invisible text, for searching); each rule and underline as a filled box; the page's
// marks kept bounded (page_marks.h).
// Operations: startPainter, paintPclOp (the interpreter's PclOpFn), painterFailed.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/page_drawing.h"
#include "host/pdf/page_marks.h"
#include "pcl_interpreter/pcl_interpreter.h"

#include <cstdint>
#include <memory>
#include <vector>

// A character's glyph as drawn, found once for each symbol set, face style and byte (for
// the Unicode set, each character).
struct CachedGlyph {
    PageGlyph glyph;
    uint32_t face = 0;
    bool known = false;
    bool boxes = false;   // a box drawing character or block element
    bool hollow = false;  // no font holds it: a hollow box in its cells
    uint8_t cells = 1;    // the columns it takes: 0 to 2
    // A glyph of another font than the family's, or one not of one cell: drawn alone,
    // across fitScale of the run's em, fitOffset cells right of its cell.
    bool fitted = false;
    float fitScale = 1;
    float fitOffset = 0;
};

// The glyphs of the Unicode set's characters, in pages of 256 made on first use.
constexpr size_t kUnicodeGlyphPages = 0x110000 / 256;

struct PagePainter {
    FontFaces* fonts = nullptr;
    PageSurface drawing;
    int64_t pages = 0;  // pages drawn, copies included
    PageMarks marks;
    CachedGlyph cache[kSymbolSetCount][kFaceStyles][256];
    std::unique_ptr<CachedGlyph[]> unicodeCache[kFaceStyles][kUnicodeGlyphPages];
    // The cells of the run being drawn.
    PageGlyph glyphs[kPclMaxRun];
    const CachedGlyph* drawn[kPclMaxRun] = {};
    size_t faces[kPclMaxRun] = {};
    bool invisible[kPclMaxRun] = {};
    bool skipped[kPclMaxRun] = {};  // the blank after a character of two cells
    bool alone[kPclMaxRun] = {};    // drawn in a run of its own
    std::vector<uint8_t> keep;      // which glyphs of a run are drawn
    std::vector<FilledBox> boxes;   // the cells of a run drawn as boxes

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
