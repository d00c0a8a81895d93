// The listing style of one file, made once by buildListingStyle from the settings it
// follows (StyleInputs): the class of every character after the mask, the code values and
// their column advance, the continuation marker, the tab stops, the encoding, and what the
// fast path does with each byte as read.
// The plain path (formatter) and the fast path (fast_path) both read it, and the rules
// they share are the functions here: the line width, the wrap, the tab, the code value.
#pragma once

#include "listing/byte_classes.h"
#include "listing/text_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct ListingSettings;

// Begins the text of a continuation row: one column less than a line number's "%5d ".
constexpr std::string_view kContinuation = " =>  ";
// Ends the underline that begins a code value.
constexpr std::string_view kUnderlineOff = "\033&d@";

// What a character is, once the mask has been applied: the one place that decides it
// (printable as byte_classes' isPrintable says).
enum class CharClass : uint8_t {
    Backspace,    // written as it is, the column one back
    Tab,          // spaces to the next tab stop
    LineEnd,      // 10, 13 and the extra line end: the next numbered line
    FormFeed,     // the next numbered line on a new page half
    Printable,    // written as it is, one column
    NonPrinting,  // shown as its underlined value, or dropped
};

// The underlined values of every byte in one base ("\e&dD%2X\e&d@ " and the like), made
// when the program is built, so that a value costs one copy.
struct CodeTexts {
    static constexpr size_t kMost = 12;  // this many bytes can always be copied from a text
    char text[256][kMost] = {};
    size_t length = 0;
    int advance = 0;  // the column advance: one more than the characters printed
    unsigned base = 10;
    size_t width = 3;  // the positions a value is right-aligned in, at least
};

// The code values of one CODES= mode: their texts (none: dropped) and the trailer's note.
struct CodesMode {
    char mode = 0;
    const CodeTexts* texts = nullptr;
    std::string_view note;
};

// The CODES= mode of codesMode: 'd', 'h', 'o', or 'n' and anything else (dropped).
const CodesMode& codesModeOf(char codesMode);

// The column after a tab at each column of a line, worked out once per file so that a
// tab costs no division.
struct TabStops {
    static constexpr int kMostWidth = 80;
    static constexpr int kMostLeading = 16;
    int16_t after[kMostWidth + 1] = {};
    // The column after k tabs at the start of a line, for k up to leadingFit: the tabs that
    // each start within the width (no wrap among them).
    int16_t afterLeading[kMostLeading + 1] = {};
    int leadingFit = 0;
    int tabWidth = 1;
    bool tabled = false;  // false: a width beyond the table's, every tab worked out
};

// What the fast path does with a byte as it stands in the read buffer.
enum class FastStep : uint8_t {
    HandBack,   // the plain path takes it (the text reading's bytes, backspaces, form feeds...)
    Plain,      // copied as it stands
    Tab,        // spaces to the next tab stop
    LineEnd,    // the next numbered line
    CodeValue,  // its underlined value, or nothing
    Utf8Lead,   // under UTF-8, the first byte of a character of two to four bytes
};

struct ListingStyle {
    CharClass classOf[256] = {};    // by character after the mask
    FastStep fastStepOf[256] = {};  // by byte as read, from classOf
    PlainBytes plain;               // the bytes copied as they stand, for the run scan
    TabStops tabs;
    const CodeTexts* codes = nullptr;  // nullptr: non-printing characters are dropped
    std::string_view marker;           // kContinuation, or none of it (raw printer)
    bool numbered = true;              // lines begin with their numbers (not on a raw printer)
    uint16_t charMask = 255;
    int lineWidth = 80;
    int pageHeight = 69;
    // The columns that a code value of a character below 128 needs before the line's end:
    // under an encoding the positions of its field (a value wraps whole), else 1 (a value
    // may print past the line width).
    int codeSpan = 1;
    bool fastPath = true;  // false: the plain path alone (the tests that prove the two equal)
    TextEncoding encoding = TextEncoding::None;
};

// What a listing style is made from: the settings it follows, and only those, so that a
// style made from equal inputs is the same style.
struct StyleInputs {
    uint16_t charMask = 255;
    int16_t lineWidth = 80;
    int16_t pageHeight = 69;
    int16_t tabWidth = 8;
    int16_t extraNewline = 257;
    int16_t rawPrinter = 0;
    char codesMode = 'd';
    TextEncoding encoding = TextEncoding::None;
    bool operator==(const StyleInputs&) const = default;
};

StyleInputs styleInputsOf(const ListingSettings& settings);

ListingStyle buildListingStyle(const StyleInputs& inputs);

// A style kept from file to file: made again only when its inputs change, so that a run of
// many small files does not build its tables for each.
struct StyleCache {
    ListingStyle style;
    StyleInputs madeFrom;
    bool made = false;
};

// The style for settings, from the cache where it still holds.
const ListingStyle& cachedListingStyle(StyleCache& cache, const ListingSettings& settings);

// Where the next character goes: its column on the line and the row on the page half.
struct LinePlace {
    int column;
    int halfLine;
};

