// Page images through cairo: a white RGB image per page, scaled from dots to pixels,
// glyphs shown at their cells (each face through a fontconfig pattern of its file) and
// boxes filled with the darken operator where the box asks for it; the finished page is
// averaged to gray.
#include "tests/support/page_images.h"

#include "host/pdf/page_painter.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>

namespace {

// The image drawing surface: each page drawn by cairo into memory and kept as gray
// levels, a copy for each time the page is printed.
struct ImageSurface {
    // Borrowed, as the image list is: both belong to the caller and must outlive the drawing.
    const FontFaces* faces = nullptr;
    std::vector<PageImage>* images = nullptr;  // where finished pages go
    // The resolution of the images; the page's own coordinates are in dots of 1/300 inch.
    double dotsPerInch = 0;
    std::string error;  // cairo's reason, once drawing failed
    // The page in hand, with its context below; both are null before the first page and between
    // pages.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<cairo_font_face_t*> cairoFaces;  // by face, made on first use
};

constexpr size_t kGlyphChunk = 256;  // glyphs handed to cairo at once

// Leaves both pointers null, so it can be called with no page in hand and a second call does
// nothing.
void destroyDrawing(ImageSurface& surface)
{
    if (surface.cr != nullptr)
        cairo_destroy(surface.cr);
    if (surface.surface != nullptr)
        cairo_surface_destroy(surface.surface);
    surface.cr = nullptr;
    surface.surface = nullptr;
}

// Keeps cairo's reason once it fails; the page in hand is abandoned then.
void checkCairo(ImageSurface& surface)
{
    // Only the first reason is kept. It is never cleared, so after one failure no later page is
    // added to the images either.
    if (surface.cr == nullptr || !surface.error.empty())
        return;
    const cairo_status_t status = cairo_status(surface.cr);
    if (status != CAIRO_STATUS_SUCCESS)
        surface.error = cairo_status_to_string(status);
}

cairo_font_face_t* cairoFace(ImageSurface& surface, size_t face)
{
    // Slots are made up to the face asked for: face 3 on an empty list makes four, the first three
    // null until they are used.
    if (surface.cairoFaces.size() <= face)
        surface.cairoFaces.resize(face + 1, nullptr);
    if (surface.cairoFaces[face] == nullptr) {
        const FontFace& font = *surface.faces->faces[face];
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(font.file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, static_cast<int>(font.index));
        FcDefaultSubstitute(pattern);
        surface.cairoFaces[face] = cairo_ft_font_face_create_for_pattern(pattern);
        // The cairo face keeps what it needs of the pattern, so this reference can go at once.
        FcPatternDestroy(pattern);
    }
    return surface.cairoFaces[face];
}

void beginImagePage(void* state, double width, double height)
{
    ImageSurface& surface = *static_cast<ImageSurface*>(state);
    // Drops a page that was begun and never ended.
    destroyDrawing(surface);
    // At 150 dots per inch the scale is 0.5, and a page of 2550 by 3300 dots becomes 1275 by 1650
    // pixels. A part of a pixel is rounded up, so that the page's edge is not cut off.
    const double scale = surface.dotsPerInch / 300;
    surface.surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scale)),
                                   static_cast<int>(std::ceil(height * scale)));
    surface.cr = cairo_create(surface.surface);
    // A new RGB image is black, so the paper has to be painted before anything is drawn on it.
    cairo_set_source_rgb(surface.cr, 1, 1, 1);
    cairo_paint(surface.cr);
    // From here on the context takes dots, so glyphs and boxes are passed on with their
    // coordinates unchanged.
    cairo_scale(surface.cr, scale, scale);
    checkCairo(surface);
}

void drawImageGlyphs(void* state, const GlyphRun& run)
{
    ImageSurface& surface = *static_cast<ImageSurface*>(state);
    if (run.invisible)
        return;
    cairo_set_font_face(surface.cr, cairoFace(surface, run.face));
    cairo_matrix_t matrix;
    // Width and height are scaled apart, so a face can be drawn narrower or wider than its design.
    // Both are in dots, as the context's scale applies to the font too.
    cairo_matrix_init_scale(&matrix, run.width, run.height);
    cairo_set_font_matrix(surface.cr, &matrix);
    cairo_set_source_rgb(surface.cr, 0, 0, 0);
    cairo_glyph_t glyphs[kGlyphChunk];
    // A run of 600 glyphs is shown in parts of 256, 256 and 88, which keeps the array on the stack
    // at a fixed size.
    for (size_t from = 0; from < run.count; from += kGlyphChunk) {
        const size_t count = std::min(kGlyphChunk, run.count - from);
        for (size_t i = 0; i < count; ++i) {
            glyphs[i].index = glyphAt(run, from + i).glyph;
            // Worked out from the start of the run and not from the glyph before, so rounding
            // errors do not add up and the parts join without a gap.
            glyphs[i].x = run.x + static_cast<double>(from + i) * run.advance;
            glyphs[i].y = run.y;
        }
        cairo_show_glyphs(surface.cr, glyphs, static_cast<int>(count));
    }
    checkCairo(surface);
}

