// The back end of the PCL interpreter: turns its page operations into glyph runs and
// filled boxes, with a monospace font scaled so that every character takes the job's
// column width, and draws them on a PDF surface of its own that streams to a sink, or on
// cairo image surfaces for tests.
#include "host/pdf/pdf_render.h"

#include "host/pdf/font_faces.h"
#include "host/pdf/pdf_surface.h"

#include <cairo-ft.h>
#include <cairo.h>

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

    // PDF.
    std::unique_ptr<PdfSurface> pdf;

    // Images: where finished pages go, the resolution, and cairo's faces of the fonts.
    std::vector<PageImage>* images = nullptr;
    double dotsPerInch = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<cairo_font_face_t*> cairoFaces;
    cairo_glyph_t cairoGlyphs[kPclMaxRun] = {};
};

namespace {

void destroyDrawing(RenderCanvas& canvas)
{
    if (canvas.cr != nullptr)
        cairo_destroy(canvas.cr);
    if (canvas.surface != nullptr)
        cairo_surface_destroy(canvas.surface);
    canvas.cr = nullptr;
    canvas.surface = nullptr;
}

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

cairo_font_face_t* cairoFace(RenderCanvas& canvas, size_t face)
{
    if (canvas.cairoFaces.size() <= face)
        canvas.cairoFaces.resize(face + 1, nullptr);
    if (canvas.cairoFaces[face] == nullptr)
        canvas.cairoFaces[face] =
            cairo_ft_font_face_create_for_pattern(canvas.fonts.faces[face]->pattern);
    return canvas.cairoFaces[face];
}

void drawImageGlyphs(RenderCanvas& canvas, const GlyphRun& run)
{
    cairo_set_font_face(canvas.cr, cairoFace(canvas, run.face));
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, run.width, run.height);
    cairo_set_font_matrix(canvas.cr, &matrix);
    for (size_t i = 0; i < run.count; ++i) {
        canvas.cairoGlyphs[i].index = run.glyphs[i].glyph;
        canvas.cairoGlyphs[i].x = run.x + static_cast<double>(i) * run.advance;
        canvas.cairoGlyphs[i].y = run.y;
    }
    cairo_set_source_rgb(canvas.cr, 0, 0, 0);
    cairo_show_glyphs(canvas.cr, canvas.cairoGlyphs, static_cast<int>(run.count));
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
    if (canvas.pdf != nullptr)
        drawPdfGlyphs(*canvas.pdf, run);
    else
        drawImageGlyphs(canvas, run);
}

void fillBox(RenderCanvas& canvas, const FilledBox& box)
{
    if (canvas.pdf != nullptr) {
        fillPdfBox(*canvas.pdf, box);
        return;
    }
    cairo_set_operator(canvas.cr, box.darken ? CAIRO_OPERATOR_DARKEN : CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(canvas.cr, box.gray, box.gray, box.gray);
    cairo_rectangle(canvas.cr, box.x, box.y, box.width, box.height);
    cairo_fill(canvas.cr);
    cairo_set_operator(canvas.cr, CAIRO_OPERATOR_OVER);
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
    fillBox(canvas, box);
}

void beginImagePage(RenderCanvas& canvas, const PclPageFormat& page)
{
    destroyDrawing(canvas);
    const double scale = canvas.dotsPerInch / 300;
    const int width = static_cast<int>(std::ceil(page.width * scale));
    const int height = static_cast<int>(std::ceil(page.height * scale));
    canvas.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    canvas.cr = cairo_create(canvas.surface);
    cairo_set_source_rgb(canvas.cr, 1, 1, 1);
    cairo_paint(canvas.cr);
    cairo_scale(canvas.cr, scale, scale);
}

void endImagePage(RenderCanvas& canvas, int copies)
{
    cairo_surface_flush(canvas.surface);
    PageImage image;
    image.width = cairo_image_surface_get_width(canvas.surface);
    image.height = cairo_image_surface_get_height(canvas.surface);
    const int stride = cairo_image_surface_get_stride(canvas.surface);
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface);
    image.gray.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
        const auto* pixel = reinterpret_cast<const uint32_t*>(data + row * stride);
        for (int column = 0; column < image.width; ++column) {
            const uint32_t rgb = pixel[column];
            const uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
            image.gray[static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                       static_cast<size_t>(column)] = static_cast<uint8_t>(sum / 3);
        }
    }
    for (int i = 1; i < copies; ++i)
        canvas.images->push_back(image);
    canvas.images->push_back(std::move(image));
    destroyDrawing(canvas);
}

void beginPage(RenderCanvas& canvas, const PclPageFormat& page)
{
    if (canvas.pdf != nullptr)
        beginPdfPage(*canvas.pdf, page.width, page.height);
    else
        beginImagePage(canvas, page);
}

void endPage(RenderCanvas& canvas, int copies)
{
    canvas.pages += copies;
    if (canvas.pdf != nullptr)
        endPdfPage(*canvas.pdf, copies);
    else
        endImagePage(canvas, copies);
}

bool drawingFailed(const RenderCanvas& canvas)
{
    return canvas.status != kRenderOk || (canvas.pdf != nullptr && pdfSurfaceFailed(*canvas.pdf));
}

void drawOp(void* context, const PclOp& op)
{
    RenderCanvas& canvas = *static_cast<RenderCanvas*>(context);
    if (drawingFailed(canvas))
        return;
    switch (op.kind) {
    case PclOpKind::PageBegin: beginPage(canvas, op.page); break;
    case PclOpKind::Text: drawText(canvas, op); break;
    case PclOpKind::Rectangle:
    case PclOpKind::Underline: drawRectangle(canvas, op); break;
    case PclOpKind::PageEnd: endPage(canvas, op.copies); return;
    }
    if (canvas.cr != nullptr && cairo_status(canvas.cr) != CAIRO_STATUS_SUCCESS)
        fail(canvas, kRenderFailed, cairo_status_to_string(cairo_status(canvas.cr)));
}

// Releases a canvas, abandoning a PDF that was not finished.
void destroyCanvas(RenderCanvas* canvas)
{
    destroyDrawing(*canvas);
    for (cairo_font_face_t* face : canvas->cairoFaces)
        if (face != nullptr)
            cairo_font_face_destroy(face);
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
        if (!openPdfSurface(*canvas.pdf, sink, sinkContext, canvas.fonts))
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
    canvas->images = &pages;
    canvas->dotsPerInch = dotsPerInch;
    if (loadFonts(*canvas) == kRenderOk) {
        PclInterpreter pcl;
        startPcl(pcl, drawOp, canvas.get());
        feedPcl(pcl, job.data(), job.size());
        finishPcl(pcl);
    }
    error = canvas->error;
    return canvas->status;
}
