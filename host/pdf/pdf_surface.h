// The PDF drawing surface: each page's content stream made of PDF's own text and path
// operators (one string of one-byte codes a run, the next row reached by a relative
// move), deflated and written when the page ends; copies of a sheet share its content,
// and are kept as one record, so that the memory grows by a few bytes a sheet whatever
// the copies. The fonts, the page tree and the document's catalog follow the last page.
// Operations: openPdfSurface (giving its PageSurface), finishPdfSurface.
#pragma once

#include "host/pdf/page_drawing.h"
#include "host/pdf/page_fit.h"
#include "host/pdf/pdf_fonts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PdfSurface {
    PdfFile file;
    PdfFonts fonts;
    int catalog = 0;  // objects written at the end, named by every page
    int info = 0;
    int pageTree = 0;
    int resources = 0;
    std::vector<std::pair<int, int>> pageRuns;  // each sheet's page objects: first, count
    int64_t pageCount = 0;
    double blankWidth = 2550;  // in dots: the page of a PDF without pages (letter)
    double blankHeight = 3300;
    // The printer's margins (none: every page as the job places it), and the next page's
    // content, which is kept inside them.
    PaperMargins margins;
    SheetBox contentBox;

    // The page being drawn, and the state its content has set so far.
    std::string content;
    std::string shown;        // the string (or string and adjustments) of the text being shown
    bool stringOpen = false;  // shown ends inside a string
    bool adjusted = false;    // shown holds adjustments: it is shown by TJ
    double sheetWidth = 0;    // in dots
    double sheetHeight = 0;
    bool inText = false;
    bool darken = false;
    double gray = 0;
    int64_t fontPage = -1;       // the code page Tf set
    bool invisibleText = false;  // the text rendering mode is 3 (invisible)
    bool lineSet = false;        // the text line matrix: its scale and origin, in points
    double lineAcross = 0;
    double lineUp = 0;
    double lineX = 0;
    double lineY = 0;
    // Where the last run of visible text left the pen, within this text object (false
    // after anything else: renderers differ in how they advance over invisible text).
    bool penAfterVisible = false;
    double penX = 0;
    double penY = 0;
};

// Starts the PDF on sink, drawing with faces' glyphs, and sets drawing to the surface's
// page operations. False when it cannot start. It fails (drawing's failed) once the sink
// refuses bytes.
bool openPdfSurface(PdfSurface& surface, StreamSinkFn sink, void* sinkContext,
                    const FontFaces& faces, PageSurface& drawing);
// Completes the PDF (a blank page when it has none: a PDF holds at least one). False
// when the sink did not take all of it or a font could not be embedded.
bool finishPdfSurface(PdfSurface& surface);
inline bool pdfSurfaceFailed(const PdfSurface& surface) { return surface.file.failed; }
