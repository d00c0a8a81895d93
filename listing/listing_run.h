// The records of one tarnel run, passed explicitly to every operation so that a test
// can run a whole job in-process: settings, file entry, page state and the streams.
#pragma once

#include "host/dos/dir_search.h"
#include "host/dos/streams.h"
#include "listing/driver.h"
#include "listing/page_layout.h"
#include "listing/settings.h"

#include <cstdint>
#include <string>
#include <vector>

struct PdfRender;
struct SpoolJob;

struct ListingRun {
    ListingSettings settings;
    FileEntry entry;
    PageState page;

    OutStream printer;                     // the printer stream: PRN (the spooler) or OUTPUT=
    bool printerIsDevice = true;           // still PRN: the spool job opens at the job start
    bool printerIsStandardOutput = false;  // OUTPUT=-: the run's LF is left out
    std::string outputName;                // OUTPUT= name as typed, for failure messages
    bool outputIsPdf = false;              // the OUTPUT= name ends in .pdf: it gets the rendering
    OutStream pdfFile;                     // that file while the printer stream feeds the rendering
    SpoolJob* spool = nullptr;             // the open spool job while printing to PRN
    PdfRender* pdf = nullptr;              // the PDF rendering of the job, while there is one
    OutStream index;                       // the index file while settings.indexOpen
    std::string indexHostPath;             // the host file INDEX= created, listed at the end
    OutStream nullSink;                    // the null device, opened by startJob
    InStream input;                        // the file being listed; its buffer serves every file
    OutStream console;                     // standard error, LF line ends
    OutStream standardOutput;              // receives the run's single LF
    int answerFd = 0;                      // where the confirmation is read from

    bool labelFromMask = false;  // no LABEL=: the footer names the mask being listed
    std::string maskDrive;       // set by splitMask
    std::string maskDirectory;
    int64_t fileCount = 0;  // shown counters are wide
    int64_t byteTotal = 0;
    bool utf8Listed = false;         // a file listed byte by byte was UTF-8 text: the run says so
    std::vector<size_t> emptyMasks;  // the masks (by number) whose search found no file
    FolderListings folders;          // the folders the masks search, each read once a run
};
