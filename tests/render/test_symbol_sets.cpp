// The symbol set tables: characters of single codes in each set, worked out from the code
// pages, the shape of PC-8's upper half (accented letters, box drawing, Greek, mathematics),
// which codes print, and the sets' IDs.
#include "pcl_interpreter/symbol_sets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct CharacterCase {
    SymbolSet set;
    int byte;
    char32_t character;
};

TEST(SymbolSets, EachCodeStandsForTheCharacterOfItsCodePage)
{
    const std::vector<CharacterCase> cases = {
        // Roman-8: ASCII, nothing at 127 to 159 nor at 255, its own order from 160 up.
        {SymbolSet::Roman8, 'A', U'A'},
        {SymbolSet::Roman8, '~', U'~'},
        {SymbolSet::Roman8, 0x1B, 0},
        {SymbolSet::Roman8, 0x7F, 0},
        {SymbolSet::Roman8, 0x80, 0},
        {SymbolSet::Roman8, 0x9F, 0},
        {SymbolSet::Roman8, 0xA1, U'\u00C0'},  // À
        {SymbolSet::Roman8, 0xAF, U'\u20A4'},  // lira sign
        {SymbolSet::Roman8, 0xBE, U'\u0192'},  // ƒ
        {SymbolSet::Roman8, 0xC5, U'\u00E9'},  // é
        {SymbolSet::Roman8, 0xCF, U'\u00FC'},  // ü
        {SymbolSet::Roman8, 0xDE, U'\u00DF'},  // ß
        {SymbolSet::Roman8, 0xF6, U'\u2014'},  // em dash
        {SymbolSet::Roman8, 0xFC, U'\u25A0'},  // black square
        {SymbolSet::Roman8, 0xFE, U'\u00B1'},  // ±
        {SymbolSet::Roman8, 0xFF, 0},
        // ISO Latin 1 and ASCII.
        {SymbolSet::IsoLatin1, 0xE9, U'\u00E9'},
        {SymbolSet::IsoLatin1, 0xA0, U'\u00A0'},
        {SymbolSet::IsoLatin1, 0x80, 0},
        {SymbolSet::Ascii, 'A', U'A'},
        {SymbolSet::Ascii, 0xE9, 0},
        // Windows Latin 1: the euro sign, quotation marks, dashes and the others at 128 to
        // 159, five codes unassigned, Latin 1 from 160 up.
        {SymbolSet::WindowsLatin1, 0x80, U'\u20AC'},
        {SymbolSet::WindowsLatin1, 0x81, 0},
        {SymbolSet::WindowsLatin1, 0x82, U'\u201A'},
        {SymbolSet::WindowsLatin1, 0x85, U'\u2026'},
        {SymbolSet::WindowsLatin1, 0x8A, U'\u0160'},  // Š
        {SymbolSet::WindowsLatin1, 0x8D, 0},
        {SymbolSet::WindowsLatin1, 0x8E, U'\u017D'},  // Ž
        {SymbolSet::WindowsLatin1, 0x8F, 0},
        {SymbolSet::WindowsLatin1, 0x90, 0},
        {SymbolSet::WindowsLatin1, 0x91, U'\u2018'},
        {SymbolSet::WindowsLatin1, 0x94, U'\u201D'},
        {SymbolSet::WindowsLatin1, 0x96, U'\u2013'},
        {SymbolSet::WindowsLatin1, 0x97, U'\u2014'},
        {SymbolSet::WindowsLatin1, 0x99, U'\u2122'},
        {SymbolSet::WindowsLatin1, 0x9D, 0},
        {SymbolSet::WindowsLatin1, 0x9F, U'\u0178'},  // Ÿ
        {SymbolSet::WindowsLatin1, 0xA4, U'\u00A4'},  // ¤, not the euro sign
        {SymbolSet::WindowsLatin1, 0xE9, U'\u00E9'},
        {SymbolSet::WindowsLatin1, 0xFF, U'\u00FF'},
        {SymbolSet::WindowsLatin1, 0x01, 0},
        // PC-8: the symbols below 32 and at 127, then code page 437's upper half.
        {SymbolSet::Pc8, 0x00, 0},
        {SymbolSet::Pc8, 0x01, U'\u263A'},  // white smiling face
        {SymbolSet::Pc8, 0x1A, U'\u2192'},  // rightwards arrow
        {SymbolSet::Pc8, 'A', U'A'},
        {SymbolSet::Pc8, 0x7F, U'\u2302'},  // house
        {SymbolSet::Pc8, 0x80, U'\u00C7'},  // Ç
        {SymbolSet::Pc8, 0x82, U'\u00E9'},  // é
        {SymbolSet::Pc8, 0x9E, U'\u20A7'},  // peseta sign
        {SymbolSet::Pc8, 0x9F, U'\u0192'},  // ƒ
        {SymbolSet::Pc8, 0xB0, U'\u2591'},  // light shade
        {SymbolSet::Pc8, 0xB3, U'\u2502'},  // │
        {SymbolSet::Pc8, 0xC4, U'\u2500'},  // ─
        {SymbolSet::Pc8, 0xC5, U'\u253C'},  // ┼
        {SymbolSet::Pc8, 0xC9, U'\u2554'},  // ╔
        {SymbolSet::Pc8, 0xCD, U'\u2550'},  // ═
        {SymbolSet::Pc8, 0xDA, U'\u250C'},  // ┌
        {SymbolSet::Pc8, 0xDB, U'\u2588'},  // full block
        {SymbolSet::Pc8, 0xDF, U'\u2580'},  // upper half block
        {SymbolSet::Pc8, 0xE0, U'\u03B1'},  // α
        {SymbolSet::Pc8, 0xE1, U'\u00DF'},  // ß
        {SymbolSet::Pc8, 0xE2, U'\u0393'},  // Γ
        {SymbolSet::Pc8, 0xEA, U'\u03A9'},  // Ω
        {SymbolSet::Pc8, 0xEC, U'\u221E'},  // ∞
        {SymbolSet::Pc8, 0xF0, U'\u2261'},  // ≡
        {SymbolSet::Pc8, 0xFB, U'\u221A'},  // √
        {SymbolSet::Pc8, 0xFE, U'\u25A0'},  // black square
        {SymbolSet::Pc8, 0xFF, U'\u00A0'},  // no-break space
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "set " << static_cast<int>(c.set) << " byte 0x" << std::hex << c.byte);
        EXPECT_EQ(symbolSetCharacter(c.set, static_cast<uint8_t>(c.byte)), c.character);
    }
}

