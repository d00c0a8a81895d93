// The records of one tarnel run, one instance per run, so that a test can run a whole
// job in-process: settings, file entry, page state, the printer device, the streams and
// the host's services (which a test may fill with stand-ins).
// The operations that take the run include this header; it includes only records.
#pragma once

#include "host/dos/dir_search.h"
#include "host/dos/listing_host.h"
#include "host/dos/standard_input.h"
#include "host/dos/streams.h"
#include "host/printer/printer_device.h"
#include "listing/file_entry.h"
#include "listing/highlighting.h"
#include "listing/listing_style.h"
#include "listing/page_state.h"
#include "listing/settings_record.h"

#include <string>

struct ListingRun {
    ListingSettings settings;
    FileEntry entry;
    PageState page;

    PrinterDevice printer;      // the printer device: PRN (the spooler) or OUTPUT=
    OutStream index;            // the index file while settings.indexOpen
    std::string indexHostPath;  // the host file INDEX= names, listed at the end
    StagedFile indexFile;       // the index, put in place when the driver closes it
    OutStream nullSink;         // the null device, opened by startJob
    InStream input;             // the file being listed; its buffer serves every file
    OutStream console;          // standard error, LF line ends
    OutStream standardOutput;   // receives the run's single LF
    ListingHost host = hostListingServices();  // clock, search, files, answer, environment
    StandardInputCopy standardInput;           // standard input, once a mask names it
    CalendarTime started;                      // the run's start: standard input's date

    bool answered = false;             // the command line was answered (TARNEL_HIGHLIGHT=list)
    bool labelFromMask = false;        // no LABEL=: the footer names the mask being listed
    bool utf8Listed = false;           // a file listed byte by byte was UTF-8 text: the run says so
    bool eightBitListed = false;       // one was 8-bit text (not UTF-8): the run says so too
    bool standardInputListed = false;  // standard input is listed once, however often named
    FolderListings folders;            // the folders the masks search, each read once a run
    StyleCache style;                  // the listing style, made again when the settings change
    FileEmphasis emphasis;             // the emphasis of the file being listed, by its syntax
};
