// Placeholder: the command line is not read yet.
#include "listing/settings.h"

#include "listing/listing_run.h"

int parseCommandLine(ListingRun&, std::vector<std::string>&) { return 0; }
void showUsage(ListingRun&, const std::string&) {}
void decodeEscapes(char destination[24], const char*) { destination[0] = '\0'; }