void fillImageBox(void* state, const FilledBox& box)
{
    ImageSurface& surface = *static_cast<ImageSurface*>(state);
    // Darken keeps the darker of box and page: a box of gray 0.8 over black text leaves the text
    // black and turns white paper to 0.8. The other operator covers both.
    cairo_set_operator(surface.cr, box.darken ? CAIRO_OPERATOR_DARKEN : CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(surface.cr, box.gray, box.gray, box.gray);
    cairo_rectangle(surface.cr, box.x, box.y, box.width, box.height);
    cairo_fill(surface.cr);
    // The context remembers its operator and drawImageGlyphs sets none, so it is put back here.
    cairo_set_operator(surface.cr, CAIRO_OPERATOR_OVER);
    checkCairo(surface);
}

// The page in gray levels, the mean of its red, green and blue.
PageImage grayImage(cairo_surface_t* drawn)
{
    // Cairo may hold drawing back; the pixels can be read directly only after a flush.
    cairo_surface_flush(drawn);
    PageImage image;
    image.width = cairo_image_surface_get_width(drawn);
    image.height = cairo_image_surface_get_height(drawn);
    // The length of a row in bytes, which may be more than four times the width, so rows are found
    // by it and not by the width.
    const int stride = cairo_image_surface_get_stride(drawn);
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    image.gray.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
        const auto* pixel = reinterpret_cast<const uint32_t*>(data + row * stride);
        for (int column = 0; column < image.width; ++column) {
            const uint32_t rgb = pixel[column];
            // A pixel is a 32-bit number with red in bits 16 to 23, green in 8 to 15 and blue in 0
            // to 7; the top byte is unused. The sum is at most 765, so a third of it fits a byte.
            const uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
            image.gray[static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                       static_cast<size_t>(column)] = static_cast<uint8_t>(sum / 3);
        }
    }
    return image;
}

void endImagePage(void* state, int copies)
{
    ImageSurface& surface = *static_cast<ImageSurface*>(state);
    // After a failure there may be no pixels to read, so the page is left out.
    if (surface.error.empty()) {
        PageImage image = grayImage(surface.surface);
        // Starts at 1 because the last image is moved in below: three copies are two pushed here
        // and the one moved.
        for (int i = 1; i < copies; ++i)
            surface.images->push_back(image);
        surface.images->push_back(std::move(image));
    }
    destroyDrawing(surface);
}

bool imageSurfaceFailed(const void* state)
{
    return !static_cast<const ImageSurface*>(state)->error.empty();
}

// The entries are matched by position, so their order must be that of the members of
// PageSurfaceOperations.
constexpr PageSurfaceOperations kImageOperations = {beginImagePage, drawImageGlyphs, fillImageBox,
                                                    endImagePage, imageSurfaceFailed};

// The result points at surface, which must stay in place until the painter has finished with it.
PageSurface imagePageSurface(ImageSurface& surface, const FontFaces& faces,
                             std::vector<PageImage>& images, double dotsPerInch)
{
    surface.faces = &faces;
    surface.images = &images;
    surface.dotsPerInch = dotsPerInch;
    return {&kImageOperations, &surface};
}

void destroyImageSurface(ImageSurface& surface)
{
    destroyDrawing(surface);
    // The faces are kept from page to page and released only here, once the job is done.
    for (cairo_font_face_t* face : surface.cairoFaces)
        if (face != nullptr)
            cairo_font_face_destroy(face);
    surface.cairoFaces.clear();
}

}  // namespace

int renderPclImages(std::string_view job, double dotsPerInch, std::vector<PageImage>& pages,
                    std::string& error)
{
    FontFaces fonts;
    const int loaded = loadFontFaces(fonts, error);
    if (loaded != kFacesOk) {
        // A load that failed may have left some faces behind, so they are released on this path
        // too.
        destroyFontFaces(fonts);
        return loaded == kFacesNoFont ? kRenderNoFont : kRenderFailed;
    }
    ImageSurface images;
    const auto painter = std::make_unique<PagePainter>();
    startPainter(*painter, fonts, imagePageSurface(images, fonts, pages, dotsPerInch));
    const auto pcl = std::make_unique<PclInterpreter>();
    // The interpreter hands its operations to paintPclOp with the painter, which draws through
    // kImageOperations; finished pages are added after those already in pages.
    startPcl(*pcl, paintPclOp, painter.get());
    feedPcl(*pcl, job.data(), job.size());
    finishPcl(*pcl);
    const int status = images.error.empty() ? kRenderOk : kRenderFailed;
    // Empties error on success. On a failure the pages finished before it stay in pages.
    error = images.error;
    destroyImageSurface(images);
    destroyFontFaces(fonts);
    return status;
}
