// Listing formatter of tarnel: listFile lists one text file onto the current stream,
// numbered, wrapped, tab-expanded, with code values, trailer, console and index lines.
#pragma once

#include <cstdint>

struct ListingRun;
struct FileEntry;

// 0 listed, -1 cannot be opened, 32 reading failed.
int16_t listFile(ListingRun& run, const FileEntry& entry);
