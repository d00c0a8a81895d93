// Page layout and printer control of tarnel: startJob and endJob
// (PCL job set-up and reset), newPageHalf (sheet routing, bars, footer, header line)
// and newLine (line numbers).
#pragma once

#include "listing/listing_run.h"

void startJob(ListingRun& run);
void endJob(ListingRun& run);
void newPageHalf(ListingRun& run, const FileEntry& entry);
void newLine(ListingRun& run, const FileEntry& entry);
