// listFile with the fast path on and with it off, on any file bytes under any settings the
// option reader can give: both give the same bytes on the printed and on the suppressed
// sheets, the same console line and the same page state. The first ten input bytes choose
// the settings, whether the suppressed sheets are seen and whether the file is the rest
// of the input repeated past the 64 KiB read buffer; the rest is the file.
#include "fuzz/common/scratch.h"
#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/listing_style.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr size_t kSettingBytes = 10;
constexpr size_t kRepeatedSize = 70000;

std::string gFilePath;

struct Choice {
    ListingSettings settings;
    bool seeSuppressed = false;
    bool repeated = false;
};

Choice choose(const uint8_t* b)
{
    Choice choice;
    ListingSettings& settings = choice.settings;
    settings.lineWidth = static_cast<int16_t>(1 + b[0] % 80);
    settings.pageHeight = static_cast<int16_t>(1 + b[1] % 69);
    settings.tabWidth = static_cast<int16_t>(1 + b[2] % 39);
    settings.codesMode = "dhon"[b[3] % 4];
    settings.extraNewline = static_cast<int16_t>((b[5] & 1) != 0 ? 257 : b[4]);
    settings.rawPrinter = static_cast<int16_t>((b[5] >> 1) & 1);
    settings.pagesMode = "aoea"[(b[5] >> 2) & 3];
    choice.seeSuppressed = ((b[5] >> 4) & 1) != 0;
    // Seldom (one input in 2048), as a long file costs the plain path much under the
    // sanitizers.
    choice.repeated = (b[5] >> 5) == 7 && b[8] == 255;
    const auto mask = static_cast<uint16_t>(b[6] | (b[7] << 8));
    settings.charMask = mask != 0 ? mask : 255;
    settings.startPage = static_cast<uint16_t>(1 + b[8] % 4);
    settings.stopPage = static_cast<uint16_t>(b[9] == 255 ? kNoStopPage : 1 + b[9] % 8);
    settings.printerInit[0] = '\0';
    settings.label = "FUZZLABEL";
    settings.labelSet = true;
    return choice;
}

struct Listing {
    std::string printed, suppressed, console;
    int16_t result = 0;
    int64_t lines = 0, halves = 0, sheets = 0;
    int column = 0, halfLine = 0;
};

Listing listWith(const Choice& choice, bool fastPath)
{
    Listing listing;
    ListingRun run;
    run.settings = choice.settings;
    attachMemory(run.printer, listing.printed, true);
    attachMemory(run.console, listing.console, false);
    run.page.currentStream = &run.printer;
    startJob(run.page, run.settings, run.nullSink);
    if (choice.seeSuppressed)
        attachMemory(run.nullSink, listing.suppressed, true);
    run.entry.name = "FUZZ";
    run.entry.extension = "TXT";
    run.entry.hostPath = gFilePath;
    ListingStyle style = buildListingStyle(run.settings);
    style.fastPath = fastPath;
    listing.result = listFileInStyle(run, run.entry, style);
    streamFlush(run.printer);
    streamFlush(run.nullSink);
    streamFlush(run.console);
    listing.lines = run.page.lineNumber;
    listing.halves = run.page.fileHalves;
    listing.sheets = run.page.sheetNumber;
    listing.column = run.page.column;
    listing.halfLine = run.page.halfLine;
    return listing;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFilePath = (makeScratchFolder("fast_path") / "FUZZ.TXT").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t bytes[kSettingBytes] = {};
    std::copy_n(data, std::min(size, kSettingBytes), bytes);
    const Choice choice = choose(bytes);
    std::string_view body;
    if (size > kSettingBytes)
        body = std::string_view(reinterpret_cast<const char*>(data) + kSettingBytes,
                                size - kSettingBytes);
    std::string file(body);
    while (choice.repeated && !body.empty() && file.size() < kRepeatedSize)
        file += body;
    writeWholeFile(gFilePath, file);

    const Listing fast = listWith(choice, true);
    const Listing plain = listWith(choice, false);
    requireThat(fast.result == 0 && plain.result == 0, "the file is listed to its end");
    requireThat(fast.printed == plain.printed, "the printed sheets are the same");
    requireThat(fast.suppressed == plain.suppressed, "the suppressed sheets are the same");
    requireThat(fast.console == plain.console, "the console lines are the same");
    requireThat(fast.lines == plain.lines && fast.halves == plain.halves &&
                    fast.sheets == plain.sheets,
                "the counts are the same");
    requireThat(fast.column == plain.column && fast.halfLine == plain.halfLine,
                "the page is left at the same place");
    return 0;
}
