// The host services of a listing run (tarnel), as one table of operations: the clock,
// the directory search, the files listed (found by a DOS path, opened for reading),
// standard input, the answer to the confirmation and the environment. The host fills it
// for the program (hostListingServices); a test fills it with stand-ins of its own.
#pragma once

#include "host/dos/clock.h"
#include "host/dos/dir_search.h"
#include "host/dos/standard_input.h"
#include "host/dos/streams.h"

#include <cstdint>
#include <string>
#include <string_view>

// Every operation is called with context (a test's own state; the host's needs none).
struct ListingHost {
    // The clock: seconds since 1970, and their calendar fields in local time.
    int64_t (*now)(void* context) = nullptr;
    CalendarTime (*calendar)(void* context, int64_t seconds) = nullptr;
    // Find First and Find Next over the run's folder listings (see dir_search.h).
    bool (*findFirst)(void* context, FolderListings& folders, DirSearch& search,
                      std::string_view mask, uint16_t attributes, FoundFile& found) = nullptr;
    bool (*findNext)(void* context, DirSearch& search, FoundFile& found) = nullptr;
    // The host file of an existing file named by a DOS path; false when there is none.
    bool (*resolveFile)(void* context, std::string_view dosPath, std::string& hostPath) = nullptr;
    // Opens a host file for reading; false (errno set) when it cannot be opened.
    bool (*openFile)(void* context, const std::string& hostPath, InStream& in) = nullptr;
    // Reads standard input to its end into copy (once; see standard_input.h), and opens
    // the copy for reading.
    void (*copyStandardInput)(void* context, StandardInputCopy& copy) = nullptr;
    bool (*openStandardInput)(void* context, const StandardInputCopy& copy, InStream& in) = nullptr;
    // The first byte of the answer line typed to the confirmation, from standard input,
    // or from the terminal when fromTerminal (standard input is listed); -1 when none comes.
    int (*readAnswer)(void* context, bool fromTerminal) = nullptr;
    // The value of an environment variable; null when it is unset.
    const char* (*variable)(void* context, const char* name) = nullptr;
    void* context = nullptr;
};

// The host's services: hostTime and localCalendar, the search of dir_search.h on the real
// folders, resolveExisting and openInFile, standard input (descriptor 0), the answer read
// from descriptor 0 or /dev/tty, getenv.
ListingHost hostListingServices();
