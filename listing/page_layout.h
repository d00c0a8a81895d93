// Page layout and printer control of tarnel: the PageState record, startJob and endJob
// (PCL job set-up and reset), newPageHalf (sheet routing, bars, footer, header line)
// and newLine (line numbers).
#pragma once

#include <cstdint>

struct ListingRun;
struct FileEntry;
struct OutStream;

struct PageState {
    int16_t column = 0;                 // column of the next character, from 1
    int64_t lineNumber = 0;             // current listing line of the file (shown: wide)
    OutStream* currentStream = nullptr; // where page halves, lines and text go now
    int64_t fileHalves = 0;             // page halves begun for the file (shown: wide)
    OutStream* printerStream = nullptr;
    int16_t halfLine = 0;               // lines used on the current page half
    OutStream* oddSheetStream = nullptr;
    OutStream* evenSheetStream = nullptr;
    OutStream* nullStream = nullptr;
    int64_t sheetNumber = 0;            // sheets begun in the job (shown: wide)
    int16_t jobHalves = 0;              // page halves begun in the job
};

void startJob(ListingRun& run);
void endJob(ListingRun& run);
void newPageHalf(ListingRun& run, const FileEntry& entry);
void newLine(ListingRun& run, const FileEntry& entry);
