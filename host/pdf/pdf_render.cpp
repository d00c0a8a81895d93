// The back end of the PCL interpreter: its page operations painted (page_painter.h)
// through the page-drawing interface on the PDF surface, which streams to a sink.
#include "host/pdf/pdf_render.h"

#include "host/pdf/font_faces.h"
#include "host/pdf/page_painter.h"
#include "host/pdf/pdf_surface.h"

#include <sched.h>

#include <cstdlib>

struct RenderCanvas {
    FontFaces fonts;
    int status = kRenderOk;
    std::string error;
    PagePainter painter;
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

bool drawingFailed(const RenderCanvas& canvas)
{
    return canvas.status != kRenderOk || painterFailed(canvas.painter);
}

using CanvasHandle = std::unique_ptr<RenderCanvas, RenderCanvasDeleter>;

CanvasHandle newCanvas() { return CanvasHandle(new RenderCanvas); }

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
    canvas->pdf.reset();
    destroyFontFaces(canvas->fonts);
    delete canvas;
}

int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext)
{
    render.canvas = newCanvas();
    render.status = kRenderOk;
    render.error.clear();
    render.pagesWritten = 0;
    render.skippedSequences = 0;
    render.droppedMarks = 0;
    RenderCanvas& canvas = *render.canvas;
    if (loadFonts(canvas) == kRenderOk) {
        canvas.pdf = std::make_unique<PdfSurface>();
        PageSurface drawing;
        const int threads = render.threads > 0 ? render.threads : pdfDeflateThreads();
        if (!openPdfSurface(*canvas.pdf, sink, sinkContext, canvas.fonts, threads, drawing))
            fail(canvas, kRenderFailed, "the PDF cannot be started (compression)");
        startPainter(canvas.painter, canvas.fonts, drawing);
    }
    render.status = canvas.status;
    render.error = canvas.error;
    if (render.status != kRenderOk) {
        render.canvas.reset();
        return render.status;
    }
    startPcl(render.pcl, paintPclOp, &canvas.painter, pclPageSize(render.paper));
    canvas.pdf->blankWidth = render.pcl.env.format.width;
    canvas.pdf->blankHeight = render.pcl.env.format.height;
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
    return render.canvas ? render.canvas->painter.pages : render.pagesWritten;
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
    render.pagesWritten = canvas.painter.pages;
    render.skippedSequences = render.pcl.unknownSequences;
    render.droppedMarks = canvas.painter.marks.dropped;
    render.canvas.reset();
    return render.status;
}
