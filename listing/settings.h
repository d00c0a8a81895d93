// Command line and settings of tarnel: parseCommandLine (options NAME=value and the file
// masks, with their console echoes), showUsage, helpText (tarnel --help) and
// decodeEscapes for the PRINTER= initialisation text.
#pragma once

#include "listing/listing_run.h"

#include <string>
#include <vector>

// Reads arguments[1..] into run.settings, echoing on run.console. First the arguments in
// the Linux manner: one before the first "--" that begins with '-' (not "-" alone) is
// refused, and that "--" is dropped, so the arguments after it are options and masks.
// Then, before any option, the encoding that charset (TARNEL_CHARSET's value; nullptr
// when unset) names, and the highlighting that highlight (TARNEL_HIGHLIGHT's) asks for:
// the highlighting module is loaded for any but none, and "list" is answered with the
// syntaxes' names on standard output, which ends the run (run.answered). May open the
// index and re-target the printer stream. Returns 0, or 255 when an argument, the
// charset or the highlighting was refused, OUTPUT= could not be opened or OUTPUT= and
// INDEX= name the same file, or the answer could not be written (the caller then ends
// the program with that status).
int parseCommandLine(ListingRun& run, std::vector<std::string>& arguments,
                     const char* charset = nullptr, const char* highlight = nullptr);

// Writes the usage text naming the program by programPath.
void showUsage(ListingRun& run, const std::string& programPath);

// The answer to tarnel --help: the usage text naming the program by programPath, then
// what the host adds: masks and options on Linux, the environment variables read, PDF and
// standard output, and examples.
std::string helpText(const std::string& programPath);

// Copies source into destination (24 bytes) decoding backslash escapes; ends with NUL.
// source has at most 23 characters.
void decodeEscapes(char destination[24], const char* source);
