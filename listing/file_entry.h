// FileEntry: the file being listed (found by the search, or the index file), filled by
// the run driver for each and read by the formatter and the page layout.
#pragma once

#include <cstdint>
#include <string>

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
    int64_t size = 0;            // bytes; 0 for the index listing
    std::string hostPath;        // the host file that the search found; empty: open by DOS name
    bool standardInput = false;  // the entry is standard input (the mask "-"), kept whole
};
