// The back end of the PCL interpreter: its page operations painted (page_painter.h)
// through the page-drawing interface on the PDF surface, which streams to a sink.
#include "host/pdf/pdf_render.h"

#include "host/pdf/font_faces.h"
#include "host/pdf/page_painter.h"
#include "host/pdf/pdf_surface.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

struct RenderCanvas {
    FontFaces fonts;
    PagePainter painter;
    std::unique_ptr<PdfSurface> pdf;  // the PDF surface, when the pages make a PDF
    int64_t sheetsBegun = 0;
};

namespace {

// The first failure is the one said.
void fail(PdfRenderOutcome& outcome, int code, const std::string& text)
{
    if (outcome.status != kRenderOk)
        return;
    outcome.status = code;
    outcome.error = text;
}

int loadFonts(RenderCanvas& canvas, PdfRenderOutcome& outcome)
{
    std::string error;
    const int loaded = loadFontFaces(canvas.fonts, error);
    if (loaded != kFacesOk)
        fail(outcome, loaded == kFacesNoFont ? kRenderNoFont : kRenderFailed, error);
    return outcome.status;
}

bool drawingFailed(const PdfRender& render)
{
    return render.outcome.status != kRenderOk || painterFailed(render.canvas->painter);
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

int pdfDeflateThreads()
{
    int asked = 0;
    if (askedPdfThreads(std::getenv("TARNEL_PDF_THREADS"), asked) && asked > 0)
        return asked;
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof processors, &processors) != 0)
        return 1;
    const int count = CPU_COUNT(&processors);
    return count < 1 ? 1 : count > kDefaultPdfThreads ? kDefaultPdfThreads : count;
}

void RenderCanvasDeleter::operator()(RenderCanvas* canvas) const
{
    // The PDF surface goes first, since it points into the fonts that the next line destroys.
    canvas->pdf.reset();
    destroyFontFaces(canvas->fonts);
    delete canvas;
}

int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext)
{
    render.canvas = newCanvas();
    render.outcome = PdfRenderOutcome{};
    RenderCanvas& canvas = *render.canvas;
    if (loadFonts(canvas, render.outcome) == kRenderOk) {
        canvas.pdf = std::make_unique<PdfSurface>();
        PageSurface drawing;
        const int threads = render.threads > 0 ? render.threads : pdfDeflateThreads();
        if (!openPdfSurface(*canvas.pdf, sink, sinkContext, canvas.fonts, threads, drawing))
            fail(render.outcome, kRenderFailed, "the PDF cannot be started (compression)");
        startPainter(canvas.painter, canvas.fonts, drawing);
    }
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
    if (!render.canvas || drawingFailed(render))
        return false;
    feedPcl(render.pcl, bytes, count);
    return !drawingFailed(render);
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
    PdfRenderOutcome& outcome = render.outcome;
    if (outcome.status == kRenderOk && !pdfSurfaceFailed(pdf) && !finishPdfSurface(pdf) &&
        !pdfSurfaceFailed(pdf))
        fail(outcome, kRenderFailed, "the font cannot be embedded");
    if (pdfSurfaceFailed(pdf))
        fail(outcome, kRenderWriteFailed, "the PDF could not be written");
    outcome.pagesWritten = canvas.painter.pages;
    outcome.skippedSequences = render.pcl.unknownSequences;
    outcome.droppedMarks = canvas.painter.marks.dropped;
    render.canvas.reset();
    return outcome.status;
}
