// The cairo back end of the PCL interpreter: draws its page operations on a PDF surface
// that streams to a sink, or on image surfaces for tests, with a monospace font found
// through fontconfig and scaled so that every character takes the job's column width.
#include "host/pdf/pdf_render.h"

#include "host/dos/clock.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;
constexpr size_t kOutputBufferSize = 1 << 16;
constexpr const char* kFamilies[] = {"DejaVu Sans Mono", "Liberation Mono"};
constexpr double kHatchGray = 0.75;    // cross-hatch patterns are drawn as a light gray
constexpr double kLargestGlyph = 600;  // dots: no printer font is larger than 2 inches

// The document's creation date is the host clock's, so that a run with
// SOURCE_DATE_EPOCH set repeats byte for byte.
void stampCreationDate(cairo_surface_t* surface)
{
    const time_t now = static_cast<time_t>(hostTime());
    struct tm when {};
    char text[32];
    if (gmtime_r(&now, &when) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &when) == 0)
        return;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, text);
}

}  // namespace

struct RenderCanvas {
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
    double unitAdvance = 0.6;  // a character's advance per unit of font size
    double unitInk = 1.0;      // cap height plus descender per unit of font size
    bool fontChosen = false;   // the font below is set on cr
    double fontAdvance = 0;
    double fontSpacing = 0;
    bool fontBold = false;

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int status = kRenderOk;
    std::string error;
    int64_t pages = 0;

    // PDF: the sink and the buffer that gathers cairo's small writes.
    StreamSinkFn sink = nullptr;
    void* sinkContext = nullptr;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    bool writeFailed = false;

    // Images: where finished pages go, and the resolution.
    std::vector<PageImage>* images = nullptr;
    double dotsPerInch = 0;

    std::string utf8;
    cairo_glyph_t glyphs[kPclMaxRun] = {};
    cairo_text_cluster_t clusters[kPclMaxRun] = {};
};

namespace {

void destroyFonts(RenderCanvas& canvas)
{
    if (canvas.regular != nullptr)
        cairo_font_face_destroy(canvas.regular);
    if (canvas.bold != nullptr)
        cairo_font_face_destroy(canvas.bold);
    canvas.regular = canvas.bold = nullptr;
}

void destroyDrawing(RenderCanvas& canvas)
{
    if (canvas.cr != nullptr)
        cairo_destroy(canvas.cr);
    if (canvas.surface != nullptr)
        cairo_surface_destroy(canvas.surface);
    canvas.cr = nullptr;
    canvas.surface = nullptr;
    canvas.fontChosen = false;
}

void fail(RenderCanvas& canvas, int code, const std::string& text)
{
    if (canvas.status != kRenderOk)
        return;
    canvas.status = code;
    canvas.error = text;
}

bool hasFamily(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0)
            return true;
    return false;
}

// The face of family at weight, or null when fontconfig has no font of that family (it
// then offers another one, which is not taken).
cairo_font_face_t* findFace(FcConfig* config, const char* family, int weight)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    cairo_font_face_t* face = nullptr;
    if (font != nullptr && result == FcResultMatch && hasFamily(font, family))
        face = cairo_ft_font_face_create_for_pattern(font);
    if (font != nullptr)
        FcPatternDestroy(font);
    return face;
}

cairo_text_extents_t extentsOf(cairo_scaled_font_t* font, const char* text)
{
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(font, text, &extents);
    return extents;
}

// The advance and the ink height of the face per unit of size, measured at size 1000.
bool measureFace(RenderCanvas& canvas)
{
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, 1000, 1000);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(canvas.regular, &size, &identity, options);
    cairo_font_options_destroy(options);
    const double advance = extentsOf(font, "0").x_advance / 1000;
    const double cap = -extentsOf(font, "H").y_bearing / 1000;
    const cairo_text_extents_t g = extentsOf(font, "g");
    const double descender = (g.y_bearing + g.height) / 1000;
    const bool good =
        cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS && advance > 0 && cap > 0;
    cairo_scaled_font_destroy(font);
    if (good) {
        canvas.unitAdvance = advance;
        canvas.unitInk = cap + std::max(descender, 0.0);
    }
    return good;
}

int loadFonts(RenderCanvas& canvas)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        fail(canvas, kRenderNoFont, "the font configuration cannot be loaded");
        return canvas.status;
    }
    for (const char* family : kFamilies) {
        canvas.regular = findFace(config, family, FC_WEIGHT_REGULAR);
        if (canvas.regular != nullptr) {
            canvas.bold = findFace(config, family, FC_WEIGHT_BOLD);
            break;
        }
    }
    FcConfigDestroy(config);
    if (canvas.regular == nullptr) {
        fail(canvas, kRenderNoFont,
             "no monospace font found (DejaVu Sans Mono or Liberation Mono; "
             "Debian: fonts-dejavu-core)");
    } else if (!measureFace(canvas)) {
        fail(canvas, kRenderFailed, "the monospace font cannot be read");
    }
    return canvas.status;
}

