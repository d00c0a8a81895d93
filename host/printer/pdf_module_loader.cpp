// The table of the PDF back end for tarnel, which does not link cairo: the first call
// loads the module tarnel_pdf and keeps it loaded to the end of the process (its
// libraries keep state of their own); later calls find its table. A module that cannot
// be loaded gives no table and the loader's reason. The module's file is checked before
// it is mapped: a file cut short would fault when its missing pages are first read.
#include "host/pdf/pdf_module.h"
#include "host/printer/module_file.h"

#include <dlfcn.h>

namespace {

// The module's operations, or null with error set.
const PdfRenderOperations* loadPdfModule(std::string& error)
{
    // dlmopen on the base namespace is dlopen, but a sanitizer's runtime does not stand in
    // for it, so the search stays the executable's own (its run path finds the module).
    const std::string path = findModuleFile(kPdfModuleName);
    std::string problem;
    if (!path.empty() && !moduleFileIsWhole(path, problem)) {
        error = "the PDF rendering is not available (" + problem + ")";
        return nullptr;
    }
    void* module =
        dlmopen(LM_ID_BASE, path.empty() ? kPdfModuleName : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) {
        auto entry = reinterpret_cast<PdfModuleEntryFn>(dlsym(module, kPdfModuleEntry));
        if (entry != nullptr)
            return entry();
    }
    const char* reason = dlerror();
    error = std::string("the PDF rendering is not available (") +
            (reason != nullptr ? reason : kPdfModuleName) + ")";
    return nullptr;
}

}  // namespace

const PdfRenderOperations* loadedPdfRenderOperations(std::string& error)
{
    static const PdfRenderOperations* loaded = nullptr;
    if (loaded == nullptr)
        loaded = loadPdfModule(error);
    return loaded;
}
