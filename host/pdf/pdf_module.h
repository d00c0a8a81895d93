// The PDF back end as a module that tarnel loads when a job is first drawn as PDF: the
// table of its operations and the names it is found by. Host-internal.
#pragma once

#include "host/pdf/pdf_render.h"

struct PdfRenderOperations {
    int (*open)(PdfRender& render, StreamSinkFn sink, void* sinkContext);
    bool (*write)(void* render, const char* bytes, size_t count);
    int (*finish)(PdfRender& render);
};

// The module's file, found through the executable's run path.
constexpr const char* kPdfModuleName = "tarnel_pdf.so";
// The module's one exported symbol: a function returning its operations.
constexpr const char* kPdfModuleEntry = "tarnelPdfRenderOperations";
extern "C" const PdfRenderOperations* tarnelPdfRenderOperations();
using PdfModuleEntryFn = decltype(&tarnelPdfRenderOperations);