bool flushOutput(RenderCanvas& canvas)
{
    if (canvas.used > 0 && !canvas.writeFailed && canvas.sink != nullptr &&
        !canvas.sink(canvas.sinkContext, canvas.buffer.get(), canvas.used))
        canvas.writeFailed = true;
    canvas.used = 0;
    return !canvas.writeFailed && canvas.sink != nullptr;
}

cairo_status_t writePdf(void* closure, const unsigned char* data, unsigned int length)
{
    RenderCanvas& canvas = *static_cast<RenderCanvas*>(closure);
    while (length > 0) {
        if (canvas.used == kOutputBufferSize && !flushOutput(canvas))
            return CAIRO_STATUS_WRITE_ERROR;
        const size_t take = std::min<size_t>(length, kOutputBufferSize - canvas.used);
        std::memcpy(canvas.buffer.get() + canvas.used, data, take);
        canvas.used += take;
        data += take;
        length -= static_cast<unsigned int>(take);
    }
    return canvas.writeFailed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The face scaled so that a character advances by the column width; it is made lower
// (not narrower) where its letters would not fit in the row height. The glyphs are placed
// one column apart whatever their size.
void chooseFont(RenderCanvas& canvas, const PclOp& op)
{
    const bool bold = op.strokeWeight > 0 && canvas.bold != nullptr;
    if (canvas.fontChosen && canvas.fontAdvance == op.advance &&
        canvas.fontSpacing == op.lineSpacing && canvas.fontBold == bold)
        return;
    double width = op.advance / canvas.unitAdvance;
    if (!(width > 0))
        width = op.lineSpacing > 0 ? op.lineSpacing / canvas.unitInk : 1;
    width = std::min(width, kLargestGlyph);
    double height = width;
    if (op.lineSpacing > 0 && height * canvas.unitInk > op.lineSpacing)
        height = op.lineSpacing / canvas.unitInk;
    cairo_set_font_face(canvas.cr, bold ? canvas.bold : canvas.regular);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, width, height);
    cairo_set_font_matrix(canvas.cr, &matrix);
    canvas.fontChosen = true;
    canvas.fontAdvance = op.advance;
    canvas.fontSpacing = op.lineSpacing;
    canvas.fontBold = bold;
}

// One glyph per character, each at its own column, with the text kept for extraction.
void drawText(RenderCanvas& canvas, const PclOp& op)
{
    chooseFont(canvas, op);
    canvas.utf8.clear();
    for (char byte : op.text) {
        const char32_t c = pclCharacter(op.symbolSet, static_cast<unsigned char>(byte));
        appendUtf8(canvas.utf8, c == 0 ? U' ' : c);
    }
    cairo_glyph_t* glyphs = canvas.glyphs;
    cairo_text_cluster_t* clusters = canvas.clusters;
    int glyphCount = static_cast<int>(kPclMaxRun);
    int clusterCount = static_cast<int>(kPclMaxRun);
    cairo_text_cluster_flags_t flags = {};
    cairo_scaled_font_t* font = cairo_get_scaled_font(canvas.cr);
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        font, op.x, op.y, canvas.utf8.data(), static_cast<int>(canvas.utf8.size()), &glyphs,
        &glyphCount, &clusters, &clusterCount, &flags);
    if (status != CAIRO_STATUS_SUCCESS) {
        fail(canvas, kRenderFailed, cairo_status_to_string(status));
        return;
    }
    if (static_cast<size_t>(glyphCount) == op.text.size()) {
        for (int i = 0; i < glyphCount; ++i) {
            glyphs[i].x = op.x + i * op.advance;
            glyphs[i].y = op.y;
        }
    }
    cairo_set_source_rgb(canvas.cr, 0, 0, 0);
    cairo_show_text_glyphs(canvas.cr, canvas.utf8.data(), static_cast<int>(canvas.utf8.size()),
                           glyphs, glyphCount, clusters, clusterCount, flags);
    if (glyphs != canvas.glyphs)
        cairo_glyph_free(glyphs);
    if (clusters != canvas.clusters)
        cairo_text_cluster_free(clusters);
}

