// Placeholder: the run driver is not written yet.
#include "listing/driver.h"

#include "listing/listing_run.h"

int runListing(ListingRun&, std::vector<std::string>&) { return 255; }
void splitMask(ListingRun&, std::string&) {}
uint32_t bitField(uint32_t value, int first, int count)
{
    return (value >> first) & ((1u << count) - 1u);
}
int16_t listIndex(ListingRun&, std::string&, size_t, FileEntry&) { return 0; }
