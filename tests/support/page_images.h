// The job of a PCL printer drawn into page images, for the tests: the interpreter's pages
// painted with the rendering's fonts and glyphs (as the PDF draws them) by cairo.
// Operations: renderPclImages.
#pragma once

#include "host/pdf/pdf_module.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A page drawn into memory: gray levels, 0 black to 255 white, row after row.
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> gray;
};

// Draws a whole job into page images at dotsPerInch (copies as repeated pages). Returns
// kRenderOk, or kRenderNoFont or kRenderFailed with error set.
int renderPclImages(std::string_view job, double dotsPerInch, std::vector<PageImage>& pages,
                    std::string& error);
