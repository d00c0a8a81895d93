// The PDF back end's operations for tarnel, which does not link cairo: the first open
// loads the module tarnel_pdf and keeps it loaded to the end of the process (its
// libraries keep state of their own); later opens find it loaded. A module that cannot
// be loaded makes the open fail with kRenderUnavailable and the loader's reason.
#include "host/pdf/pdf_module.h"

#include <dlfcn.h>

namespace {

// The module's operations, or null with error set.
const PdfRenderOperations* loadPdfModule(std::string& error)
{
    // dlmopen on the base namespace is dlopen, but a sanitizer's runtime does not stand in
    // for it, so the search stays the executable's own (its run path finds the module).
    void* module = dlmopen(LM_ID_BASE, kPdfModuleName, RTLD_NOW | RTLD_LOCAL);
    const char* reason = nullptr;
    if (module != nullptr) {
        auto entry = reinterpret_cast<PdfModuleEntryFn>(dlsym(module, kPdfModuleEntry));
        if (entry != nullptr)
            return entry();
    }
    reason = dlerror();
    error = std::string("the PDF rendering is not available (") +
            (reason != nullptr ? reason : kPdfModuleName) + ")";
    return nullptr;
}

}  // namespace

int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext)
{
    if (render.operations == nullptr) {
        render.operations = loadPdfModule(render.error);
        if (render.operations == nullptr) {
            render.status = kRenderUnavailable;
            return render.status;
        }
    }
    return render.operations->open(render, sink, sinkContext);
}

bool pdfRenderWrite(void* render, const char* bytes, size_t count)
{
    const PdfRenderOperations* operations = static_cast<PdfRender*>(render)->operations;
    return operations != nullptr && operations->write(render, bytes, count);
}

int finishPdfRender(PdfRender& render)
{
    if (render.operations == nullptr)
        return render.status;
    return render.operations->finish(render);
}
