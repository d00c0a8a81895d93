// PCL page operations as glyph runs and boxes: the glyph of each byte found once per
// symbol set and face style (bold for a heavy stroke weight, italic for an italic style;
// of each character of the Unicode set, with its columns from utf8proc), runs cut where
// the page's marks leave glyphs out.
#include "host/pdf/page_painter.h"

#include "host/pdf/box_drawing.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHatchGray = 0.75;    // cross-hatch patterns are drawn as a light gray
constexpr double kLargestGlyph = 600;  // dots: no printer font is larger than 2 inches

// The font's em across and up so that a character advances by the column width; it is
// made lower (not narrower) where its letters would not fit in the row height.
void chooseScale(PagePainter& painter, const PclOp& op)
{
    if (painter.scaleChosen && painter.scaleAdvance == op.advance &&
        painter.scaleSpacing == op.lineSpacing)
        return;
    const FontFaces& fonts = *painter.fonts;
    double width = op.advance / fonts.unitAdvance;
    if (!(width > 0))
        width = op.lineSpacing > 0 ? op.lineSpacing / fonts.unitInk : 1;
    width = std::min(width, kLargestGlyph);
    double height = width;
    if (op.lineSpacing > 0 && height * fonts.unitInk > op.lineSpacing)
        height = op.lineSpacing / fonts.unitInk;
    painter.scaleChosen = true;
    painter.scaleAdvance = op.advance;
    painter.scaleSpacing = op.lineSpacing;
    painter.scaleWidth = width;
    painter.scaleHeight = height;
}

// How a glyph of face takes its cells: one of the family's, an advance of one column, as
// it stands (a combining mark of the family's too: its mark lies over the cell before);
// another, narrowed where its advance is wider than its cells (where it is narrower it
// stays at the cells' left edge, so that its text meets the next with no gap that text
// extraction would take for a blank); one of no advance or no cells, its ink centred on
// the cell.
void fitGlyph(const FontFaces& fonts, CachedGlyph& cached)
{
    const FontFace& font = *fonts.faces[cached.face];
    const double advance = glyphAdvance(font, cached.glyph.glyph) / double(font.unitsPerEm);
    const double column = fonts.unitAdvance;  // a cell, in ems
    const bool oneColumn = std::fabs(advance - column) <= 0.01 * column;
    if (oneColumn && cached.cells <= 1)
        return;
    cached.fitted = true;
    if (oneColumn || (cached.cells > 0 && advance > 0)) {
        cached.fitScale = static_cast<float>(std::min(1.0, cached.cells * column / advance));
        return;
    }
    double left = 0, bottom = 0, right = 0, top = 0;
    if (!glyphBox(font, cached.glyph.glyph, left, bottom, right, top))
        return;
    const double scale = std::min(1.0, column / (right - left));
    cached.fitScale = static_cast<float>(scale);
    cached.fitOffset = static_cast<float>((column / 2 - (left + right) * scale / 2) / column);
}

// The face style of a text operation: bold above the medium stroke weight, italic for a
// PCL style whose posture (the style modulo 4) is italic or alternate italic.
unsigned faceStyleOf(const PclOp& op)
{
    const int posture = op.style % 4;
    return (op.strokeWeight > 0 ? kBoldStyle : 0) |
           (posture == 1 || posture == 2 ? kItalicStyle : 0);
}

void findGlyph(PagePainter& painter, CachedGlyph& cached, unsigned style, char32_t character,
               uint8_t cells)
{
    FontFaces& fonts = *painter.fonts;
    cached.glyph.character = character == 0 ? U' ' : character;
    cached.face = static_cast<uint32_t>(faceFor(fonts, cached.glyph.character, style));
    cached.glyph.glyph = glyphOf(*fonts.faces[cached.face], cached.glyph.character);
    cached.boxes = drawnAsBoxes(cached.glyph.character);
    cached.cells = cells;
    cached.hollow = cached.glyph.glyph == 0;
    if (!cached.hollow)
        fitGlyph(fonts, cached);
    cached.known = true;
}

const CachedGlyph& glyphFor(PagePainter& painter, SymbolSet set, unsigned style, unsigned char byte,
                            char32_t character)
{
    CachedGlyph& cached = painter.cache[static_cast<size_t>(set)][style][byte];
    if (!cached.known)
        findGlyph(painter, cached, style, character, 1);
    return cached;
}

// A character of the Unicode set, in the columns Unicode gives it.
const CachedGlyph& unicodeGlyphFor(PagePainter& painter, unsigned style, char32_t character)
{
    std::unique_ptr<CachedGlyph[]>& page =
        painter.unicodeCache[style][(character >> 8) % kUnicodeGlyphPages];
    if (page == nullptr)
        page.reset(new CachedGlyph[256]);
    CachedGlyph& cached = page[character & 0xFF];
    if (!cached.known) {
        const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(character));
        findGlyph(painter, cached, style, character, static_cast<uint8_t>(std::clamp(width, 0, 2)));
    }
    return cached;
}

