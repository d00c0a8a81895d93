// ListingSettings: the one settings record of a tarnel run, filled from the command line
// before anything is printed, and the fixed texts and limits that go with it.
#pragma once

#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SyntaxOperations;
struct SyntaxLibrary;

enum class HighlightMode : uint8_t {
    Off,    // unset, empty or "off": no emphasis, the job of a run without the setting
    Auto,   // each file's syntax from its name, else from its first line, else none
    List,   // the syntaxes' names are the run's answer
    Named,  // one syntax for every file
};

// The emphasis by syntax that TARNEL_HIGHLIGHT asks for, with the highlighting module's
// syntaxes when it asks for any.
struct HighlightSetting {
    HighlightMode mode = HighlightMode::Off;
    int syntax = -1;  // Named: the syntax of every file
    const SyntaxOperations* operations = nullptr;
    SyntaxLibrary* library = nullptr;
};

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
    std::vector<std::string> fileMasks;    // every mask in order, backslashes made slashes
    std::vector<bool> standardInputMasks;  // for each mask: a lone - that names standard input
    std::string fileMask;   // the masks joined by one blank (the texts that name them)
    std::string indexName;  // INDEX= name as typed; never cut
    TextEncoding encoding = TextEncoding::None;  // TARNEL_CHARSET: the listed files' encoding
    HighlightSetting highlight;                  // TARNEL_HIGHLIGHT
};

constexpr const char* kBannerText = "tarnel version C";
// The default stopPage, which no STOP= value can give (they reach 32767): no last sheet.
constexpr uint16_t kNoStopPage = 65535;
constexpr size_t kIndexNameCapacity = 144;
