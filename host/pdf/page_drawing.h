// The page-drawing interface of the rendering: what a drawing surface puts on a page, in
// printer dots on the sheet as oriented (x from its left edge, y down from its top edge):
// runs of glyphs of one face placed cell by cell, and filled boxes; and the surface itself,
// a table of its operations and its state. The PDF (pdf_surface.h) and the page images of
// the tests (tests/support/page_images.h) are the two surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

struct PageGlyph {
    uint32_t glyph = 0;      // in its face
    char32_t character = 0;  // what it stands for, for the text of the page
    float advance = -1;      // how far its text reaches, in ems of its run (below 0: as far
                             // as the glyph's own advance)
};

// The tables of glyphs that a run may give by bytes (GlyphRun::tableId) are fewer.
constexpr uint32_t kGlyphTables = 64;

struct GlyphRun {
    size_t face = 0;                    // in the rendering's FontFaces
    double x = 0;                       // the first cell's left end of the baseline
    double y = 0;                       // the baseline
    double advance = 0;                 // from one cell to the next
    double width = 0;                   // the font's scale: its em across
    double height = 0;                  // and up (lower than width where rows are tight)
    const PageGlyph* glyphs = nullptr;  // one a cell; or, with bytes, glyph i is
    const uint8_t* bytes = nullptr;     // table[bytes[i]]: the codes of a symbol set,
    const PageGlyph* table = nullptr;   // whose 256 glyphs stay the same for the whole
    uint32_t tableId = 0;               // rendering under their tableId
    size_t count = 0;
    bool invisible = false;  // text for searching only: its cells are drawn otherwise
    bool outline = false;    // the glyphs' shapes only, with no text (which a run of
                             // invisible text gives where it is to be found)
};

inline const PageGlyph& glyphAt(const GlyphRun& run, size_t i)
{
    return run.bytes != nullptr ? run.table[run.bytes[i]] : run.glyphs[i];
}

// The cells from..to of a run, as a run of their own.
inline GlyphRun glyphRunPart(const GlyphRun& run, size_t from, size_t to)
{
    GlyphRun part = run;
    part.x = run.x + static_cast<double>(from) * run.advance;
    if (run.bytes != nullptr)
        part.bytes = run.bytes + from;
    else
        part.glyphs = run.glyphs + from;
    part.count = to - from;
    return part;
}

struct FilledBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double gray = 0;      // 0 black to 1 white
    bool darken = false;  // the darker of the box and what lies below shows
};

struct PageSurfaceOperations {
    void (*beginPage)(void* state, double width, double height);  // the sheet's size
    void (*drawGlyphs)(void* state, const GlyphRun& run);
    void (*fillBox)(void* state, const FilledBox& box);
    void (*endPage)(void* state, int copies);  // the page is printed copies times
    bool (*failed)(const void* state);         // nothing more can be drawn (its owner
                                               // knows why)
};

struct PageSurface {
    const PageSurfaceOperations* operations = nullptr;
    void* state = nullptr;
};