// Whether face's full block reaches every edge of a cell of op's size (within half a dot),
// so that its box drawing glyphs join from cell to cell.
bool fillsCells(PagePainter& painter, size_t face, const PclOp& op)
{
    if (painter.fillKnown && painter.fillFace == face && painter.fillAdvance == op.advance &&
        painter.fillSpacing == op.lineSpacing)
        return painter.fills;
    const FontFace& font = *painter.fonts->faces[face];
    double left = 0, bottom = 0, right = 0, top = 0;
    const bool inked = glyphBox(font, glyphOf(font, U'\u2588'), left, bottom, right, top);
    const double above = kPclBaselineShare * op.lineSpacing;
    const double below = op.lineSpacing - above;
    constexpr double kSlack = 0.5;
    painter.fills = inked && left * painter.scaleWidth <= kSlack &&
                    right * painter.scaleWidth >= op.advance - kSlack &&
                    top * painter.scaleHeight >= above - kSlack &&
                    -bottom * painter.scaleHeight >= below - kSlack;
    painter.fillKnown = true;
    painter.fillFace = face;
    painter.fillAdvance = op.advance;
    painter.fillSpacing = op.lineSpacing;
    return painter.fills;
}

// Draws the glyphs of run that the page's marks keep, in runs of neighbouring cells.
void drawKept(PagePainter& painter, const GlyphRun& run)
{
    admitGlyphs(painter.marks, run, painter.keep);
    size_t from = 0;
    while (from < run.count) {
        while (from < run.count && painter.keep[from] == 0)
            ++from;
        size_t to = from;
        while (to < run.count && painter.keep[to] != 0)
            ++to;
        if (to > from) {
            GlyphRun part = run;
            part.x = run.x + static_cast<double>(from) * run.advance;
            part.glyphs = run.glyphs + from;
            part.count = to - from;
            painter.drawing.operations->drawGlyphs(painter.drawing.state, part);
        }
        from = to;
    }
}

// The cells of the run from first on that share its face and visibility.
size_t partEnd(const PagePainter& painter, size_t first, size_t count)
{
    size_t end = first + 1;
    if (painter.alone[first])
        return end;
    while (end < count && !painter.skipped[end] && !painter.alone[end] &&
           painter.faces[end] == painter.faces[first])
        ++end;
    return end;
}

// The boxes of the cells whose characters are drawn as boxes, and the hollow boxes of
// those that no font holds; those characters become invisible text.
void drawCellBoxes(PagePainter& painter, const PclOp& op, size_t count)
{
    painter.boxes.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!painter.invisible[i])
            continue;
        const CachedGlyph& cached = *painter.drawn[i];
        const CharacterCell cell{op.x + static_cast<double>(i) * op.advance,
                                 op.y - kPclBaselineShare * op.lineSpacing,
                                 op.advance * cached.cells, op.lineSpacing};
        if (cached.hollow)
            appendHollowBox(cell, painter.boxes);
        else
            appendCellBoxes(painter.glyphs[i].character, cell, painter.boxes);
    }
    for (const FilledBox& box : painter.boxes)
        if (admitBox(painter.marks, box))
            painter.drawing.operations->fillBox(painter.drawing.state, box);
}

// The glyph of each mark of op at its cell, noting what is drawn otherwise; true when a
// cell is drawn as boxes.
bool findCells(PagePainter& painter, const PclOp& op, size_t count)
{
    const unsigned style = faceStyleOf(op);
    const bool unicode = op.symbolSet == SymbolSet::Unicode;
    const bool cellsKnown = op.advance > 0 && op.lineSpacing > 0;
    bool anyBoxes = false;
    bool afterWide = false;  // the cell before holds a character of two cells
    for (size_t i = 0; i < count; ++i) {
        const char32_t character = op.characters[i];
        const CachedGlyph& cached =
            unicode ? unicodeGlyphFor(painter, style, character)
                    : glyphFor(painter, op.symbolSet, style, static_cast<unsigned char>(op.text[i]),
                               character);
        painter.drawn[i] = &cached;
        painter.glyphs[i] = cached.glyph;
        painter.faces[i] = cached.face;
        // The blank after a character of two cells belongs to it.
        const bool skipped = afterWide && character == U' ';
        painter.skipped[i] = skipped;
        afterWide = cached.cells == 2 && !skipped;
        const bool invisible = (cached.boxes || cached.hollow) && cellsKnown &&
                               (cached.hollow || !fillsCells(painter, cached.face, op));
        painter.invisible[i] = invisible;
        // A fitted glyph, a character of no cells, or invisible text: its place no renderer
        // then counts from the cells before it.
        painter.alone[i] = invisible || cached.fitted || cached.cells == 0;
        anyBoxes = anyBoxes || invisible;
    }
    return anyBoxes;
}

