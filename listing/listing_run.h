// The records of one tarnel run, one instance per run, so that a test can run a whole
// job in-process: settings, file entry, page state, the printer device and the streams.
// The operations that take the run include this header; it includes only records.
#pragma once

#include "host/dos/dir_search.h"
#include "host/dos/streams.h"
#include "host/printer/printer_device.h"
#include "listing/file_entry.h"
#include "listing/highlighting.h"
#include "listing/listing_settings.h"
#include "listing/listing_style.h"
#include "listing/page_state.h"

#include <cstdint>
#include <string>
#include <vector>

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
    int answerFd = 0;           // where the confirmation is read from

    bool answered = false;       // the command line was answered (TARNEL_HIGHLIGHT=list)
    bool labelFromMask = false;  // no LABEL=: the footer names the mask being listed
    bool utf8Listed = false;     // a file listed byte by byte was UTF-8 text: the run says so
    FolderListings folders;      // the folders the masks search, each read once a run
    StyleCache style;            // the listing style, made again when the settings change
    FileEmphasis emphasis;       // the emphasis of the file being listed, by its syntax
};
