// Command line and settings of tarnel: the ListingSettings record, parseCommandLine
// (options NAME=value and the file masks, with their console echoes), showUsage and
// decodeEscapes for the PRINTER= initialisation text.
#pragma once

#include "listing/text_encoding.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ListingRun;

struct ListingSettings {
    int16_t pageHeight = 69;  // listing lines per page half
    int16_t tabWidth = 8;     // distance between tab stops
    int16_t lineWidth = 80;   // characters per line before a wrap
    char codesMode = 'd';     // 'n' none, 'h' hex, 'o' octal, 'd' decimal
    int16_t copies = 1;
    char feedMode = 'n';          // 'm' manual feed
    char pagesMode = 'a';         // 'o' odd sheets, 'e' even sheets, else all
    int16_t query = 0;            // 1: ask before printing
    int16_t rawPrinter = 0;       // 1: no printer control but printerInit
    int16_t extraNewline = 257;   // further line-end code; 257 matches nothing
    uint16_t charMask = 255;      // AND mask on every character read
    int16_t topMargin = 3;        // top margin in text rows
    char printerInit[24] = {12};  // sent at job start and end in raw mode, up to NUL
    uint16_t startPage = 1;
    uint16_t stopPage = 65535;  // kNoStopPage until STOP= is given
    bool labelSet = false;      // label was given (LABEL=) or defaulted
    std::string label;          // left footer text
    uint16_t searchAttributes = 0x21;
    bool indexOpen = false;  // indexFile (the stream lives in ListingRun::index)
    bool maskGiven = false;
    std::vector<std::string> fileMasks;  // every mask in order, backslashes made slashes
    std::string fileMask;                // the masks joined by one blank (the texts that name them)
    std::string indexName;               // INDEX= name as typed; never cut
    TextEncoding encoding = TextEncoding::None;  // TARNEL_CHARSET: the listed files' encoding
};

constexpr const char* kBannerText = "tarnel version C";
// The default stopPage, which no STOP= value can give (they reach 32767): no last sheet.
constexpr uint16_t kNoStopPage = 65535;
constexpr size_t kIndexNameCapacity = 144;

// "--help" or "--version" when either is among the arguments (after the path) before the
// first "--", "--help" first; else empty. Such a command line asks for that answer alone.
std::string_view helpOrVersionAsked(const std::vector<std::string>& arguments);

// Reads arguments[1..] into run.settings, echoing on run.console. First the arguments in
// the Linux manner: one before the first "--" that begins with '-' (not "-" alone) is
// refused, and that "--" is dropped, so the arguments after it are options and masks.
// Then, before any option, the encoding that charset (TARNEL_CHARSET's value; nullptr
// when unset) names. May open the index and re-target the printer stream. Returns 0, or
// 255 when an argument or the charset was refused, OUTPUT= could not be opened or
// OUTPUT= and INDEX= name the same file (the caller then ends the program with that
// status).
int parseCommandLine(ListingRun& run, std::vector<std::string>& arguments,
                     const char* charset = nullptr);

// Writes the usage text naming the program by programPath.
void showUsage(ListingRun& run, const std::string& programPath);

// Writes what tarnel --help adds after the usage text: masks and options on Linux, the
// environment variables read, PDF and standard output, and examples.
void showHostHelp(ListingRun& run);

// Copies source into destination (24 bytes) decoding backslash escapes; ends with NUL.
// source has at most 23 characters.
void decodeEscapes(char destination[24], const char* source);
