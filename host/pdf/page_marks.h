// The marks a page has received, so that its drawing stays bounded whatever the job: a
// glyph struck again on the same cell with the same glyph, face and size, or a box filled
// again alike, covers nothing new and is not drawn again (until a white fill erases); past
// a limit of marks on one page (kPageMarkLimit: glyphs, blanks among them, and boxes),
// further marks are dropped and counted.
// Operations: startPageMarks, admitGlyphs, admitBox.
//
// Glyphs that follow the last ones of their baseline (the run of a listing line) are only
// noted; an index of the baseline's cells is made the first time a run goes back over it
// (after a backspace, a carriage return or a move), and is used from then on.
#pragma once

#include "host/pdf/page_drawing.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

constexpr size_t kPageMarkLimit = 100000;  // about seven times a full sheet of listing

struct GlyphMark {
    int64_t x = 0;  // in 1/64 dot
    int64_t width = 0;
    int64_t height = 0;
    uint32_t glyph = 0;
    uint32_t face = 0;
    bool operator==(const GlyphMark&) const = default;
};

struct GlyphMarkHash {
    size_t operator()(const GlyphMark& mark) const;
};

struct BoxMark {
    int64_t x = 0, y = 0, width = 0, height = 0;  // in 1/64 dot
    int64_t gray = 0;                             // in thousandths
    bool darken = false;
    bool operator==(const BoxMark&) const = default;
};

struct BoxMarkHash {
    size_t operator()(const BoxMark& box) const;
};

// A run as noted: its cells, and where its glyphs lie in PageMarks::glyphs (or, for a run
// given by bytes, its bytes in PageMarks::bytes, and their table of glyphs).
struct NotedRun {
    double x = 0;
    double advance = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t face = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    const PageGlyph* table = nullptr;
};

struct MarkRow {
    int64_t frontier = INT64_MIN;  // the right end of its rightmost cell
    std::vector<NotedRun> noted;   // its runs while it has no index
    std::unique_ptr<std::unordered_set<GlyphMark, GlyphMarkHash>> index;
};

struct PageMarks {
    size_t limit = kPageMarkLimit;              // marks a page draws at most
    std::unordered_map<int64_t, MarkRow> rows;  // by baseline, in 1/64 dot
    std::vector<uint32_t> glyphs;               // of the noted runs
    std::vector<uint8_t> bytes;                 // of the noted runs given by bytes
    std::unordered_set<BoxMark, BoxMarkHash> boxes;
    size_t count = 0;            // marks drawn on the page
    int64_t dropped = 0;         // marks not drawn for the limit, over the whole job
    MarkRow* lastRow = nullptr;  // the row of the last run (rows keep their place)
    int64_t lastBaseline = 0;
};

// A new page: no marks yet.
void startPageMarks(PageMarks& marks);
// Which glyphs of run are drawn: true for all of them; else keep[i] is set for each,
// cleared for a glyph that covers nothing new or comes past the limit.
bool admitGlyphs(PageMarks& marks, const GlyphRun& run, std::vector<uint8_t>& keep);
// Whether box is drawn. A white box erases: what was drawn before may be drawn again.
bool admitBox(PageMarks& marks, const FilledBox& box);