// A cell drawn alone. A glyph fitted to its cells, its text reaching over them all. A
// character of no cells: its glyph's shape over the cell (that of the character before
// it), and its text, which takes no width, where that character's ends, so that text
// extraction joins the two; invisible text over cells drawn as boxes, as far as they reach.
void drawAlone(PagePainter& painter, const PclOp& op, size_t cell, GlyphRun& run)
{
    const CachedGlyph& cached = *painter.drawn[cell];
    const double cells = cached.cells;
    PageGlyph& glyph = painter.glyphs[cell];
    run.count = 1;
    run.glyphs = &glyph;
    if (cached.fitted && !run.invisible) {
        run.width *= cached.fitScale;
        run.x += cached.fitOffset * op.advance;
        if (cells > 0) {
            glyph.advance =
                static_cast<float>(cells * painter.fonts->unitAdvance / cached.fitScale);
            drawKept(painter, run);
            return;
        }
    }
    if (cells == 0) {
        if (!cached.hollow) {
            run.outline = true;
            drawKept(painter, run);
            run.outline = false;
        }
        run.invisible = true;
        run.width = painter.scaleWidth;
        run.x = op.x + static_cast<double>(cell + 1) * op.advance;
        glyph.advance = 0;
    } else if (run.invisible) {
        glyph.advance = static_cast<float>(cells * painter.fonts->unitAdvance);
    }
    drawKept(painter, run);
}

// One glyph per character, each at its own column, in runs of one face.
void drawText(PagePainter& painter, const PclOp& op)
{
    chooseScale(painter, op);
    const size_t count = op.characters.size();
    if (findCells(painter, op, count))
        drawCellBoxes(painter, op, count);
    GlyphRun run;
    run.y = op.y;
    run.height = painter.scaleHeight;
    for (size_t first = 0; first < count;) {
        if (painter.skipped[first]) {
            ++first;
            continue;
        }
        const size_t end = partEnd(painter, first, count);
        run.face = painter.faces[first];
        run.invisible = painter.invisible[first];
        run.advance = op.advance;
        run.width = painter.scaleWidth;
        run.x = op.x + static_cast<double>(first) * op.advance;
        if (painter.alone[first]) {
            drawAlone(painter, op, first, run);
        } else {
            run.glyphs = painter.glyphs + first;
            run.count = end - first;
            drawKept(painter, run);
        }
        first = end;
    }
}

// Rules add their dots to what lies below: the darker of the two shows (two bars of one
// shading overlap as one, since the printer's patterns are aligned to the page); a white
// fill erases. An underline is a black box.
void drawRectangle(PagePainter& painter, const PclOp& op)
{
    FilledBox box{op.x, op.y, op.width, op.height, 0, true};
    switch (op.fill) {
    case PclFill::Black: box.gray = 0; break;
    case PclFill::White:
        box.gray = 1;
        box.darken = false;
        break;
    case PclFill::Shade: box.gray = 1 - op.level / 100.0; break;
    case PclFill::Hatch: box.gray = kHatchGray; break;
    }
    if (op.kind == PclOpKind::Underline)
        box.darken = false;
    if (admitBox(painter.marks, box))
        painter.drawing.operations->fillBox(painter.drawing.state, box);
}

}  // namespace

void startPainter(PagePainter& painter, FontFaces& fonts, PageSurface drawing, size_t markLimit)
{
    painter.fonts = &fonts;
    painter.drawing = drawing;
    painter.pages = 0;
    painter.marks = PageMarks{};
    painter.marks.limit = markLimit;
    for (auto& sets : painter.cache)
        for (auto& styles : sets)
            for (CachedGlyph& cached : styles)
                cached.known = false;
    for (auto& styles : painter.unicodeCache)
        for (std::unique_ptr<CachedGlyph[]>& page : styles)
            page.reset();
    painter.scaleChosen = false;
    painter.fillKnown = false;
}

void paintPclOp(void* context, const PclOp& op)
{
    PagePainter& painter = *static_cast<PagePainter*>(context);
    if (painterFailed(painter))
        return;
    const PageSurface& drawing = painter.drawing;
    switch (op.kind) {
    case PclOpKind::PageBegin:
        startPageMarks(painter.marks);
        drawing.operations->beginPage(drawing.state, op.page.width, op.page.height);
        return;
    case PclOpKind::Text: drawText(painter, op); return;
    case PclOpKind::Rectangle:
    case PclOpKind::Underline: drawRectangle(painter, op); return;
    case PclOpKind::PageEnd:
        painter.pages += op.copies;
        drawing.operations->endPage(drawing.state, op.copies);
        return;
    }
}

bool painterFailed(const PagePainter& painter)
{
    return painter.drawing.operations->failed(painter.drawing.state);
}
