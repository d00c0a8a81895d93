// Text encodings of the listed files (TARNEL_CHARSET): parseCharset reads the setting;
// decodeCharacter reads one character from bytes, nextCharacter and finishCharacters read
// them from a text that arrives in buffers; printerCharacter tells how the printer shows a
// character from 128 up, and in how many columns; checkUtf8 (or checkUtf8Stretch, riding
// on a scan for bytes from 128 up, and wholeUtf8Sequence for its usual step) tells whether
// a text is well-formed UTF-8 holding a character from U+0080 up; inCapitals gives a found
// name's letters from 128 up in capitals; shownInEncoding gives a name or label as the
// listing shows it.
#pragma once

#include "pcl_interpreter/symbol_sets.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TextEncoding : uint8_t {
    None,  // every byte a character of its own, as read
    Utf8,
    Latin1,
    Cp1252,
    Cp1250,
    Cp437,
};

// The refusal of any other value: kCharsetRefused, the value as given, kCharsetRefusedEnd;
// then the run ends with status 255.
constexpr std::string_view kCharsetRefused =
    "\ncannot print: TARNEL_CHARSET must be utf-8, latin1, cp1252, cp1250 or cp437, not ";
constexpr std::string_view kCharsetRefusedEnd = "\n";

// The encoding that TARNEL_CHARSET's value names, in any case: utf-8 (utf8), latin1
// (iso-8859-1), cp1252 (windows-1252), cp1250 (windows-1250), cp437 (ibm437); unset or
// empty, None. False for any other value.
bool parseCharset(std::string_view value, TextEncoding& encoding);

// One character as read: a code point, or a byte of malformed UTF-8 (a character of its own,
// shown as the byte's value), with the bytes it was read as.
struct DecodedCharacter {
    char32_t codePoint = 0;  // for a raw byte, the byte's value
    bool raw = false;        // a byte of a malformed UTF-8 sequence
    uint8_t length = 0;      // 1 to 4
    uint8_t bytes[4] = {};
};

// The character at the start of bytes[0..available) (available at least 1), where the text
// ends at available. None: the byte itself; Latin1: its code point; Cp1252, Cp1250 and
// Cp437: the code page's character (a byte that code page 1252 or 1250 leaves unassigned as
// the C1 control of its value); Utf8: a well-formed sequence of the shortest form, no
// surrogate, up to U+10FFFF, else the first byte alone, raw.
DecodedCharacter decodeCharacter(TextEncoding encoding, const uint8_t* bytes, size_t available);

// A text read in buffers: the start of a UTF-8 sequence that a buffer ended inside is held
// until the next buffer completes it (or shows it malformed).
struct TextDecoder {
    TextEncoding encoding = TextEncoding::None;
    uint8_t held[3] = {};
    uint8_t heldCount = 0;
};

// The next character of the text that goes on with bytes[at..count): true with character,
// at moved past the bytes it took from this buffer (none when it came from held bytes
// alone); false when the buffer is used up, its last bytes held if they begin a sequence.
bool nextCharacter(TextDecoder& decoder, const uint8_t* bytes, size_t count, size_t& at,
                   DecodedCharacter& character);

// At the end of the text: the next held byte as a raw character (a sequence cut short);
// false when none is held.
bool finishCharacters(TextDecoder& decoder, DecodedCharacter& character);

// How the printer shows a character from 128 up: as byte in set, the first of the 8-bit
// sets that holds it (Windows Latin 1, else PC-8's upper half, else Windows Latin 2), in
// one column; in a job that can carry every character (one rendered as PDF), any other
// from U+00A0 up in the Unicode set, in the columns Unicode gives it (two for an East
// Asian wide or fullwidth character and an emoji shown as emoji, none for a combining
// mark, a joiner or a variation selector); else not at all (U+0080 to U+009F, the codes
// that the code pages leave unassigned, and what no set holds). Characters below 128 are
// the listing's byte classes' business: not printable here.
struct PrinterCharacter {
    bool printable = false;
    SymbolSet set = SymbolSet::WindowsLatin1;
    uint8_t byte = 0;     // in an 8-bit set
    uint8_t columns = 1;  // 0 to 2
    char32_t codePoint = 0;
};

