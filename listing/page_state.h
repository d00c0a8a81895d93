// PageState: the page and line counters of the job, the choice of output stream, the
// symbol set and the emphasis in force, which the page layout and the listing formatter
// both advance.
#pragma once

#include "host/dos/streams.h"
#include "listing/decimal_counter.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The parts of a half's footer and header that stay the same from half to half, made
// again only when the label or the file changes: a new half then only adds its numbers.
struct HalfTexts {
    bool footerMade = false;
    TextEncoding encoding = TextEncoding::None;  // the encoding both parts were shown in
    bool everyCharacter = false;                 // and whether they could show every character
    std::string footerLabel;                     // the label footerStart was made with
    std::string footerStart;                     // the frame and "      %-75s page "
    std::string footerEnd;  // " %78s" with the banner, then the left-half margins
    // How far the sheet number ran over its 5 positions when the footer was made.
    size_t footerNumberOver = 0;
    bool headerMade = false;
    std::string headerName, headerExtension;  // the file headerStart was made for
    int64_t headerSize = 0;
    int headerStamp = 0;      // its time and date
    std::string headerStart;  // row 0 and the header up to the page-half number
    std::string text;         // the half's text, put together before its one write
};

// The symbol set in force at a printer: none after the job's reset. The Unicode set goes
// with UTF-8 text parsing, the others with one byte a character.
struct SymbolSetInForce {
    bool selected = false;
    SymbolSet set = SymbolSet::Roman8;
};

// The emphasis of listed text at the printer (TARNEL_HIGHLIGHT): the job's light upright
// text, bold strokes, or italics.
enum class Emphasis : uint8_t { None, Bold, Italic };

struct PageState {
    int16_t column = 0;                  // column of the next character, from 1
    int64_t lineNumber = 0;              // current listing line of the file (shown: wide)
    OutStream* currentStream = nullptr;  // where page halves, lines and text go now
    int64_t fileHalves = 0;              // page halves begun for the file (shown: wide)
    OutStream* printerStream = nullptr;
    int16_t halfLine = 0;  // lines used on the current page half
    OutStream* oddSheetStream = nullptr;
    OutStream* evenSheetStream = nullptr;
    OutStream* nullStream = nullptr;
    int64_t sheetNumber = 0;        // sheets begun in the job (shown: wide)
    int16_t jobHalves = 0;          // page halves begun in the job
    DecimalCounter lineNumberText;  // "%5d " of the last line number written
    HalfTexts halfTexts;
    // The set in force at the printer, and on the null stream apart: what a sheet that
    // the null device takes selects does not reach the printer.
    SymbolSetInForce printerSet;
    SymbolSetInForce nullSet;
    // The job is rendered as PDF, which carries every character: one that no 8-bit set
    // holds is written in the Unicode set (set by the run driver when the job opens).
    bool everyCharacter = false;
    // The emphasis in force where the current stream goes. None whenever the layout
    // writes (line numbers, headers, footers), so it is the same on every stream.
    Emphasis emphasis = Emphasis::None;
};
