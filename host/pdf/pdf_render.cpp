// The back end of the PCL interpreter: its page operations painted (page_painter.h)
// through the page-drawing interface on the PDF surface, which streams to a sink, or on
// the image surface of the tests.
#include "host/pdf/pdf_render.h"

#include "host/pdf/font_faces.h"
#include "host/pdf/image_surface.h"
#include "host/pdf/page_painter.h"
#include "host/pdf/pdf_surface.h"

#include <algorithm>

struct RenderCanvas {
    FontFaces fonts;
    int status = kRenderOk;
    std::string error;
    PagePainter painter;
    std::unique_ptr<PdfSurface> pdf;  // the PDF surface, when the pages make a PDF
    int64_t sheetsBegun = 0;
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

bool drawingFailed(const RenderCanvas& canvas)
{
    return canvas.status != kRenderOk || painterFailed(canvas.painter);
}

using CanvasHandle = std::unique_ptr<RenderCanvas, RenderCanvasDeleter>;

CanvasHandle newCanvas() { return CanvasHandle(new RenderCanvas); }

// The sheet's content: 10.44 by 7.92 inches from the logical page's top left corner in
// landscape (the bars, the footer and both halves of the listing), the logical page in
// portrait; no more than the sheet holds.
SheetBox sheetContent(const PclPageFormat& page)
{
    constexpr double kLandscapeWidth = 3132;
    constexpr double kLandscapeHeight = 2376;
    const bool landscape = page.width > page.height;
    SheetBox box;
    box.left = page.logicalLeft;
    box.width = std::min(landscape ? kLandscapeWidth : page.logicalWidth, page.width - box.left);
    box.height = landscape ? std::min(kLandscapeHeight, page.height) : page.height;
    return box;
}

// PclOpFn of a PDF rendering: the painter's, with each sheet's content made known to the
// surface before the sheet is drawn, and the sheets counted as they begin.
void paintPdfOp(void* context, const PclOp& op)
{
    RenderCanvas& canvas = *static_cast<RenderCanvas*>(context);
    if (op.kind == PclOpKind::PageBegin) {
        canvas.pdf->contentBox = sheetContent(op.page);
        ++canvas.sheetsBegun;
    }
    paintPclOp(&canvas.painter, op);
}

}  // namespace

void RenderCanvasDeleter::operator()(RenderCanvas* canvas) const
{
    canvas->pdf.reset();
    destroyFontFaces(canvas->fonts);
    delete canvas;
}

int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext)
{
    render.canvas = newCanvas();
    render.outcome = PdfRenderOutcome{};
    RenderCanvas& canvas = *render.canvas;
    if (loadFonts(canvas) == kRenderOk) {
        canvas.pdf = std::make_unique<PdfSurface>();
        PageSurface drawing;
        if (!openPdfSurface(*canvas.pdf, sink, sinkContext, canvas.fonts, drawing))
            fail(canvas, kRenderFailed, "the PDF cannot be started (compression)");
        startPainter(canvas.painter, canvas.fonts, drawing);
    }
    render.outcome.status = canvas.status;
    render.outcome.error = canvas.error;
    if (render.outcome.status != kRenderOk) {
        render.canvas.reset();
        return render.outcome.status;
    }
    startPcl(render.pcl, paintPdfOp, &canvas, pclPageSize(render.paper));
    // A PDF without pages holds one blank sheet of the paper, in landscape as every other.
    const PclPageFormat& paper = render.pcl.env.format;
    canvas.pdf->blankWidth = std::max(paper.width, paper.height);
    canvas.pdf->blankHeight = std::min(paper.width, paper.height);
    canvas.pdf->margins = render.margins;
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

int64_t pdfRenderPages(const PdfRender& render)
{
    return render.canvas ? render.canvas->painter.pages : render.outcome.pagesWritten;
}

bool pdfRenderSheetBegun(const PdfRender& render)
{
    return render.canvas ? render.canvas->sheetsBegun > 0 : render.outcome.pagesWritten > 0;
}

int finishPdfRender(PdfRender& render)
{
    if (!render.canvas)
        return render.outcome.status;
    RenderCanvas& canvas = *render.canvas;
    finishPcl(render.pcl);
    PdfSurface& pdf = *canvas.pdf;
    if (canvas.status == kRenderOk && !pdfSurfaceFailed(pdf) && !finishPdfSurface(pdf) &&
        !pdfSurfaceFailed(pdf))
        fail(canvas, kRenderFailed, "the font cannot be embedded");
    if (pdfSurfaceFailed(pdf))
        fail(canvas, kRenderWriteFailed, "the PDF could not be written");
    PdfRenderOutcome& outcome = render.outcome;
    outcome.status = canvas.status;
    outcome.error = canvas.error;
    outcome.pagesWritten = canvas.painter.pages;
    outcome.skippedSequences = render.pcl.unknownSequences;
    outcome.droppedMarks = canvas.painter.marks.dropped;
    render.canvas.reset();
    return outcome.status;
}

int renderPclImages(std::string_view job, double dotsPerInch, std::vector<PageImage>& pages,
                    std::string& error)
{
    CanvasHandle canvas = newCanvas();
    ImageSurface images;
    if (loadFonts(*canvas) == kRenderOk) {
        startPainter(canvas->painter, canvas->fonts,
                     imagePageSurface(images, canvas->fonts, pages, dotsPerInch));
        PclInterpreter pcl;
        startPcl(pcl, paintPclOp, &canvas->painter);
        feedPcl(pcl, job.data(), job.size());
        finishPcl(pcl);
        if (!images.error.empty())
            fail(*canvas, kRenderFailed, images.error);
        destroyImageSurface(images);
    }
    error = canvas->error;
    return canvas->status;
}
