// Run driver of tarnel: runListing from start to end, splitMask,
// bitField for the DOS packed time and date, and listIndex for the final index listing.
#pragma once

#include "listing/listing_run.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs tarnel with arguments (the program's path first). Returns the exit status, 0 or 255.
int runListing(ListingRun& run, std::vector<std::string>& arguments);

// The drive and directory texts of a file mask.
struct MaskParts {
    std::string drive;      // up to and including the last ':', or empty
    std::string directory;  // after the drive, up to and including the last '/', or empty
};

// Turns the backslashes of mask into '/' (in the text itself) and gives its two texts.
MaskParts splitMask(std::string& mask);

// (value >> first) & (2^count - 1).
uint32_t bitField(uint32_t value, int first, int count);

// Lists the closed index file as the job's last listing; returns listFile's result.
int16_t listIndex(ListingRun& run, std::string& indexName, size_t capacity, FileEntry& entry);
