// listFile with the fast path on and with it off, on any file bytes under any settings the
// option reader can give and any encoding, in a PCL job and in one rendered as PDF: both
// give the same bytes on the printed and on the suppressed sheets, the same console line,
// the same page state and the same UTF-8 check. The input's first bytes also choose
// whether the suppressed sheets are seen and, seldom (one input in 512, as a long file
// costs the plain path much under the sanitizers), whether the file is the rest of the
// input repeated past the 64 KiB read buffer, from any first page.
#include "fuzz/common/listing_input.h"
#include "fuzz/common/scratch.h"
#include "tests/support/listing_capture.h"

#include <cstdint>
#include <string>

namespace {

constexpr size_t kRepeatedSize = 70000;

std::string gFilePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFilePath = (makeScratchFolder("fast_path") / "FUZZ.TXT").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ListingInput input = readListingInput(data, size);
    std::string file(input.file);
    while (input.repeated && !input.file.empty() && file.size() < kRepeatedSize)
        file += input.file;
    writeWholeFile(gFilePath, file);

    const testsupport::ListingChoices& c = input.choices;
    using testsupport::captureListing;
    const auto fast =
        captureListing(c.settings, {gFilePath}, true, c.seeSuppressed, c.everyCharacter);
    const auto plain =
        captureListing(c.settings, {gFilePath}, false, c.seeSuppressed, c.everyCharacter);
    requireThat(fast.result == 0 && plain.result == 0, "the file is listed to its end");
    requireThat(fast.printed == plain.printed, "the printed sheets are the same");
    requireThat(fast.suppressed == plain.suppressed, "the suppressed sheets are the same");
    requireThat(fast == plain,
                "the console lines, the counts, the page's place and the UTF-8 check are the same");
    return 0;
}
