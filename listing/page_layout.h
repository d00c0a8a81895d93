// Page layout and printer control of tarnel: startJob and endJob (PCL job set-up and
// reset), newPageHalf (sheet routing, bars, footer, header line) and newLine (line
// numbers), on the job's PageState; putInSymbolSet and writeInSymbolSets write characters
// from 128 up in the symbol set that holds them, selecting it (and its column width and
// text parsing) where another is in force; putEmphasis changes the emphasis of listed text.
#pragma once

#include "host/dos/streams.h"
#include "listing/file_entry.h"
#include "listing/page_state.h"
#include "listing/settings_record.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

// startJob opens nullSink as the page's null stream.
void startJob(PageState& page, const ListingSettings& settings, OutStream& nullSink);
void endJob(const PageState& page, const ListingSettings& settings);
void newPageHalf(PageState& page, const ListingSettings& settings, const FileEntry& entry);
void newLine(PageState& page, const ListingSettings& settings, const FileEntry& entry);

// The job's column width, which follows every symbol set selection: a selection selects
// a font, and the printer then takes the font's own.
constexpr std::string_view kColumnWidth = "\033&k7H";

// Writes a printable character from 128 up to the current stream as its byte in its set
// (in the Unicode set, its UTF-8 bytes: after a backspace when it takes no column, then a
// blank when it takes two), after the selection of that set when another (or none) is in
// force where the stream goes.
void putInSymbolSet(PageState& page, const PrinterCharacter& character);

// The most bytes that putInSymbolSetAt writes: a selection, the column width, the text
// parsing, a backspace, a character's UTF-8 bytes and a blank.
constexpr size_t kMostSymbolSetCharacter = 5 + 5 + 6 + 1 + 4 + 1;

// The same, in room reserved on the current stream at out; returns the end of what it wrote.
char* putInSymbolSetAt(PageState& page, const PrinterCharacter& character, char* out);

// Brings the emphasis in force to wanted, writing only the commands that change it: the
// stroke weight (bold "\e(s3B", the job's light "\e(s-3B") and the style (italic
// "\e(s1S", upright "\e(s0S"), each followed by the job's HMI, since a font selection
// resets it to the font's pitch.
void putEmphasis(PageState& page, Emphasis wanted);

// "%*s" (or "%-*s") of a text that shownInEncoding gave: its characters fill the field.
void appendShown(std::string& out, std::string_view shown, size_t width, bool leftAlign,
                 TextEncoding encoding);

// Writes text to the current stream as streamWrite does; under an encoding each character
// from 128 up (in UTF-8, as shownInEncoding gives them for the page's job) by
// putInSymbolSet.
void writeInSymbolSets(PageState& page, std::string_view text, TextEncoding encoding);
