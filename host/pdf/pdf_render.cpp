// The back end of the PCL interpreter: turns its page operations into glyph runs and
// filled boxes, with a monospace font scaled so that every character takes the job's
// column width, and draws them through the page-drawing interface on the PDF surface,
// which streams to a sink, or on the image surface of the tests.
#include "host/pdf/pdf_render.h"

#include "host/pdf/font_faces.h"
#include "host/pdf/image_surface.h"
#include "host/pdf/pdf_surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHatchGray = 0.75;    // cross-hatch patterns are drawn as a light gray
constexpr double kLargestGlyph = 600;  // dots: no printer font is larger than 2 inches
constexpr size_t kSymbolSets = 3;

// A character's glyph as drawn, found once for each symbol set, weight and byte.
struct CachedGlyph {
    PageGlyph glyph;
    size_t face = 0;
    bool known = false;
};

}  // namespace

struct RenderCanvas {
    FontFaces fonts;
    int status = kRenderOk;
    std::string error;
    int64_t pages = 0;
    CachedGlyph cache[kSymbolSets][2][256];
    PageGlyph glyphs[kPclMaxRun];

    // The font scale of the last text operation.
    bool scaleChosen = false;
    double scaleAdvance = 0;
    double scaleSpacing = 0;
    double scaleWidth = 0;
    double scaleHeight = 0;

    PageSurface drawing;              // where the pages go
    std::unique_ptr<PdfSurface> pdf;  // the PDF surface, when the pages make a PDF
};

namespace {

void fail(RenderCanvas& canvas, int code, const std::string& text)
{
    if (canvas.status != kRenderOk)
        return;
    canvas.status = code;
    canvas.error = text;
}

int loadFonts(RenderCanvas& canvas)
{
    std::string error;
    const int loaded = loadFontFaces(canvas.fonts, error);
    if (loaded != kFacesOk)
        fail(canvas, loaded == kFacesNoFont ? kRenderNoFont : kRenderFailed, error);
    return canvas.status;
}

// The font's em across and up so that a character advances by the column width; it is
// made lower (not narrower) where its letters would not fit in the row height.
void chooseScale(RenderCanvas& canvas, const PclOp& op)
{
    if (canvas.scaleChosen && canvas.scaleAdvance == op.advance &&
        canvas.scaleSpacing == op.lineSpacing)
        return;
    double width = op.advance / canvas.fonts.unitAdvance;
    if (!(width > 0))
        width = op.lineSpacing > 0 ? op.lineSpacing / canvas.fonts.unitInk : 1;
    width = std::min(width, kLargestGlyph);
    double height = width;
    if (op.lineSpacing > 0 && height * canvas.fonts.unitInk > op.lineSpacing)
        height = op.lineSpacing / canvas.fonts.unitInk;
    canvas.scaleChosen = true;
    canvas.scaleAdvance = op.advance;
    canvas.scaleSpacing = op.lineSpacing;
    canvas.scaleWidth = width;
    canvas.scaleHeight = height;
}

const CachedGlyph& glyphFor(RenderCanvas& canvas, PclSymbolSet set, bool bold, unsigned char byte)
{
    CachedGlyph& cached = canvas.cache[static_cast<size_t>(set)][bold ? 1 : 0][byte];
    if (cached.known)
        return cached;
    const char32_t c = pclCharacter(set, byte);
    cached.face = bold ? canvas.fonts.boldFace : kRegularFace;
    cached.glyph.character = c == 0 ? U' ' : c;
    cached.glyph.glyph = glyphOf(*canvas.fonts.faces[cached.face], cached.glyph.character);
    cached.known = true;
    return cached;
}

// One glyph per character, each at its own column.
void drawText(RenderCanvas& canvas, const PclOp& op)
{
    chooseScale(canvas, op);
    const bool bold = op.strokeWeight > 0;
    GlyphRun run;
    run.x = op.x;
    run.y = op.y;
    run.advance = op.advance;
    run.width = canvas.scaleWidth;
    run.height = canvas.scaleHeight;
    run.glyphs = canvas.glyphs;
    run.count = op.text.size();
    for (size_t i = 0; i < op.text.size(); ++i) {
        const CachedGlyph& cached =
            glyphFor(canvas, op.symbolSet, bold, static_cast<unsigned char>(op.text[i]));
        canvas.glyphs[i] = cached.glyph;
        run.face = cached.face;
    }
    canvas.drawing.operations->drawGlyphs(canvas.drawing.state, run);
}

// Rules add their dots to what lies below: the darker of the two shows (two bars of one
// shading overlap as one, since the printer's patterns are aligned to the page); a white
// fill erases. An underline is a black box.
void drawRectangle(RenderCanvas& canvas, const PclOp& op)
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
    canvas.drawing.operations->fillBox(canvas.drawing.state, box);
}