TEST(SymbolSets, NoCharacterStandsAtTwoCodesFrom128Up)
{
    for (SymbolSet set : {SymbolSet::Roman8, SymbolSet::WindowsLatin1, SymbolSet::Pc8}) {
        std::set<char32_t> seen;
        for (int byte = 128; byte < 256; ++byte) {
            const char32_t c = symbolSetCharacter(set, static_cast<uint8_t>(byte));
            if (c == 0)
                continue;
            EXPECT_GE(c, 0xA0u) << "byte " << byte;
            EXPECT_TRUE(seen.insert(c).second)
                << "byte " << byte << " repeats " << static_cast<uint32_t>(c);
        }
    }
}

TEST(SymbolSets, Pc8UpperHalfIsLettersThenBoxDrawingThenGreekAndMathematics)
{
    const auto at = [](int byte) { return symbolSetCharacter(SymbolSet::Pc8, uint8_t(byte)); };
    for (int byte = 0x80; byte <= 0xA8; ++byte) {
        if (byte == 0x9E)
            continue;  // the peseta sign
        EXPECT_GE(at(byte), 0xA0u) << byte;
        EXPECT_LE(at(byte), 0x192u) << byte;
    }
    for (int byte = 0xB0; byte <= 0xB2; ++byte)
        EXPECT_EQ(at(byte), 0x2591u + static_cast<char32_t>(byte - 0xB0)) << byte;
    for (int byte = 0xB3; byte <= 0xDA; ++byte) {
        EXPECT_GE(at(byte), 0x2500u) << byte;  // the box drawing block
        EXPECT_LE(at(byte), 0x257Fu) << byte;
    }
    for (int byte = 0xDB; byte <= 0xDF; ++byte) {
        EXPECT_GE(at(byte), 0x2580u) << byte;  // block elements
        EXPECT_LE(at(byte), 0x259Fu) << byte;
    }
    // Greek letters but for ß (0xE1) and µ (0xE6), then ∞, φ, ε, ∩.
    for (int byte = 0xE0; byte <= 0xEB; ++byte) {
        if (byte == 0xE1 || byte == 0xE6)
            continue;
        EXPECT_GE(at(byte), 0x391u) << byte;
        EXPECT_LE(at(byte), 0x3C9u) << byte;
    }
    EXPECT_EQ(at(0xE6), 0xB5u);
    EXPECT_EQ(at(0xED), 0x3C6u);
    EXPECT_EQ(at(0xEE), 0x3B5u);
    EXPECT_EQ(at(0xEF), 0x2229u);
}

