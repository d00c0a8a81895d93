// Placeholder: the formatter is not written yet.
#include "listing/formatter.h"

#include "listing/listing_run.h"

int16_t listFile(ListingRun&, const FileEntry&) { return 0; }