bool drawingFailed(const RenderCanvas& canvas)
{
    return canvas.status != kRenderOk || canvas.drawing.operations->failed(canvas.drawing.state);
}

void drawOp(void* context, const PclOp& op)
{
    RenderCanvas& canvas = *static_cast<RenderCanvas*>(context);
    if (drawingFailed(canvas))
        return;
    const PageSurface& drawing = canvas.drawing;
    switch (op.kind) {
    case PclOpKind::PageBegin:
        drawing.operations->beginPage(drawing.state, op.page.width, op.page.height);
        return;
    case PclOpKind::Text: drawText(canvas, op); return;
    case PclOpKind::Rectangle:
    case PclOpKind::Underline: drawRectangle(canvas, op); return;
    case PclOpKind::PageEnd:
        canvas.pages += op.copies;
        drawing.operations->endPage(drawing.state, op.copies);
        return;
    }
}

// Releases a canvas, abandoning a PDF that was not finished.
void destroyCanvas(RenderCanvas* canvas)
{
    canvas->pdf.reset();
    destroyFontFaces(canvas->fonts);
    delete canvas;
}

using CanvasHandle = std::unique_ptr<RenderCanvas, RenderCanvasDeleter>;

CanvasHandle newCanvas()
{
    return CanvasHandle(new RenderCanvas, RenderCanvasDeleter{destroyCanvas});
}

}  // namespace

int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext)
{
    render.canvas = newCanvas();
    render.status = kRenderOk;
    render.error.clear();
    render.pagesWritten = 0;
    render.skippedSequences = 0;
    RenderCanvas& canvas = *render.canvas;
    if (loadFonts(canvas) == kRenderOk) {
        canvas.pdf = std::make_unique<PdfSurface>();
        if (!openPdfSurface(*canvas.pdf, sink, sinkContext, canvas.fonts, canvas.drawing))
            fail(canvas, kRenderFailed, "the PDF cannot be started (compression)");
    }
    render.status = canvas.status;
    render.error = canvas.error;
    if (render.status != kRenderOk) {
        render.canvas.reset();
        return render.status;
    }
    startPcl(render.pcl, drawOp, &canvas);
    return kRenderOk;
}

bool pdfRenderWrite(void* context, const char* bytes, size_t count)
{
    PdfRender& render = *static_cast<PdfRender*>(context);
    if (!render.canvas || drawingFailed(*render.canvas))
        return false;
    feedPcl(render.pcl, bytes, count);
    return !drawingFailed(*render.canvas);
}

int finishPdfRender(PdfRender& render)
{
    if (!render.canvas)
        return render.status;
    RenderCanvas& canvas = *render.canvas;
    finishPcl(render.pcl);
    PdfSurface& pdf = *canvas.pdf;
    if (canvas.status == kRenderOk && !pdfSurfaceFailed(pdf) && !finishPdfSurface(pdf) &&
        !pdfSurfaceFailed(pdf))
        fail(canvas, kRenderFailed, "the font cannot be embedded");
    if (pdfSurfaceFailed(pdf))
        fail(canvas, kRenderWriteFailed, "the PDF could not be written");
    render.status = canvas.status;
    render.error = canvas.error;
    render.pagesWritten = canvas.pages;
    render.skippedSequences = render.pcl.unknownSequences;
    render.canvas.reset();
    return render.status;
}

int renderPclImages(std::string_view job, double dotsPerInch, std::vector<PageImage>& pages,
                    std::string& error)
{
    CanvasHandle canvas = newCanvas();
    ImageSurface images;
    if (loadFonts(*canvas) == kRenderOk) {
        canvas->drawing = imagePageSurface(images, canvas->fonts, pages, dotsPerInch);
        PclInterpreter pcl;
        startPcl(pcl, drawOp, canvas.get());
        feedPcl(pcl, job.data(), job.size());
        finishPcl(pcl);
        if (!images.error.empty())
            fail(*canvas, kRenderFailed, images.error);
        destroyImageSurface(images);
    }
    error = canvas->error;
    return canvas->status;
}
