// The table of the back end linked in: its renderings made and released here, so that
// their users hold them only by their address.
#include "host/pdf/pdf_module.h"
#include "host/pdf/pdf_render.h"

#include <memory>
#include <utility>

namespace {

PdfRender* openLinkedRender(StreamSinkFn sink, void* sinkContext, PdfPaper paper,
                            const PaperMargins& margins, PdfRenderOutcome& outcome)
{
    // Owned here until success: a failed open returns null and the half-started rendering is
    // deleted on the way out.
    auto render = std::make_unique<PdfRender>();
    // Paper and margins go in first, because openPdfRender reads both while it sets up the
    // interpreter and the surface.
    render->paper = paper;
    render->margins = margins;
    const int status = openPdfRender(*render, sink, sinkContext);
    outcome = render->outcome;
    return status == kRenderOk ? render.release() : nullptr;
}

int64_t linkedRenderPages(const PdfRender* render) { return pdfRenderPages(*render); }

bool linkedRenderSheetBegun(const PdfRender* render) { return pdfRenderSheetBegun(*render); }

PdfRenderOutcome finishLinkedRender(PdfRender* render)
{
    // Takes ownership back from the caller, whose pointer is dead afterwards; the outcome is moved
    // into the return value before this deletes the rendering.
    const std::unique_ptr<PdfRender> owned(render);
    finishPdfRender(*render);
    return std::move(render->outcome);
}

void discardLinkedRender(PdfRender* render) { delete render; }

}  // namespace

const PdfRenderOperations& linkedPdfRenderOperations()
{
    // Entries follow the member order of PdfRenderOperations; pdfRenderWrite fits unwrapped, as it
    // already takes the rendering as void*.
    static constexpr PdfRenderOperations kOperations = {openLinkedRender,   pdfRenderWrite,
                                                        linkedRenderPages,  linkedRenderSheetBegun,
                                                        finishLinkedRender, discardLinkedRender};
    return kOperations;
}
