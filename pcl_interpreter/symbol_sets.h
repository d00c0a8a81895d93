// The PCL symbol sets that the listings use, as tables of Unicode characters: Roman-8 (the
// printer's default), ISO Latin 1, ASCII, Windows Latin 1 (code page 1252), PC-8 (code
// page 437), Windows Latin 2 (code page 1250) and Unicode. symbolSetCharacter names the
// character of a byte, symbolSetPrintable tells a character code from a control code;
// findSymbolSet and symbolSetSelection translate between a set and the ID of its selection
// sequence (ESC ( ID).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class SymbolSet : uint8_t {
    Roman8,         // 8U
    IsoLatin1,      // 0N, ISO 8859-1
    Ascii,          // 0U, ISO 6
    WindowsLatin1,  // 19U, code page 1252
    Pc8,            // 10U, code page 437
    WindowsLatin2,  // 9E, code page 1250
    Unicode,        // 18N: a byte is the code point of its value; under UTF-8 text
                    // parsing a character is the code point its bytes encode
};

// How many sets there are (Unicode is the last), for tables indexed by set.
constexpr size_t kSymbolSetCount = static_cast<size_t>(SymbolSet::Unicode) + 1;

// The character that byte stands for in set, as a Unicode code point; 0 where the set holds
// none (control codes, and character codes without a character, which still advance).
char32_t symbolSetCharacter(SymbolSet set, uint8_t byte);

// Whether byte is a character code of set (printed, and advancing), outside transparent
// print data: 32 to 127 in every set; 160 to 255 besides in the 8-bit sets Roman-8, ISO
// Latin 1 and Unicode (one byte a code point); every code in the sets of all 256 codes,
// Windows Latin 1, PC-8 and Windows Latin 2, but 0, 7 to 15 and 27.
bool symbolSetPrintable(SymbolSet set, uint8_t byte);

// The set that the ID value and letter (as in ESC ( 10U) select; false for an ID of none of
// these sets.
bool findSymbolSet(int value, char letter, SymbolSet& set);

// The sequence that selects set for the primary font, ESC ( and its ID.
std::string_view symbolSetSelection(SymbolSet set);
