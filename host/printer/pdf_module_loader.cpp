// The table of the PDF back end for tarnel, which does not link cairo: the first call
// loads the module tarnel_pdf and keeps it loaded to the end of the process (its
// libraries keep state of their own); later calls find its table. A module that cannot
// be loaded gives no table and the loader's reason. The module's file is checked before
// it is mapped: a file cut short would fault when its missing pages are first read.
#include "host/pdf/pdf_module.h"
#include "host/printer/module_file.h"

namespace {

// The module's operations, or null with error set.
const PdfRenderOperations* loadPdfModule(std::string& error)
{
    std::string reason;
    auto entry = reinterpret_cast<PdfModuleEntryFn>(
        loadModuleEntry(kPdfModuleName, kPdfModuleEntry, reason));
    if (entry != nullptr)
        return entry();
    error = "the PDF rendering is not available (" + reason + ")";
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
