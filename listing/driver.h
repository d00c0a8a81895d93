// Run driver of tarnel: runListing from start to end, the FileEntry record, splitMask,
// bitField for the DOS packed time and date, and listIndex for the final index listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListingRun;

struct FileEntry {
    std::string directory;  // directory part of the mask, ending in '/', or empty
    std::string drive;      // drive part of the mask ("C:"), or empty
    std::string name;       // found name up to its first '.'; never cut
    std::string extension;  // everything after that '.'; never cut
    int16_t month = 0;
    int16_t day = 0;
    int16_t year = 0;  // years since 1980
    int16_t hour = 0;
    int16_t minute = 0;
    int64_t size = 0;      // bytes; 0 for the index listing
    std::string hostPath;  // the host file that the search found; empty: open by DOS name
};

// Runs tarnel with arguments (the program's path first). Returns the exit status, 0 or 255.
int runListing(ListingRun& run, std::vector<std::string>& arguments);

// Turns backslashes of mask into '/' and sets run.maskDrive and run.maskDirectory.
void splitMask(ListingRun& run, std::string& mask);

// (value >> first) & (2^count - 1).
uint32_t bitField(uint32_t value, int first, int count);

// Lists the closed index file as the job's last listing; returns listFile's result.
int16_t listIndex(ListingRun& run, std::string& indexName, size_t capacity, FileEntry& entry);
