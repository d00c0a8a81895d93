// One tarnel job in memory, for the test and the fuzz target that compare the listing's
// fast path with its plain path: files listed in one style, with every byte the job
// wrote and the page state it left.
#pragma once

#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/listing_style.h"
#include "listing/page_layout.h"
#include "tests/support/memory_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct CapturedListing {
    std::string printed;     // the printed sheets
    std::string suppressed;  // the sheets that are not printed, when they are seen
    std::string console;
    int16_t result = 0;  // listFile's results, or-ed
    int64_t lines = 0, halves = 0, sheets = 0;
    int column = 0, halfLine = 0;
    bool utf8 = false;      // a file was UTF-8 text listed byte by byte (the run's hint)
    bool eightBit = false;  // a file was other 8-bit text (the run's other hint)
    bool operator==(const CapturedListing&) const = default;
};

// Lists the host files one after another in one job under settings, with the fast path
// on or off, in a job that carries every character (one rendered as PDF) or not. The
// sheets that are not printed go to suppressed when seeSuppressed, else to the null
// device.
inline CapturedListing captureListing(const ListingSettings& settings,
                                      const std::vector<std::string>& hostPaths, bool fastPath,
                                      bool seeSuppressed, bool everyCharacter = false)
{
    CapturedListing listing;
    ListingRun run;
    startMemoryRun(run, {.printed = &listing.printed, .console = &listing.console});
    run.settings = settings;
    run.page.everyCharacter = everyCharacter;
    startJob(run.page, run.settings, run.nullSink);
    if (seeSuppressed)
        attachMemory(run.nullSink, listing.suppressed, true);
    run.entry.name = "LISTED";
    run.entry.extension = "TXT";
    ListingStyle style = buildListingStyle(styleInputsOf(run.settings));
    style.fastPath = fastPath;
    for (const std::string& hostPath : hostPaths) {
        run.entry.hostPath = hostPath;
        listing.result =
            static_cast<int16_t>(listing.result | listFileInStyle(run, run.entry, style));
    }
    endJob(run.page, run.settings);
    streamFlush(run.printer.stream);
    streamFlush(run.nullSink);
    streamFlush(run.console);
    listing.lines = run.page.lineNumber;
    listing.halves = run.page.fileHalves;
    listing.sheets = run.page.sheetNumber;
    listing.column = run.page.column;
    listing.halfLine = run.page.halfLine;
    listing.utf8 = run.utf8Listed;
    listing.eightBit = run.eightBitListed;
    return listing;
}

}  // namespace testsupport