struct PrintableCase {
    SymbolSet set;
    int byte;
    bool printable;
};

TEST(SymbolSets, EightBitSetsPrint32To127And160UpTheSetsOfAllCodesAllButTheControls)
{
    const std::vector<PrintableCase> cases = {
        {SymbolSet::Roman8, 0x01, false},
        {SymbolSet::Roman8, 0x1B, false},
        {SymbolSet::Roman8, ' ', true},
        {SymbolSet::Roman8, 0x7F, true},
        {SymbolSet::Roman8, 0x80, false},
        {SymbolSet::Roman8, 0x9F, false},
        {SymbolSet::Roman8, 0xA0, true},
        {SymbolSet::Roman8, 0xFF, true},
        {SymbolSet::IsoLatin1, 0x80, false},
        {SymbolSet::IsoLatin1, 0xE9, true},
        {SymbolSet::Ascii, 0x7F, true},
        {SymbolSet::Ascii, 0xA0, false},
        {SymbolSet::Ascii, 0xE9, false},
        {SymbolSet::WindowsLatin1, 0x80, true},
        {SymbolSet::WindowsLatin1, 0x9F, true},
        {SymbolSet::WindowsLatin1, 0x00, false},
        {SymbolSet::WindowsLatin1, 0x08, false},
        {SymbolSet::WindowsLatin1, 0x1B, false},
        {SymbolSet::Pc8, 0x00, false},
        {SymbolSet::Pc8, 0x01, true},
        {SymbolSet::Pc8, 0x06, true},
        {SymbolSet::Pc8, 0x07, false},
        {SymbolSet::Pc8, 0x0A, false},
        {SymbolSet::Pc8, 0x0F, false},
        {SymbolSet::Pc8, 0x10, true},
        {SymbolSet::Pc8, 0x1A, true},
        {SymbolSet::Pc8, 0x1B, false},
        {SymbolSet::Pc8, 0x1C, true},
        {SymbolSet::Pc8, 0x80, true},
        {SymbolSet::Pc8, 0xFF, true},
    };
    for (const PrintableCase& c : cases)
        EXPECT_EQ(symbolSetPrintable(c.set, static_cast<uint8_t>(c.byte)), c.printable)
            << "set " << static_cast<int>(c.set) << " byte " << c.byte;
}

struct IdCase {
    SymbolSet set;
    int value;
    char letter;
    std::string selection;
};

TEST(SymbolSets, IdsSelectTheirSetsAndOthersNone)
{
    const std::vector<IdCase> cases = {
        {SymbolSet::Roman8, 8, 'U', "\033(8U"}, {SymbolSet::IsoLatin1, 0, 'N', "\033(0N"},
        {SymbolSet::Ascii, 0, 'U', "\033(0U"},  {SymbolSet::WindowsLatin1, 19, 'U', "\033(19U"},
        {SymbolSet::Pc8, 10, 'U', "\033(10U"},
    };
    for (const IdCase& c : cases) {
        SymbolSet found = SymbolSet::Ascii;
        EXPECT_TRUE(findSymbolSet(c.value, c.letter, found)) << c.selection.substr(1);
        EXPECT_EQ(found, c.set) << c.selection.substr(1);
        EXPECT_EQ(symbolSetSelection(c.set), c.selection);
    }
    SymbolSet untouched = SymbolSet::Pc8;
    for (auto [value, letter] : std::vector<std::pair<int, char>>{
             {9, 'U'}, {8, 'N'}, {19, 'N'}, {10, 'N'}, {1, 'U'}, {12, 'U'}})
        EXPECT_FALSE(findSymbolSet(value, letter, untouched)) << value << letter;
    EXPECT_EQ(untouched, SymbolSet::Pc8);
}

}  // namespace
