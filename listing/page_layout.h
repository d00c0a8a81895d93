// Page layout and printer control of tarnel: the PageState record, startJob and endJob
// (PCL job set-up and reset), newPageHalf (sheet routing, bars, footer, header line)
// and newLine (line numbers); putInSymbolSet and writeInSymbolSets write characters from
// 128 up in the symbol set that holds them, selecting it where another is in force.
#pragma once

#include "listing/decimal_counter.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FileEntry;
struct ListingSettings;
struct OutStream;

// The parts of a half's footer and header that stay the same from half to half, made
// again only when the label or the file changes: a new half then only adds its numbers.
struct HalfTexts {
    bool footerMade = false;
    TextEncoding encoding = TextEncoding::None;  // the encoding both parts were shown in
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

// The symbol set in force at a printer: none after the job's reset.
struct SymbolSetInForce {
    bool selected = false;
    SymbolSet set = SymbolSet::Roman8;
};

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
};

// startJob opens nullSink as the page's null stream.
void startJob(PageState& page, const ListingSettings& settings, OutStream& nullSink);
void endJob(const PageState& page, const ListingSettings& settings);
void newPageHalf(PageState& page, const ListingSettings& settings, const FileEntry& entry);
void newLine(PageState& page, const ListingSettings& settings, const FileEntry& entry);

// Writes a printable character from 128 up to the current stream as its byte in its set,
// after the selection of that set when another (or none) is in force where the stream goes.
void putInSymbolSet(PageState& page, const PrinterCharacter& character);

// "%*s" (or "%-*s") of a text that shownInEncoding gave: its characters fill the field.
void appendShown(std::string& out, std::string_view shown, size_t width, bool leftAlign,
                 TextEncoding encoding);

// Writes text to the current stream as streamWrite does; under an encoding each character
// from 128 up (in UTF-8, as shownInEncoding gives them) by putInSymbolSet.
void writeInSymbolSets(PageState& page, std::string_view text, TextEncoding encoding);
