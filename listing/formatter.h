// Listing formatter of tarnel: listFile lists one text file onto the current stream,
// numbered, wrapped, tab-expanded, with code values, trailer, console and index lines.
#pragma once

#include "listing/listing_run.h"

struct ListingStyle;

// Results of listFile.
constexpr int16_t kListed = 0;       // listed to its end
constexpr int16_t kCannotOpen = -1;  // not opened; nothing written to the printer
constexpr int16_t kReadFailed = 32;  // a read failed; the listing stopped early

// Lists the file in the style of run.settings.
int16_t listFile(ListingRun& run, const FileEntry& entry);
// Lists the file in a style made from run.settings by the caller (the tests turn the fast
// path off in it).
int16_t listFileInStyle(ListingRun& run, const FileEntry& entry, const ListingStyle& style);
