// PCL page operations as glyph runs and boxes: the glyph of each byte found once per
// symbol set and face style (bold for a heavy stroke weight, italic for an italic style),
// runs cut where the page's marks leave glyphs out.
#include "host/pdf/page_painter.h"

#include "host/pdf/box_drawing.h"

#include <algorithm>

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

// The face style of a text operation: bold above the medium stroke weight, italic for a
// PCL style whose posture (the style modulo 4) is italic or alternate italic.
unsigned faceStyleOf(const PclOp& op)
{
    const int posture = op.style % 4;
    return (op.strokeWeight > 0 ? kBoldStyle : 0) |
           (posture == 1 || posture == 2 ? kItalicStyle : 0);
}

const CachedGlyph& glyphFor(PagePainter& painter, SymbolSet set, unsigned style, unsigned char byte,
                            char32_t character)
{
    CachedGlyph& cached = painter.cache[static_cast<size_t>(set)][style][byte];
    if (cached.known)
        return cached;
    FontFaces& fonts = *painter.fonts;
    cached.glyph.character = character == 0 ? U' ' : character;
    cached.face = faceFor(fonts, cached.glyph.character, style);
    cached.glyph.glyph = glyphOf(*fonts.faces[cached.face], cached.glyph.character);
    cached.boxes = drawnAsBoxes(cached.glyph.character);
    cached.known = true;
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

// The glyphs of run from first on that share its face and visibility.
size_t partEnd(const PagePainter& painter, size_t first, size_t count)
{
    size_t end = first + 1;
    while (end < count && painter.faces[end] == painter.faces[first] &&
           painter.invisible[end] == painter.invisible[first])
        ++end;
    return end;
}

// The boxes of the cells whose characters are drawn as boxes; those characters become
// invisible text.
void drawCellBoxes(PagePainter& painter, const PclOp& op)
{
    painter.boxes.clear();
    for (size_t i = 0; i < op.text.size(); ++i) {
        if (!painter.invisible[i])
            continue;
        const CharacterCell cell{op.x + static_cast<double>(i) * op.advance,
                                 op.y - kPclBaselineShare * op.lineSpacing, op.advance,
                                 op.lineSpacing};
        appendCellBoxes(painter.glyphs[i].character, cell, painter.boxes);
    }
    for (const FilledBox& box : painter.boxes)
        if (admitBox(painter.marks, box))
            painter.drawing.operations->fillBox(painter.drawing.state, box);
}

// One glyph per character, each at its own column, in runs of one face.
void drawText(PagePainter& painter, const PclOp& op)
{
    chooseScale(painter, op);
    const unsigned style = faceStyleOf(op);
    const size_t count = op.text.size();
    bool anyBoxes = false;
    for (size_t i = 0; i < count; ++i) {
        const CachedGlyph& cached =
            glyphFor(painter, op.symbolSet, style, static_cast<unsigned char>(op.text[i]),
                     i < op.characters.size() ? op.characters[i] : 0);
        painter.glyphs[i] = cached.glyph;
        painter.faces[i] = cached.face;
        painter.invisible[i] = cached.boxes && op.advance > 0 && op.lineSpacing > 0 &&
                               !fillsCells(painter, cached.face, op);
        anyBoxes = anyBoxes || painter.invisible[i];
    }
    if (anyBoxes)
        drawCellBoxes(painter, op);
    GlyphRun run;
    run.y = op.y;
    run.advance = op.advance;
    run.width = painter.scaleWidth;
    run.height = painter.scaleHeight;
    for (size_t first = 0; first < count;) {
        const size_t end = partEnd(painter, first, count);
        run.face = painter.faces[first];
        run.invisible = painter.invisible[first];
        run.x = op.x + static_cast<double>(first) * op.advance;
        run.glyphs = painter.glyphs + first;
        run.count = end - first;
        drawKept(painter, run);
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
