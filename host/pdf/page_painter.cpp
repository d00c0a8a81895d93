// PCL page operations as glyph runs and boxes: the glyph of each byte found once per
// symbol set and weight, runs cut where the page's marks leave glyphs out.
#include "host/pdf/page_painter.h"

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

const CachedGlyph& glyphFor(PagePainter& painter, PclSymbolSet set, bool bold, unsigned char byte)
{
    CachedGlyph& cached = painter.cache[static_cast<size_t>(set)][bold ? 1 : 0][byte];
    if (cached.known)
        return cached;
    const FontFaces& fonts = *painter.fonts;
    const char32_t c = pclCharacter(set, byte);
    cached.face = bold ? fonts.boldFace : kRegularFace;
    cached.glyph.character = c == 0 ? U' ' : c;
    cached.glyph.glyph = glyphOf(*fonts.faces[cached.face], cached.glyph.character);
    cached.known = true;
    return cached;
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

// One glyph per character, each at its own column.
void drawText(PagePainter& painter, const PclOp& op)
{
    chooseScale(painter, op);
    const bool bold = op.strokeWeight > 0;
    GlyphRun run;
    run.x = op.x;
    run.y = op.y;
    run.advance = op.advance;
    run.width = painter.scaleWidth;
    run.height = painter.scaleHeight;
    run.glyphs = painter.glyphs;
    run.count = op.text.size();
    for (size_t i = 0; i < op.text.size(); ++i) {
        const CachedGlyph& cached =
            glyphFor(painter, op.symbolSet, bold, static_cast<unsigned char>(op.text[i]));
        painter.glyphs[i] = cached.glyph;
        run.face = cached.face;
    }
    drawKept(painter, run);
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

void startPainter(PagePainter& painter, const FontFaces& fonts, PageSurface drawing,
                  size_t markLimit)
{
    painter.fonts = &fonts;
    painter.drawing = drawing;
    painter.pages = 0;
    painter.marks = PageMarks{};
    painter.marks.limit = markLimit;
    for (auto& sets : painter.cache)
        for (auto& weights : sets)
            for (CachedGlyph& cached : weights)
                cached.known = false;
    painter.scaleChosen = false;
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
