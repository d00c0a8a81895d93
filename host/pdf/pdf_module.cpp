// The entry of the tarnel_pdf module: hands the loader the table of the back end linked
// into the module. All other symbols of the module are hidden, so its copies of the back
// end are its own.
#include "host/pdf/pdf_module.h"

extern "C" __attribute__((visibility("default"))) const PdfRenderOperations*
tarnelPdfRenderOperations()
{
    return &linkedPdfRenderOperations();
}
