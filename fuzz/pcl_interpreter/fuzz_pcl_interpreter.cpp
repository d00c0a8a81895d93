// The PCL interpreter on any bytes: it ends without a crash or hang, every operation it
// hands on has finite coordinates and sizes that are not negative, sheets begin and end
// in turn, and the marks do not depend on how the job is cut into chunks (the input fed
// whole and fed in pieces whose sizes the first byte chooses give the same characters,
// rectangles and sheets).
#include "fuzz/common/scratch.h"
#include "pcl_interpreter/pcl_interpreter.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// One mark as the sheet receives it: a character at its place, a rectangle, an
// underline, or a sheet's begin or end.
struct Mark {
    PclOpKind kind;
    double x, y, width, height;
    int detail;  // the character byte, the fill level, or the copies
    bool operator==(const Mark&) const = default;
};

struct Recorder {
    std::vector<Mark> marks;
    bool sheetOpen = false;
};

bool finite(double value) { return std::isfinite(value); }

void record(void* context, const PclOp& op)
{
    Recorder& recorder = *static_cast<Recorder*>(context);
    requireThat(finite(op.x) && finite(op.y) && finite(op.advance), "positions are finite");
    switch (op.kind) {
    case PclOpKind::PageBegin:
        requireThat(!recorder.sheetOpen, "a sheet begins only after the last one ended");
        requireThat(op.page.width > 0 && op.page.height > 0, "a sheet has a size");
        recorder.sheetOpen = true;
        recorder.marks.push_back(
            {op.kind, op.page.width, op.page.height, 0, 0, op.page.orientation});
        return;
    case PclOpKind::PageEnd:
        requireThat(recorder.sheetOpen, "a sheet ends only after it began");
        requireThat(op.copies >= 1, "a sheet is printed at least once");
        recorder.sheetOpen = false;
        recorder.marks.push_back({op.kind, 0, 0, 0, 0, op.copies});
        return;
    case PclOpKind::Text:
        requireThat(recorder.sheetOpen, "text lies on a sheet");
        requireThat(!op.text.empty() && op.text.size() <= kPclMaxRun, "a text run is bounded");
        for (size_t i = 0; i < op.text.size(); ++i)
            recorder.marks.push_back({op.kind, op.x + static_cast<double>(i) * op.advance, op.y, 0,
                                      0, static_cast<unsigned char>(op.text[i])});
        return;
    case PclOpKind::Rectangle:
    case PclOpKind::Underline:
        requireThat(recorder.sheetOpen, "a rectangle lies on a sheet");
        requireThat(finite(op.width) && finite(op.height) && op.width >= 0 && op.height >= 0,
                    "a rectangle's size is finite and not negative");
        recorder.marks.push_back({op.kind, op.x, op.y, op.width, op.height, op.level});
        return;
    }
}

Recorder interpret(const uint8_t* data, size_t size, size_t piece)
{
    Recorder recorder;
    PclInterpreter pcl;
    startPcl(pcl, record, &recorder);
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size; at += piece)
        feedPcl(pcl, bytes + at, size - at < piece ? size - at : piece);
    finishPcl(pcl);
    requireThat(!recorder.sheetOpen, "the job's end prints the last sheet");
    return recorder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 17;
    const Recorder whole = interpret(data + 1, size - 1, size);
    const Recorder pieces = interpret(data + 1, size - 1, piece);
    requireThat(whole.marks == pieces.marks, "the marks do not depend on the chunks");
    return 0;
}
