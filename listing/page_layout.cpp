// Placeholder: the page layout is not written yet.
#include "listing/page_layout.h"

#include "listing/listing_run.h"

void startJob(ListingRun& run) { run.page.printerStream = run.page.currentStream; }
void endJob(ListingRun&) {}
void newPageHalf(ListingRun&, const FileEntry&) {}
void newLine(ListingRun&, const FileEntry&) {}