// The most bytes that a continuation row's start or a code value writes in place (a code
// point up to U+10FFFF takes 7 digits in decimal and octal).
constexpr size_t kMostContinuation = 2 + kContinuation.size();
constexpr size_t kMostCodeValue = CodeTexts::kMost;
constexpr size_t kMostWideCodeValue = 4 + 16;  // room: its field and end are copied whole
// Spaces are stored this many at a time: a tab's room is at least this.
constexpr size_t kSpacesStored = 16;

// The line is full: the next character that is not exempt from the wrap goes on a
// continuation row.
inline bool beyondWidth(const ListingStyle& style, int column) { return column > style.lineWidth; }

// The wrap exemption set: backspace, LF, CR, form feed and NUL never begin a continuation row.
inline bool wrapExempt(int c) { return c == 8 || c == 10 || c == 13 || c == 12 || c == 0; }

// Whether a character that takes span columns (a code value: the positions it prints)
// wraps before it at column: a character of one column when the line is full; a wider one
// when its last column would pass the line width (at column 1 it is written all the
// same); one of no columns never.
inline bool wrapsBeforeSpan(const ListingStyle& style, int column, int span)
{
    if (span == 1)
        return beyondWidth(style, column);
    return span > 1 && column > 1 && column + span - 1 > style.lineWidth;
}

// The digits of a code value in the CODES= base (a code point up to U+10FFFF takes 7),
// at the end of a field of eight positions led by blanks, with the value's end behind
// them ("\e&d@ "), so that a value is written by copies of a fixed length.
struct CodeDigits {
    static constexpr size_t kField = 8;
    char text[24] = {};
    size_t count = 0;
};

CodeDigits codeDigitsOf(const CodeTexts& codes, char32_t value);

// The positions that the code value of a character from 128 up prints (at least 1).
int wideCodeValueSpan(const ListingStyle& style, char32_t value);
// The same for its digits (style.codes set).
inline int wideCodeValueSpan(const ListingStyle& style, const CodeDigits& digits)
{
    return static_cast<int>(std::max(style.codes->width, digits.count));
}

// Another row fits on the half below halfLine; otherwise the next row begins a new half.
inline bool rowLeftOnHalf(const ListingStyle& style, int halfLine)
{
    return halfLine < style.pageHeight;
}

// The line end as the stream writes it ("\r\n" or "\n"); two bytes can be read from it.
inline char* putLineEnd(char* out, std::string_view lineEnd)
{
    std::memcpy(out, lineEnd.data(), 2);
    return out + lineEnd.size();
}

// The wrap onto a continuation row of the same half: the line end, the marker, column 1.
// The line number stays. Writes at most kMostContinuation bytes.
inline char* continueRow(char* out, LinePlace& at, const ListingStyle& style,
                         std::string_view lineEnd)
{
    ++at.halfLine;
    out = putLineEnd(out, lineEnd);
    std::memcpy(out, style.marker.data(), kContinuation.size());  // the marker is in kContinuation
    at.column = 1;
    return out + style.marker.size();
}

// The column after a tab at column, worked out: the next tab stop (columns 1, 1 + tabWidth,
// ...), or the line width if that comes first, and at least one column on. A column of 0
// or less meets no stop before column 1 (the remainder of a division truncated toward zero).
int columnAfterTabWorkedOut(int column, int tabWidth, int lineWidth);

inline int columnAfterTab(const ListingStyle& style, int column)
{
    if (style.tabs.tabled && column >= 1 && !beyondWidth(style, column))
        return style.tabs.after[column];
    return columnAfterTabWorkedOut(column, style.tabs.tabWidth, style.lineWidth);
}

// The room a tab at column needs.
inline size_t tabRoom(const ListingStyle& style, int column)
{
    const size_t spaces = static_cast<size_t>(columnAfterTab(style, column) - column);
    return spaces > kSpacesStored ? spaces : kSpacesStored;
}

// Spaces up to the next tab stop; writes tabRoom bytes at most.
inline char* putTab(char* out, LinePlace& at, const ListingStyle& style)
{
    const int after = columnAfterTab(style, at.column);
    const auto spaces = static_cast<size_t>(after - at.column);
    std::memset(out, ' ', kSpacesStored);  // one store covers the usual tab
    if (spaces > kSpacesStored)
        std::memset(out + kSpacesStored, ' ', spaces - kSpacesStored);
    at.column = after;
    return out + spaces;
}

// A non-printing character c as its underlined value, or nothing; writes at most
// kMostCodeValue bytes.
inline char* putCodeValue(char* out, LinePlace& at, const ListingStyle& style, int c)
{
    if (style.codes == nullptr)
        return out;
    std::memcpy(out, style.codes->text[c], CodeTexts::kMost);
    at.column += style.codes->advance;
    return out + style.codes->length;
}

// A non-printing character from 128 up of an encoding as its underlined code point (or a
// malformed byte's value), in as many digits as it needs, at least the field's; the column
// moves on one more than the characters printed. Writes at most kMostWideCodeValue bytes.
char* putWideCodeValue(char* out, LinePlace& at, const ListingStyle& style, char32_t value);
// The same for its digits (style.codes set).
char* putWideCodeValue(char* out, LinePlace& at, const ListingStyle& style,
                       const CodeDigits& digits);
