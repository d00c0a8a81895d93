// A tarnel run held in memory, as the tests and the fuzz targets run one in-process:
// startMemoryRun makes a new run whose streams write to strings and whose page writes to
// the printer stream, as the run driver sets it up before the options; resetPage gives a
// run the page of a new job again.
#pragma once

#include "listing/listing_run.h"

#include <string>

namespace testsupport {

// Where the streams of an in-memory run write. A stream whose string is left out stays as
// a new run has it (the printer the print queue, the console and standard output closed).
struct RunStrings {
    std::string* printed = nullptr;  // the printer device: the job's bytes as sent
    std::string* console = nullptr;
    std::string* standardOutput = nullptr;
    std::string* index = nullptr;  // the index stream, a DOS text file (open it in settings)
};

// The page state of a new job: its counters at 0, its current stream the printer stream.
inline void resetPage(ListingRun& run)
{
    run.page = PageState{};
    run.page.currentStream = &run.printer.stream;
}

// Makes run a new run (the host's services its own) with its streams on strings.
inline void startMemoryRun(ListingRun& run, const RunStrings& strings)
{
    run = ListingRun{};
    if (strings.printed != nullptr)
        attachPrinterMemory(run.printer, *strings.printed);
    if (strings.console != nullptr)
        attachMemory(run.console, *strings.console, false);
    if (strings.standardOutput != nullptr)
        attachMemory(run.standardOutput, *strings.standardOutput, false);
    if (strings.index != nullptr)
        attachMemory(run.index, *strings.index, true);
    resetPage(run);
}

}  // namespace testsupport