PrinterCharacter printerCharacter(char32_t codePoint, bool everyCharacter = false);

// The same for a character as read: a raw byte is never printable.
inline PrinterCharacter printerCharacter(const DecodedCharacter& character,
                                         bool everyCharacter = false)
{
    return character.raw ? PrinterCharacter{}
                         : printerCharacter(character.codePoint, everyCharacter);
}

// printerCharacter of each character of two UTF-8 bytes (U+0080 to U+07FF), as a table:
// its first entry is U+0080's.
const PrinterCharacter* twoBytePrinterCharacters(bool everyCharacter);

// The character's UTF-8 bytes at out (room for 4); their count.
size_t encodeUtf8(char32_t codePoint, char* out);

// Whether a text, given in stretches, is well-formed UTF-8 and holds a character from U+0080
// up. The bytes are the file's as read, before the mask, up to a byte 26.
struct Utf8Check {
    bool wellFormed = true;
    bool highSeen = false;  // a character from U+0080 up was completed
    uint8_t needed = 0;     // continuation bytes still due
    uint8_t low = 0x80;     // the range of the next continuation byte
    uint8_t high = 0xBF;
};

// Checks the stretch bytes[0..count) that follows what check has seen.
void checkUtf8(Utf8Check& check, const uint8_t* bytes, size_t count);

// What a byte begins in UTF-8: the length of its sequence (0: it begins none, a continuation
// byte or one that no shortest form uses) and the range of the second byte, which keeps out
// overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead {
    uint8_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

constexpr Utf8Lead utf8LeadOf(unsigned byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte < 0xC2 || byte > 0xF4)
        return {0, 0, 0};
    if (byte < 0xE0)
        return {2, 0x80, 0xBF};
    if (byte < 0xF0)
        return {3, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
                static_cast<uint8_t>(byte == 0xED ? 0x9F : 0xBF)};
    return {4, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF)};
}

// The length of the well-formed UTF-8 sequence of a character from U+0080 up that
// bytes[0..count) (count at least 1) begins with; 0 when it is malformed or cut short.
inline size_t wholeUtf8Sequence(const uint8_t* bytes, size_t count)
{
    const Utf8Lead lead = utf8LeadOf(bytes[0]);
    if (lead.length < 2 || lead.length > count)
        return 0;
    if (bytes[1] < lead.low || bytes[1] > lead.high)
        return 0;
    for (size_t i = 2; i < lead.length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
    return lead.length;
}

// Checks from bytes[0] up to the first byte below 128 that comes with no sequence open (or
// to count) and returns the bytes it checked. The bytes behind them up to the next byte
// from 128 up change nothing, so a scan for such bytes calls it at each one past the last
// stretch checked, and at a buffer's start while a sequence is open (check.needed > 0).
size_t checkUtf8Stretch(Utf8Check& check, const uint8_t* bytes, size_t count);

// At the end of the text: well-formed UTF-8, nothing left open, with a character from
// U+0080 up.
inline bool utf8WithHighCharacters(const Utf8Check& check)
{
    return check.wellFormed && check.needed == 0 && check.highSeen;
}

// A found name with its letters from 128 up in capitals, in its encoding: Unicode's simple
// upper-case mapping where the encoding has the capital (é as É; ß, which has no single
// capital, stays, as does a letter whose capital the code page lacks). With none, or for
// a malformed byte, unchanged.
std::string inCapitals(std::string_view name, TextEncoding encoding);

// A text that the listing shows beside the file's own (a found name, the footer label) as
// it is shown under encoding: with none, unchanged; else its characters decoded, those
// below 128 as they stand, each one from 128 up that the printer shows (printerCharacter,
// with everyCharacter) in UTF-8 (for writeInSymbolSets to print), any other as '?'.
std::string shownInEncoding(std::string_view text, TextEncoding encoding,
                            bool everyCharacter = false);

// The columns of a text that shownInEncoding gave (with none, its bytes).
size_t shownLength(std::string_view shown, TextEncoding encoding);

// The characters of such a text that fill at most count columns (a character of no
// columns stays with the one before it).
std::string_view shownPrefix(std::string_view shown, size_t count, TextEncoding encoding);