// Rules add their dots to what lies below: the darker of the two shows (two bars of one
// shading overlap as one, since the printer's patterns are aligned to the page); a white
// fill erases.
void drawRectangle(RenderCanvas& canvas, const PclOp& op)
{
    double gray = 0;
    switch (op.fill) {
    case PclFill::Black: gray = 0; break;
    case PclFill::White: gray = 1; break;
    case PclFill::Shade: gray = 1 - op.level / 100.0; break;
    case PclFill::Hatch: gray = kHatchGray; break;
    }
    cairo_set_operator(canvas.cr,
                       op.fill == PclFill::White ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_DARKEN);
    cairo_set_source_rgb(canvas.cr, gray, gray, gray);
    cairo_rectangle(canvas.cr, op.x, op.y, op.width, op.height);
    cairo_fill(canvas.cr);
    cairo_set_operator(canvas.cr, CAIRO_OPERATOR_OVER);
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
    if (canvas.images != nullptr)
        beginImagePage(canvas, page);
    else
        cairo_pdf_surface_set_size(canvas.surface, page.width * kPointsPerDot,
                                   page.height * kPointsPerDot);
}

void endPage(RenderCanvas& canvas, int copies)
{
    canvas.pages += copies;
    if (canvas.images != nullptr) {
        endImagePage(canvas, copies);
        return;
    }
    for (int i = 1; i < copies; ++i)
        cairo_copy_page(canvas.cr);
    cairo_show_page(canvas.cr);
}

void drawOp(void* context, const PclOp& op)
{
    RenderCanvas& canvas = *static_cast<RenderCanvas*>(context);
    if (canvas.status != kRenderOk || canvas.writeFailed)
        return;
    switch (op.kind) {
    case PclOpKind::PageBegin: beginPage(canvas, op.page); break;
    case PclOpKind::Text: drawText(canvas, op); break;
    case PclOpKind::Rectangle: drawRectangle(canvas, op); break;
    case PclOpKind::Underline:
        cairo_set_source_rgb(canvas.cr, 0, 0, 0);
        cairo_rectangle(canvas.cr, op.x, op.y, op.width, op.height);
        cairo_fill(canvas.cr);
        break;
    case PclOpKind::PageEnd: endPage(canvas, op.copies); return;
    }
    if (canvas.cr != nullptr && cairo_status(canvas.cr) != CAIRO_STATUS_SUCCESS)
        fail(canvas, kRenderFailed, cairo_status_to_string(cairo_status(canvas.cr)));
}

// The outcome of a canvas whose drawing is over: a write fault first, then cairo's.
int canvasOutcome(RenderCanvas& canvas, cairo_status_t surfaceStatus)
{
    if (canvas.writeFailed)
        fail(canvas, kRenderWriteFailed, "the PDF could not be written");
    else if (surfaceStatus != CAIRO_STATUS_SUCCESS)
        fail(canvas, kRenderFailed, cairo_status_to_string(surfaceStatus));
    return canvas.status;
}

// Releases a canvas, abandoning a PDF that was not finished.
void destroyCanvas(RenderCanvas* canvas)
{
    canvas->sink = nullptr;  // an abandoned PDF is not delivered
    canvas->writeFailed = true;
    destroyDrawing(*canvas);
    destroyFonts(*canvas);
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
    canvas.sink = sink;
    canvas.sinkContext = sinkContext;
    canvas.buffer.reset(new char[kOutputBufferSize]);
    if (loadFonts(canvas) == kRenderOk) {
        canvas.surface = cairo_pdf_surface_create_for_stream(writePdf, &canvas, 612, 792);
        stampCreationDate(canvas.surface);
        canvas.cr = cairo_create(canvas.surface);
        if (cairo_status(canvas.cr) != CAIRO_STATUS_SUCCESS)
            fail(canvas, kRenderFailed, cairo_status_to_string(cairo_status(canvas.cr)));
        cairo_scale(canvas.cr, kPointsPerDot, kPointsPerDot);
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
    if (!render.canvas || render.canvas->status != kRenderOk || render.canvas->writeFailed)
        return false;
    feedPcl(render.pcl, bytes, count);
    return render.canvas->status == kRenderOk && !render.canvas->writeFailed;
}

int64_t pdfRenderPages(const PdfRender& render)
{
    return render.canvas ? render.canvas->pages : render.pagesWritten;
}

int finishPdfRender(PdfRender& render)
{
    if (!render.canvas)
        return render.status;
    RenderCanvas& canvas = *render.canvas;
    finishPcl(render.pcl);
    cairo_destroy(canvas.cr);
    canvas.cr = nullptr;
    cairo_surface_finish(canvas.surface);
    const cairo_status_t surfaceStatus = cairo_surface_status(canvas.surface);
    flushOutput(canvas);
    render.status = canvasOutcome(canvas, surfaceStatus);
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
