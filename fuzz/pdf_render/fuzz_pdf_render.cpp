// The PDF back end on any job: the painter draws the PCL interpreter's pages on the PDF
// surface, into memory. It ends without a crash; the PDF begins with its header and ends
// with its trailer, it holds the interpreter's sheets, and each page's marks stay within
// their limit, which is set low here (kFuzzMarkLimit) so that inputs of a few kilobytes
// reach it. A first byte from 248 up makes the job the rest of the input repeated (up to
// 8192 times, 64 KiB at most), so that short inputs strike a page over and over.
#include "fuzz/common/scratch.h"
#include "host/pdf/font_faces.h"
#include "host/pdf/page_painter.h"
#include "host/pdf/pdf_surface.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr size_t kLargestJob = 64 << 10;
constexpr size_t kFuzzMarkLimit = 2000;

// What reached the sink: its size and its first and last bytes.
struct Collected {
    size_t size = 0;
    std::string head;
    std::string tail;
};

bool collect(void* context, const char* bytes, size_t count)
{
    Collected& out = *static_cast<Collected*>(context);
    out.size += count;
    if (out.head.size() < 8)
        out.head.append(bytes, std::min(count, 8 - out.head.size()));
    out.tail.append(bytes, count);
    if (out.tail.size() > 16)
        out.tail.erase(0, out.tail.size() - 16);
    return true;
}

// The fonts, read once before the runs (fontconfig's set-up costs far more than a run)
// and released at the end (fontconfig keeps some of its pointers as offsets, which the
// leak checker cannot follow while they are held).
FontFaces* loadedFonts = nullptr;

FontFaces& fonts() { return *loadedFonts; }

void releaseFonts()
{
    destroyFontFaces(*loadedFonts);
    delete loadedFonts;
}

struct Job {
    const char* bytes;
    size_t size;
    size_t repeats;
};

Job jobOf(const uint8_t* data, size_t size)
{
    Job job{reinterpret_cast<const char*>(data + 1), size - 1, 1};
    if (data[0] >= 248 && job.size > 0)
        job.repeats = std::max<size_t>(
            1, std::min<size_t>(size_t{1} << (data[0] - 242), kLargestJob / job.size));
    return job;
}

// Paints one operation, then checks the page's marks: every page, not only the last, stays
// within the limit.
void paintAndCheck(void* context, const PclOp& op)
{
    paintPclOp(context, op);
    requireThat(static_cast<PagePainter*>(context)->marks.count <= kFuzzMarkLimit,
                "a page holds at most its limit");
}

// Paints job on drawing; returns the interpreter's sheets.
int64_t paint(const Job& job, PageSurface drawing, PagePainter& painter)
{
    startPainter(painter, fonts(), drawing, kFuzzMarkLimit);
    PclInterpreter pcl;
    startPcl(pcl, paintAndCheck, &painter);
    for (size_t i = 0; i < job.repeats; ++i)
        feedPcl(pcl, job.bytes, job.size);
    finishPcl(pcl);
    requireThat(painter.pages == pcl.pagesPrinted, "the painter draws the interpreter's sheets");
    return pcl.pagesPrinted;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    loadedFonts = new FontFaces;
    std::string error;
    requireThat(loadFontFaces(*loadedFonts, error) == kFacesOk, "the monospace font is installed");
    std::atexit(releaseFonts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Job job = jobOf(data, size);
    auto painter = std::make_unique<PagePainter>();
    Collected out;
    PdfSurface pdf;
    PageSurface drawing;
    requireThat(openPdfSurface(pdf, collect, &out, fonts(), drawing), "the PDF starts");
    const int64_t sheets = paint(job, drawing, *painter);
    requireThat(finishPdfSurface(pdf), "the PDF is completed");
    requireThat(out.head.compare(0, 8, "%PDF-1.5") == 0, "the PDF begins with its header");
    requireThat(out.tail.size() >= 6 && out.tail.compare(out.tail.size() - 6, 6, "%%EOF\n") == 0,
                "the PDF ends with its trailer");
    requireThat(pdf.pageCount == std::max<int64_t>(sheets, 1),
                "the PDF holds the sheets (or its one blank page)");
    return 0;
}
