// The image drawing surface of the tests: each page drawn by cairo into memory and kept as
// gray levels (PageImage), a copy for each time the page is printed.
// Operations: imagePageSurface (its PageSurface), destroyImageSurface.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/page_drawing.h"
#include "host/pdf/pdf_render.h"

#include <string>
#include <vector>

struct _cairo;
struct _cairo_surface;
struct _cairo_font_face;

struct ImageSurface {
    const FontFaces* faces = nullptr;
    std::vector<PageImage>* images = nullptr;  // where finished pages go
    double dotsPerInch = 0;
    std::string error;  // cairo's reason, once drawing failed
    _cairo_surface* surface = nullptr;
    _cairo* cr = nullptr;
    std::vector<_cairo_font_face*> cairoFaces;  // by face, made on first use
};

// The surface drawing faces' glyphs into images at dotsPerInch.
PageSurface imagePageSurface(ImageSurface& surface, const FontFaces& faces,
                             std::vector<PageImage>& images, double dotsPerInch);
void destroyImageSurface(ImageSurface& surface);
