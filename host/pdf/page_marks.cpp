// Marks kept by baseline and cell, in 1/64 dot: positions the interpreter computes along
// different ways (a run's start plus its cells, a later run's start) meet exactly there.
#include "host/pdf/page_marks.h"

#include <cmath>

namespace {

constexpr double kUnitsPerDot = 64;
constexpr size_t kRowsKept = 4096;  // baselines whose buffers a new page reuses

// Rounds to the nearest unit, halves away from zero: the cast cuts toward zero, so the half is
// added with the value's own sign. 10.01 dots are 640.64 units and give 641. The bound keeps the
// cast within int64_t.
int64_t units(double dots)
{
    const double scaled = dots * kUnitsPerDot;
    if (!(std::fabs(scaled) < 1e15))  // also not a number
        return 0;
    return static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

// The shifts of the running hash make the order of the fields count, so a swapped width and height
// normally hash apart.
size_t mix(size_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2);
    return hash;
}

// A baseline with no marks.
void clearRow(MarkRow& row)
{
    row.frontier = INT64_MIN;
    row.noted.clear();
    row.index.reset();
}

// The position is rounded once, from the run's start in dots. makeIndex uses the same expression,
// so a glyph noted earlier and the same glyph drawn again get equal marks.
GlyphMark markOf(const GlyphRun& run, size_t i)
{
    return {units(run.x + static_cast<double>(i) * run.advance), units(run.width),
            units(run.height), glyphAt(run, i).glyph, static_cast<uint32_t>(run.face)};
}

void makeIndex(const PageMarks& marks, MarkRow& row)
{
    row.index = std::make_unique<std::unordered_set<GlyphMark, GlyphMarkHash>>();
    for (const NotedRun& run : row.noted) {
        for (uint32_t i = 0; i < run.count; ++i) {
            const uint32_t glyph = run.table != nullptr
                                       ? run.table[marks.bytes[run.first + i]].glyph
                                       : marks.glyphs[run.first + i];
            row.index->insert({units(run.x + static_cast<double>(i) * run.advance), run.width,
                               run.height, glyph, run.face});
        }
    }
    row.noted.clear();
}

// Glyphs that follow the baseline's rightmost cell, on cells of their own, within the
// limit: none can cover an earlier one.
bool onlyNoted(const PageMarks& marks, const MarkRow& row, const GlyphRun& run)
{
    // A cleared row's frontier is INT64_MIN, so its first advancing run passes. Once an index
    // exists the row stays with admitEach until clearRow, since its noted runs are gone. A run
    // that would cross the limit also goes there, to be admitted up to the limit glyph by glyph.
    return row.index == nullptr && run.advance > 0 && units(run.x) >= row.frontier &&
           marks.count + run.count <= marks.limit;
}

// Each glyph against the baseline's index (made now if there is none), and the limit.
void admitEach(PageMarks& marks, MarkRow& row, const GlyphRun& run, std::vector<uint8_t>& keep)
{
    if (row.index == nullptr)
        makeIndex(marks, row);
    const int64_t step = std::max<int64_t>(units(run.advance), 1);
    for (size_t i = 0; i < run.count; ++i) {
        const GlyphMark mark = markOf(run, i);
        // Looked up before the limit is tested, so a repeated glyph is not counted as dropped
        // here.
        if (row.index->count(mark) > 0) {
            keep[i] = 0;
        } else if (marks.count >= marks.limit) {
            keep[i] = 0;
            ++marks.dropped;
        } else {
            row.index->insert(mark);
            ++marks.count;
            row.frontier = std::max(row.frontier, mark.x + step);
        }
    }
}

}  // namespace

size_t GlyphMarkHash::operator()(const GlyphMark& mark) const
{
    size_t hash = mix(0, static_cast<uint64_t>(mark.x));
    hash = mix(hash, static_cast<uint64_t>(mark.width));
    hash = mix(hash, static_cast<uint64_t>(mark.height));
    // Face and glyph take separate halves of the 64 bits, so neither overlaps the other.
    return mix(hash, (static_cast<uint64_t>(mark.face) << 32) | mark.glyph);
}

