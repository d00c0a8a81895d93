// Run driver of tarnel: runListing from start to end, bitField for the DOS packed time and
// date, and listIndex for the final index listing (the masks' split, splitMask, is
// path_prefix's, which the command line applies too).
#pragma once

#include "listing/listing_run.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs tarnel with arguments (the program's path first). Returns the exit status, 0 or 255.
int runListing(ListingRun& run, std::vector<std::string>& arguments);

// (value >> first) & (2^count - 1).
uint32_t bitField(uint32_t value, int first, int count);

// Lists the closed index file as the job's last listing; returns listFile's result.
int16_t listIndex(ListingRun& run, std::string& indexName, size_t capacity, FileEntry& entry);
