// Command line and settings of tarnel: parseCommandLine
// (options NAME=value and the file masks, with their console echoes), showUsage and
// decodeEscapes for the PRINTER= initialisation text.
#pragma once

#include "listing/listing_run.h"

#include <string>
#include <vector>

// Reads arguments[1..] into run.settings, echoing on run.console. May open the index
// and re-target the printer stream. Returns 0, or 255 when OUTPUT= could not be opened
// or OUTPUT= and INDEX= name the same file (the caller then ends the program with that
// status).
int parseCommandLine(ListingRun& run, std::vector<std::string>& arguments);

// Writes the usage text naming the program by programPath.
void showUsage(ListingRun& run, const std::string& programPath);

// Copies source into destination (24 bytes) decoding backslash escapes; ends with NUL.
// source has at most 23 characters.
void decodeEscapes(char destination[24], const char* source);
