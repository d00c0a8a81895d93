// The seam between the printer device and the PDF back end: the table of the back end's
// operations, PdfRenderOperations. linkedPdfRenderOperations gives the table of the back
// end linked in (the tests, and the module's entry); loadedPdfRenderOperations loads the
// module tarnel_pdf and gives its table (tarnel, which does not link cairo). A rendering
// is the back end's own (PdfRender): its users hold it only by its address.
#pragma once

#include "host/dos/streams.h"
#include "host/pdf/paper.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kRenderOk = 0;
constexpr int kRenderNoFont = 1;       // neither monospace font is installed
constexpr int kRenderWriteFailed = 2;  // the sink did not take the PDF
constexpr int kRenderFailed = 3;       // the page could not be drawn (error says why)

struct PdfRender;  // a rendering under way: the PCL interpreter and its canvas

// What a rendering came to. Every status other than kRenderOk comes with a text in error.
struct PdfRenderOutcome {
    int status = kRenderOk;
    std::string error;             // what failed, for a console line
    int64_t pagesWritten = 0;      // pages of the PDF, copies included (0: the job printed
                                   // nothing, and the PDF holds one blank page)
    int64_t skippedSequences = 0;  // escape sequences the printer would not know
    int64_t droppedMarks = 0;      // marks not drawn: past what a page holds
};

// Use: open a rendering on the sink that receives the PDF, attach the printer stream to
// write with the rendering as its context (in text mode, as ever), so that the PCL bytes
// are interpreted as they are written; close the printer stream, then finish.
struct PdfRenderOperations {
    // Finds the font and starts the PDF on sink, its sheets paper in landscape, their
    // content kept inside the printer's margins (none: where the job places it). Null,
    // with outcome's status and error set, when it cannot start (nothing usable was
    // written then).
    PdfRender* (*open)(StreamSinkFn sink, void* sinkContext, PdfPaper paper,
                       const PaperMargins& margins, PdfRenderOutcome& outcome);
    // StreamSinkFn: takes the next PCL bytes (render is the PdfRender). False once the
    // PDF cannot be written any more; the bytes are then dropped.
    bool (*write)(void* render, const char* bytes, size_t count);
    // The pages done so far, copies included.
    int64_t (*pagesDone)(const PdfRender* render);
    // True once a sheet has begun.
    bool (*sheetBegun)(const PdfRender* render);
    // Ends the job (a last sheet with marks is printed), completes the PDF, delivers the
    // last of it to the sink and releases the rendering.
    PdfRenderOutcome (*finish)(PdfRender* render);
    // Releases a rendering that is not finished: the rest of its PDF is not delivered.
    void (*discard)(PdfRender* render);
};

// What TARNEL_PDF_THREADS's value asks: the threads that deflate a PDF's pages, a whole
// number from 1 to kMostPdfThreads; unset or empty, 0 (the back end chooses). False for
// any other value.
constexpr int kMostPdfThreads = 64;
inline bool askedPdfThreads(const char* value, int& threads)
{
    threads = 0;
    if (value == nullptr || *value == '\0')
        return true;
    int asked = 0;
    for (const char* digit = value; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || asked > kMostPdfThreads)
            return false;
        asked = asked * 10 + (*digit - '0');
    }
    if (asked < 1 || asked > kMostPdfThreads)
        return false;
    threads = asked;
    return true;
}

// The back end linked into this program.
const PdfRenderOperations& linkedPdfRenderOperations();

// The back end of the module, loaded on the first call and kept to the end of the process
// (its libraries keep state of their own). Null, with error set, when it cannot be loaded.
const PdfRenderOperations* loadedPdfRenderOperations(std::string& error);

// The module's file, found through the executable's run path.
constexpr const char* kPdfModuleName = "tarnel_pdf.so";
// The module's one exported symbol: a function returning its operations.
constexpr const char* kPdfModuleEntry = "tarnelPdfRenderOperations";
extern "C" const PdfRenderOperations* tarnelPdfRenderOperations();
using PdfModuleEntryFn = decltype(&tarnelPdfRenderOperations);