size_t BoxMarkHash::operator()(const BoxMark& box) const
{
    size_t hash = mix(0, static_cast<uint64_t>(box.x));
    hash = mix(hash, static_cast<uint64_t>(box.y));
    hash = mix(hash, static_cast<uint64_t>(box.width));
    hash = mix(hash, static_cast<uint64_t>(box.height));
    return mix(hash, static_cast<uint64_t>(box.gray) * 2 + (box.darken ? 1 : 0));
}

void startPageMarks(PageMarks& marks)
{
    // lastRow points into rows, so it must go before rows can be cleared. The dropped count is not
    // reset here and runs on from page to page.
    marks.lastRow = nullptr;
    if (marks.rows.size() > kRowsKept)
        marks.rows.clear();
    for (auto& [baseline, row] : marks.rows)
        clearRow(row);
    marks.boxes.clear();
    marks.glyphs.clear();
    marks.bytes.clear();
    marks.count = 0;
}

// True means the whole run is to be drawn, and keep is left untouched; after false, keep holds 1
// for each glyph to draw and 0 for the others.
bool admitGlyphs(PageMarks& marks, const GlyphRun& run, std::vector<uint8_t>& keep)
{
    if (run.count == 0)
        return true;
    if (marks.count >= marks.limit) {
        keep.assign(run.count, 0);
        marks.dropped += static_cast<int64_t>(run.count);
        return false;
    }
    const int64_t baseline = units(run.y);
    if (marks.lastRow == nullptr || marks.lastBaseline != baseline) {
        marks.lastRow = &marks.rows[baseline];
        marks.lastBaseline = baseline;
    }
    MarkRow& row = *marks.lastRow;
    if (!onlyNoted(marks, row, run)) {
        keep.assign(run.count, 1);
        admitEach(marks, row, run, keep);
        return false;
    }
    // Runs are only noted here, without hashing; makeIndex expands them if a later run needs
    // comparing. The glyph numbers or bytes are copied, but the table is kept by pointer and must
    // outlive the note.
    NotedRun noted{run.x, run.advance, units(run.width), units(run.height),
                   static_cast<uint32_t>(run.face)};
    noted.count = static_cast<uint32_t>(run.count);
    if (run.bytes != nullptr) {
        noted.first = static_cast<uint32_t>(marks.bytes.size());
        noted.table = run.table;
        marks.bytes.insert(marks.bytes.end(), run.bytes, run.bytes + run.count);
    } else {
        noted.first = static_cast<uint32_t>(marks.glyphs.size());
        for (size_t i = 0; i < run.count; ++i)
            marks.glyphs.push_back(run.glyphs[i].glyph);
    }
    row.noted.push_back(noted);
    marks.count += run.count;
    // The end is rounded once, not summed from rounded cells. From x 10, three cells of 7.2 end at
    // 31.6 dots, 2022 units, just where an adjoining run starts; rounded cells would give 2023 and
    // force an index.
    row.frontier = units(run.x + static_cast<double>(run.count) * run.advance);
    return true;
}

bool admitBox(PageMarks& marks, const FilledBox& box)
{
    const bool erases = box.gray >= 1 && !box.darken;
    // The box's extent is not consulted: marks are forgotten over the whole page, which at worst
    // draws something twice. The count stays, so the limit still covers everything admitted since
    // the page began.
    if (erases) {
        // What lies below is gone: a glyph or box drawn there again shows again.
        for (auto& [baseline, row] : marks.rows)
            clearRow(row);
        marks.boxes.clear();
    }
    const BoxMark mark{units(box.x),
                       units(box.y),
                       units(box.width),
                       units(box.height),
                       std::llround(box.gray * 1000),
                       box.darken};
    if (!erases && marks.boxes.count(mark) > 0)
        return false;
    if (marks.count >= marks.limit) {
        ++marks.dropped;
        return false;
    }
    // An erasing box is never remembered, so the same one is admitted again to cover what was
    // drawn in between.
    if (!erases)
        marks.boxes.insert(mark);
    ++marks.count;
    return true;
}
