// Text encodings: the TARNEL_CHARSET values, characters decoded from each encoding (well-formed,
// overlong, surrogate, too large and cut short UTF-8), texts decoded in buffers cut anywhere,
// the symbol set and code the printer shows each character as, and the UTF-8 check for the
// hint, whole, in pieces and riding on a scan for bytes from 128 up.
#include "listing/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string hexOf(const std::string& text)
{
    std::string hex;
    for (char byte : text) {
        const unsigned c = static_cast<unsigned char>(byte);
        hex += "0123456789ABCDEF"[c >> 4];
        hex += "0123456789ABCDEF"[c & 15];
        hex += ' ';
    }
    return hex;
}

TEST(Charset, NamesAndAliasesInAnyCaseAndNothingForEmpty)
{
    const std::vector<std::pair<std::string, TextEncoding>> accepted = {
        {"", TextEncoding::None},
        {"utf-8", TextEncoding::Utf8},
        {"UTF-8", TextEncoding::Utf8},
        {"utf8", TextEncoding::Utf8},
        {"Utf8", TextEncoding::Utf8},
        {"latin1", TextEncoding::Latin1},
        {"LATIN1", TextEncoding::Latin1},
        {"iso-8859-1", TextEncoding::Latin1},
        {"ISO-8859-1", TextEncoding::Latin1},
        {"cp1252", TextEncoding::Cp1252},
        {"CP1252", TextEncoding::Cp1252},
        {"windows-1252", TextEncoding::Cp1252},
        {"Windows-1252", TextEncoding::Cp1252},
        {"cp1250", TextEncoding::Cp1250},
        {"CP1250", TextEncoding::Cp1250},
        {"windows-1250", TextEncoding::Cp1250},
        {"cp437", TextEncoding::Cp437},
        {"ibm437", TextEncoding::Cp437},
        {"IBM437", TextEncoding::Cp437},
    };
    for (const auto& [value, expected] : accepted) {
        TextEncoding encoding = TextEncoding::Cp437;
        EXPECT_TRUE(parseCharset(value, encoding)) << value;
        EXPECT_EQ(encoding, expected) << value;
    }
}

TEST(Charset, AnyOtherValueIsRefused)
{
    // The last one would be utf-8 if the value were cut at its NUL.
    const std::vector<std::string> refused = {
        "utf-16", "latin-1",     "latin2",  "iso8859-1",
        "utf 8",  " utf-8",      "utf-8 ",  "ascii",
        "cp850",  "windows1252", "cp-1250", "windows1250",
        "437",    "u",           "utf-8\n", std::string("utf-8\0", 6)};
    for (const std::string& value : refused) {
        TextEncoding encoding = TextEncoding::Cp1252;
        EXPECT_FALSE(parseCharset(value, encoding)) << value;
        EXPECT_EQ(encoding, TextEncoding::Cp1252) << value;
    }
    EXPECT_EQ(std::string(kCharsetRefused) + "utf-16" + std::string(kCharsetRefusedEnd),
              "\ncannot print: TARNEL_CHARSET must be utf-8, latin1, cp1252, cp1250 or cp437, "
              "not utf-16\n");
}

struct DecodeCase {
    TextEncoding encoding;
    std::string bytes;
    char32_t codePoint;
    size_t length;
    bool raw;
};

TEST(DecodeCharacter, OneCharacterFromTheStartOfTheBytes)
{
    using enum TextEncoding;
    const std::vector<DecodeCase> cases = {
        // No encoding: the byte itself.
        {None, "\xE9", 0xE9, 1, false},
        {None, "\x80", 0x80, 1, false},
        // Latin 1: the byte's code point, C1 controls included; no euro sign.
        {Latin1, "A", U'A', 1, false},
        {Latin1, "\xE9", U'\u00E9', 1, false},
        {Latin1, "\x80", 0x80, 1, false},
        {Latin1, "\xA4", U'\u00A4', 1, false},
        // Code page 1252: the euro sign, dashes and quotes at 128 to 159; the five
        // unassigned bytes as the C1 controls of their values.
        {Cp1252, "\x80", U'\u20AC', 1, false},
        {Cp1252, "\x85", U'\u2026', 1, false},
        {Cp1252, "\x93", U'\u201C', 1, false},
        {Cp1252, "\x96", U'\u2013', 1, false},
        {Cp1252, "\x97", U'\u2014', 1, false},
        {Cp1252, "\x9F", U'\u0178', 1, false},
        {Cp1252, "\xE9", U'\u00E9', 1, false},
        {Cp1252, "\x81", 0x81, 1, false},
        {Cp1252, "\x8D", 0x8D, 1, false},
        // Code page 1250: the letters of Central Europe, its own five unassigned bytes.
        {Cp1250, "\xEC", U'\u011B', 1, false},  // ě
        {Cp1250, "\xF8", U'\u0159', 1, false},  // ř
        {Cp1250, "\xB3", U'\u0142', 1, false},  // ł
        {Cp1250, "\x8C", U'\u015A', 1, false},  // Ś
        {Cp1250, "\xFB", U'\u0171', 1, false},  // ű
        {Cp1250, "\xFF", U'\u02D9', 1, false},  // dot above
        {Cp1250, "\x80", U'\u20AC', 1, false},
        {Cp1250, "\xE9", U'\u00E9', 1, false},
        {Cp1250, "\x83", 0x83, 1, false},
        {Cp1250, "\x98", 0x98, 1, false},
        {Cp1252, "\x8F", 0x8F, 1, false},
        {Cp1252, "\x90", 0x90, 1, false},
        {Cp1252, "\x9D", 0x9D, 1, false},
        // Code page 437: letters, box drawing, Greek and mathematics; ASCII below 128.
        {Cp437, "\x82", U'\u00E9', 1, false},
        {Cp437, "\xB3", U'\u2502', 1, false},
        {Cp437, "\xC4", U'\u2500', 1, false},
        {Cp437, "\xC9", U'\u2554', 1, false},
        {Cp437, "\xDB", U'\u2588', 1, false},
        {Cp437, "\xE0", U'\u03B1', 1, false},
        {Cp437, "\xE1", U'\u00DF', 1, false},
        {Cp437, "\xE3", U'\u03C0', 1, false},
        {Cp437, "\xEC", U'\u221E', 1, false},
        {Cp437, "\x9E", U'\u20A7', 1, false},
        {Cp437, "\xFF", U'\u00A0', 1, false},
        {Cp437, "\x01", 0x01, 1, false},
        // UTF-8, well-formed: each length, at its smallest and largest code points.
        {Utf8, "A", U'A', 1, false},
        {Utf8, "\xC2\x80", 0x80, 2, false},
        {Utf8, "\xC3\xA9", U'\u00E9', 2, false},
        {Utf8, "\xCE\xB1", U'\u03B1', 2, false},
        {Utf8, "\xDF\xBF", 0x7FF, 2, false},
        {Utf8, "\xE0\xA0\x80", 0x800, 3, false},
        {Utf8, "\xE2\x82\xAC", U'\u20AC', 3, false},
        {Utf8, "\xE2\x95\x94", U'\u2554', 3, false},
        {Utf8, "\xE4\xB8\xAD", U'\u4E2D', 3, false},
        {Utf8, "\xED\x9F\xBF", 0xD7FF, 3, false},
        {Utf8, "\xEE\x80\x80", 0xE000, 3, false},
        {Utf8, "\xEF\xBF\xBF", 0xFFFF, 3, false},
        {Utf8, "\xF0\x90\x80\x80", 0x10000, 4, false},
        {Utf8, "\xF0\x9F\x98\x80", U'\U0001F600', 4, false},
        {Utf8, "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, false},
        {Utf8, "\xC3\xA9\xC3\xA9", U'\u00E9', 2, false},
        // Overlong forms: the first byte alone, raw.
        {Utf8, "\xC0\xAF", 0xC0, 1, true},
        {Utf8, "\xC1\xBF", 0xC1, 1, true},
        {Utf8, "\xE0\x80\xAF", 0xE0, 1, true},
        {Utf8, "\xE0\x9F\xBF", 0xE0, 1, true},
        {Utf8, "\xF0\x80\x80\xAF", 0xF0, 1, true},
        {Utf8, "\xF0\x8F\xBF\xBF", 0xF0, 1, true},
        // Surrogates, code points past U+10FFFF, bytes that begin nothing.
        {Utf8, "\xED\xA0\x80", 0xED, 1, true},
        {Utf8, "\xED\xBF\xBF", 0xED, 1, true},
        {Utf8, "\xF4\x90\x80\x80", 0xF4, 1, true},
        {Utf8, "\xF5\x80\x80\x80", 0xF5, 1, true},
        {Utf8, "\xF8\x88\x80\x80\x80", 0xF8, 1, true},
        {Utf8, "\xFE", 0xFE, 1, true},
        {Utf8, "\xFF", 0xFF, 1, true},
        {Utf8, "\x80", 0x80, 1, true},
        {Utf8, "\xBF\xBF", 0xBF, 1, true},
        // A sequence broken off by a byte that does not continue it, or by the text's end.
        {Utf8,
         "\xC3"
         "A",
         0xC3, 1, true},
        {Utf8,
         "\xE2\x82"
         "A",
         0xE2, 1, true},
        {Utf8, "\xE2\xE2\x82\xAC", 0xE2, 1, true},
        {Utf8,
         "\xF0\x9F\x98"
         "A",
         0xF0, 1, true},
        {Utf8, "\xC3", 0xC3, 1, true},
        {Utf8, "\xE2\x82", 0xE2, 1, true},
        {Utf8, "\xF0\x9F\x98", 0xF0, 1, true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "encoding " << static_cast<int>(c.encoding) << " bytes " << hexOf(c.bytes));
        const DecodedCharacter character =
            decodeCharacter(c.encoding, bytesOf(c.bytes), c.bytes.size());
        EXPECT_EQ(character.codePoint, c.codePoint);
        EXPECT_EQ(character.length, c.length);
        EXPECT_EQ(character.raw, c.raw);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(character.bytes), character.length),
                  c.bytes.substr(0, c.length));
    }
}

// A character as a test writes it: the code point, "raw" for a byte of malformed UTF-8.
struct Expected {
    char32_t codePoint;
    bool raw = false;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& e)
{
    return out << std::hex << "U+" << static_cast<uint32_t>(e.codePoint) << (e.raw ? " raw" : "")
               << std::dec;
}

std::vector<Expected> wholeText(TextEncoding encoding, const std::string& text)
{
    std::vector<Expected> characters;
    size_t at = 0;
    while (at < text.size()) {
        const DecodedCharacter c = decodeCharacter(encoding, bytesOf(text) + at, text.size() - at);
        characters.push_back({c.codePoint, c.raw});
        at += c.length;
    }
    return characters;
}

// The text fed to a TextDecoder in the buffers given; the bytes each character was read as,
// joined, are kept in joined.
std::vector<Expected> bufferedText(TextEncoding encoding, const std::vector<std::string>& buffers,
                                   std::string* joined = nullptr)
{
    std::vector<Expected> characters;
    TextDecoder decoder;
    decoder.encoding = encoding;
    DecodedCharacter c;
    const auto keep = [&] {
        characters.push_back({c.codePoint, c.raw});
        if (joined != nullptr)
            joined->append(reinterpret_cast<const char*>(c.bytes), c.length);
    };
    for (const std::string& buffer : buffers) {
        size_t at = 0;
        while (nextCharacter(decoder, bytesOf(buffer), buffer.size(), at, c))
            keep();
        EXPECT_EQ(at, buffer.size());
    }
    while (finishCharacters(decoder, c))
        keep();
    return characters;
}

struct TextCase {
    std::string text;
    std::vector<Expected> characters;
};

// Texts of well-formed and malformed UTF-8: every byte of a malformed sequence is a raw
// character of its own, and decoding goes on at the next byte.
const std::vector<TextCase>& utf8Texts()
{
    static const std::vector<TextCase> texts = {
        {"caf\xC3\xA9", {{U'c'}, {U'a'}, {U'f'}, {0xE9}}},
        {"\xCE\xB1\xE2\x95\x94\xE4\xB8\xAD\xF0\x9F\x98\x80",
         {{0x3B1}, {0x2554}, {0x4E2D}, {0x1F600}}},
        {"\xE2\x82"
         "A",
         {{0xE2, true}, {0x82, true}, {U'A'}}},
        {"\xE2\xE2\x82\xAC", {{0xE2, true}, {0x20AC}}},
        {"\xC0\xAF", {{0xC0, true}, {0xAF, true}}},
        {"\xE0\x80\xAF", {{0xE0, true}, {0x80, true}, {0xAF, true}}},
        {"\xED\xA0\x80"
         "x",
         {{0xED, true}, {0xA0, true}, {0x80, true}, {U'x'}}},
        {"\xF4\x90\x80\x80", {{0xF4, true}, {0x90, true}, {0x80, true}, {0x80, true}}},
        {"\xF0\x9F\x98", {{0xF0, true}, {0x9F, true}, {0x98, true}}},
        {"\xC3\xA9\xC3", {{0xE9}, {0xC3, true}}},
        {"\xFF\xC3\xA9\x80", {{0xFF, true}, {0xE9}, {0x80, true}}},
    };
    return texts;
}

TEST(DecodeText, MalformedSequencesGiveEachOfTheirBytesAsACharacter)
{
    for (const TextCase& c : utf8Texts()) {
        EXPECT_EQ(wholeText(TextEncoding::Utf8, c.text), c.characters) << hexOf(c.text);
        EXPECT_EQ(bufferedText(TextEncoding::Utf8, {c.text}), c.characters) << hexOf(c.text);
    }
}

TEST(DecodeText, ASequenceSplitBetweenBuffersIsOneCharacter)
{
    using V = std::vector<std::string>;
    const std::vector<std::pair<V, std::vector<Expected>>> cases = {
        {V{"\xE2\x82", "\xAC"
                       "x"},
         {{0x20AC}, {U'x'}}},
        {V{"a\xE2", "\x82\xAC"}, {{U'a'}, {0x20AC}}},
        {V{"\xF0", "\x9F", "\x98", "\x80"}, {{0x1F600}}},
        {V{"\xF0\x9F", "", "\x98\x80"}, {{0x1F600}}},
        {V{"\xCE", "\xB1\xCE", "\xB1"}, {{0x3B1}, {0x3B1}}},
        // Held bytes that the next buffer shows malformed: each a raw character.
        {V{"\xE2", "A"}, {{0xE2, true}, {U'A'}}},
        {V{"\xE2\x82", "A"}, {{0xE2, true}, {0x82, true}, {U'A'}}},
        {V{"\xE2", "\xE2\x82\xAC"}, {{0xE2, true}, {0x20AC}}},
        {V{"\xF0\x9F\x98", "\xF0\x9F\x98\x80"},
         {{0xF0, true}, {0x9F, true}, {0x98, true}, {0x1F600}}},
        {V{"\xE0", "\x80"}, {{0xE0, true}, {0x80, true}}},
        {V{"\xED", "\xA0\x80"}, {{0xED, true}, {0xA0, true}, {0x80, true}}},
        // A sequence that the text ends inside.
        {V{"x\xE2\x82"}, {{U'x'}, {0xE2, true}, {0x82, true}}},
        {V{"\xF0", "\x9F"}, {{0xF0, true}, {0x9F, true}}},
    };
    for (const auto& [buffers, expected] : cases) {
        std::string text;
        for (const std::string& buffer : buffers)
            text += buffer;
        std::string joined;
        EXPECT_EQ(bufferedText(TextEncoding::Utf8, buffers, &joined), expected) << hexOf(text);
        EXPECT_EQ(joined, text) << "the characters' bytes are the text's";
    }
}

TEST(DecodeText, EveryCutOfATextGivesTheCharactersOfTheWholeText)
{
    for (const TextCase& c : utf8Texts()) {
        const std::string& text = c.text;
        for (size_t first = 0; first <= text.size(); ++first) {
            for (size_t second = first; second <= text.size(); ++second) {
                const std::vector<std::string> buffers = {
                    text.substr(0, first), text.substr(first, second - first), text.substr(second)};
                EXPECT_EQ(bufferedText(TextEncoding::Utf8, buffers), c.characters)
                    << hexOf(text) << "cut at " << first << " and " << second;
            }
        }
        std::vector<std::string> bytes;
        for (char byte : text)
            bytes.emplace_back(1, byte);
        EXPECT_EQ(bufferedText(TextEncoding::Utf8, bytes), c.characters) << hexOf(text);
    }
}

TEST(DecodeText, CodePagesTakeOneByteACharacterInAnyBuffers)
{
    EXPECT_EQ(bufferedText(TextEncoding::Cp1252, {"\x80", "\xE9\x81"}),
              (std::vector<Expected>{{0x20AC}, {0xE9}, {0x81}}));
    EXPECT_EQ(bufferedText(TextEncoding::Cp437, {"\xC9\xCD", "\xBB"}),
              (std::vector<Expected>{{0x2554}, {0x2550}, {0x2557}}));
    EXPECT_EQ(bufferedText(TextEncoding::Latin1, {"\xC3", "\xA9"}),
              (std::vector<Expected>{{0xC3}, {0xA9}}));
}

struct PrinterCase {
    char32_t codePoint;
    bool printable;
    SymbolSet set;
    int byte;
};

TEST(PrinterCharacter, WindowsLatin1WhereItHoldsTheCharacterElsePc8ElseWindowsLatin2ElseNone)
{
    constexpr SymbolSet W = SymbolSet::WindowsLatin1;
    constexpr SymbolSet P = SymbolSet::Pc8;
    constexpr SymbolSet L = SymbolSet::WindowsLatin2;
    const std::vector<PrinterCase> cases = {
        // Letters of Central Europe: Windows Latin 2, unless Windows Latin 1 holds them.
        {0x0159, true, L, 0xF8},  // ř
        {0x0105, true, L, 0xB9},  // ą
        {0x0150, true, L, 0xD5},  // Ő
        {0x013D, true, L, 0xBC},  // Ľ
        {0x02C7, true, L, 0xA1},  // caron
        {0x0161, true, W, 0x9A},  // š: also Windows Latin 2's 0x9A
        {0x00C1, true, W, 0xC1},  // Á
        // Latin 1 letters and signs: Windows Latin 1 at their own codes.
        {0xA0, true, W, 0xA0},
        {0xE9, true, W, 0xE9},
        {0xFF, true, W, 0xFF},
        {0xB6, true, W, 0xB6},  // ¶, also in PC-8 below 32
        // Code page 1252's characters at 128 to 159.
        {0x20AC, true, W, 0x80},
        {0x201A, true, W, 0x82},
        {0x2026, true, W, 0x85},
        {0x02C6, true, W, 0x88},
        {0x0160, true, W, 0x8A},
        {0x0152, true, W, 0x8C},
        {0x2018, true, W, 0x91},
        {0x201C, true, W, 0x93},
        {0x201D, true, W, 0x94},
        {0x2022, true, W, 0x95},
        {0x2013, true, W, 0x96},
        {0x2014, true, W, 0x97},
        {0x02DC, true, W, 0x98},
        {0x2122, true, W, 0x99},
        {0x0178, true, W, 0x9F},
        // Characters of both sets are taken from Windows Latin 1.
        {0x00C7, true, W, 0xC7},  // PC-8 0x80
        {0x00DF, true, W, 0xDF},  // PC-8 0xE1
        {0x00B5, true, W, 0xB5},  // PC-8 0xE6
        {0x0192, true, W, 0x83},  // PC-8 0x9F
        // Box drawing, Greek and mathematics: PC-8.
        {0x2502, true, P, 0xB3},
        {0x2500, true, P, 0xC4},
        {0x253C, true, P, 0xC5},
        {0x2554, true, P, 0xC9},
        {0x2588, true, P, 0xDB},
        {0x2591, true, P, 0xB0},
        {0x2580, true, P, 0xDF},
        {0x03B1, true, P, 0xE0},
        {0x0393, true, P, 0xE2},
        {0x03C0, true, P, 0xE3},
        {0x03A3, true, P, 0xE4},
        {0x03A9, true, P, 0xEA},
        {0x03B5, true, P, 0xEE},
        {0x221E, true, P, 0xEC},
        {0x2229, true, P, 0xEF},
        {0x2261, true, P, 0xF0},
        {0x2264, true, P, 0xF3},
        {0x2248, true, P, 0xF7},
        {0x2219, true, P, 0xF9},
        {0x221A, true, P, 0xFB},
        {0x207F, true, P, 0xFC},
        {0x2320, true, P, 0xF4},
        {0x2310, true, P, 0xA9},
        {0x20A7, true, P, 0x9E},
        {0x25A0, true, P, 0xFE},
        // C1 controls (the unassigned bytes of code page 1252 among them), characters that
        // neither set holds, and PC-8's symbols outside its upper half.
        {0x80, false, W, 0},
        {0x81, false, W, 0},
        {0x8D, false, W, 0},
        {0x9F, false, W, 0},
        {0x0100, false, W, 0},  // Ā
        {0x0219, false, W, 0},  // ș, with a comma below: code page 1250 has ş
        {0x0391, false, W, 0},  // Α, capital alpha
        {0x03B2, false, W, 0},  // β: PC-8 has ß instead
        {0x263A, false, W, 0},  // white smiling face, PC-8 0x01
        {0x2302, false, W, 0},  // house, PC-8 0x7F
        {0x2190, false, W, 0},
        {0x4E2D, false, W, 0},
        {0xFFFD, false, W, 0},
        {0x1F600, false, W, 0},
        {0x10FFFF, false, W, 0},
    };
    for (const PrinterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c.codePoint));
        const PrinterCharacter printed = printerCharacter(c.codePoint);
        EXPECT_EQ(printed.printable, c.printable);
        if (c.printable) {
            EXPECT_EQ(printed.set, c.set);
            EXPECT_EQ(printed.byte, c.byte);
        }
    }
}

TEST(PrinterCharacter, EveryPrintedCodeShowsTheCharacterInItsSet)
{
    for (SymbolSet set : {SymbolSet::WindowsLatin1, SymbolSet::Pc8, SymbolSet::WindowsLatin2}) {
        for (int byte = 128; byte < 256; ++byte) {
            const char32_t c = symbolSetCharacter(set, static_cast<uint8_t>(byte));
            if (c == 0)
                continue;
            const PrinterCharacter printed = printerCharacter(c);
            ASSERT_TRUE(printed.printable) << byte;
            EXPECT_EQ(symbolSetCharacter(printed.set, printed.byte), c) << byte;
        }
    }
}

TEST(PrinterCharacter, AJobThatCarriesEveryCharacterPrintsTheRestInTheUnicodeSet)
{
    struct ColumnsCase {
        char32_t codePoint;
        SymbolSet set;
        int columns;
    };
    constexpr SymbolSet U = SymbolSet::Unicode;
    const std::vector<ColumnsCase> cases = {
        {0x00E9, SymbolSet::WindowsLatin1, 1},  // the 8-bit sets first
        {0x2500, SymbolSet::Pc8, 1},
        {0x0159, SymbolSet::WindowsLatin2, 1},
        {0x0416, U, 1},   // Ж
        {0x03B2, U, 1},   // β
        {0x05D0, U, 1},   // א
        {0x0627, U, 1},   // ا
        {0x4E2D, U, 2},   // 中
        {0xAC00, U, 2},   // 가
        {0xFF21, U, 2},   // fullwidth A
        {0x1F600, U, 2},  // an emoji shown as emoji
        {0x0301, U, 0},   // combining acute accent
        {0x200D, U, 0},   // zero width joiner
        {0xFE0F, U, 0},   // variation selector 16
        {0x00A0 + 0x100000, U, 1},
    };
    for (const ColumnsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c.codePoint));
        const PrinterCharacter printed = printerCharacter(c.codePoint, true);
        ASSERT_TRUE(printed.printable);
        EXPECT_EQ(printed.set, c.set);
        EXPECT_EQ(printed.columns, c.columns);
        EXPECT_EQ(printed.codePoint, c.codePoint);
        EXPECT_EQ(printerCharacter(c.codePoint).printable, c.set != U);
    }
    // The C1 controls print in no job.
    for (char32_t c1 : {char32_t{0x80}, char32_t{0x85}, char32_t{0x9F}})
        EXPECT_FALSE(printerCharacter(c1, true).printable);
}

struct ChainCase {
    TextEncoding encoding;
    std::string bytes;
    char32_t codePoint;
    bool printable;
    SymbolSet set;
    int byte;
};

// Each encoding's bytes to the printer's code: a Latin 1 letter, the euro sign, box
// drawing, Greek, what no set holds, and malformed and overlong UTF-8.
TEST(PrinterCharacter, BytesOfEachEncodingToTheCodeTheyPrintAs)
{
    using enum TextEncoding;
    constexpr SymbolSet W = SymbolSet::WindowsLatin1;
    constexpr SymbolSet P = SymbolSet::Pc8;
    const std::vector<ChainCase> cases = {
        {Utf8, "\xC3\xA9", 0xE9, true, W, 0xE9},
        {Utf8, "\xE2\x82\xAC", 0x20AC, true, W, 0x80},
        {Utf8, "\xE2\x95\x94", 0x2554, true, P, 0xC9},
        {Utf8, "\xCE\xB1", 0x3B1, true, P, 0xE0},
        {Utf8, "\xE4\xB8\xAD", 0x4E2D, false, W, 0},
        {Utf8, "\xF0\x9F\x98\x80", 0x1F600, false, W, 0},
        {Utf8, "\xC2\x85", 0x85, false, W, 0},
        {Utf8,
         "\xC3"
         "A",
         0xC3, false, W, 0},  // raw, though U+00C3 would print
        {Utf8, "\xC0\xAF", 0xC0, false, W, 0},
        {Utf8, "\xE9", 0xE9, false, W, 0},
        {Latin1, "\xE9", 0xE9, true, W, 0xE9},
        {Latin1, "\xA4", 0xA4, true, W, 0xA4},
        {Latin1, "\x80", 0x80, false, W, 0},
        {Cp1252, "\xE9", 0xE9, true, W, 0xE9},
        {Cp1252, "\x80", 0x20AC, true, W, 0x80},
        {Cp1252, "\x97", 0x2014, true, W, 0x97},
        {Cp1252, "\x81", 0x81, false, W, 0},
        {Cp1250, "\xEC", 0x11B, true, SymbolSet::WindowsLatin2, 0xEC},
        {Cp1250, "\x8F", 0x179, true, SymbolSet::WindowsLatin2, 0x8F},  // Ź
        {Cp1250, "\x9A", 0x161, true, W, 0x9A},
        {Cp1250, "\xC4", 0xC4, true, W, 0xC4},
        {Cp1250, "\x88", 0x88, false, W, 0},
        {Cp437, "\x82", 0xE9, true, W, 0xE9},
        {Cp437, "\xC9", 0x2554, true, P, 0xC9},
        {Cp437, "\xE0", 0x3B1, true, P, 0xE0},
        {Cp437, "\xE1", 0xDF, true, W, 0xDF},
        {Cp437, "\x9B", 0xA2, true, W, 0xA2},
        {Cp437, "\xFF", 0xA0, true, W, 0xA0},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "encoding " << static_cast<int>(c.encoding) << " bytes " << hexOf(c.bytes));
        const DecodedCharacter character =
            decodeCharacter(c.encoding, bytesOf(c.bytes), c.bytes.size());
        EXPECT_EQ(character.codePoint, c.codePoint);
        const PrinterCharacter printed = printerCharacter(character);
        EXPECT_EQ(printed.printable, c.printable);
        if (c.printable) {
            EXPECT_EQ(printed.set, c.set);
            EXPECT_EQ(printed.byte, c.byte);
        }
    }
}

struct CheckCase {
    std::string text;
    bool wellFormed;
    bool highSeen;
    bool hinted;
};

const std::vector<CheckCase>& checkCases()
{
    static const std::vector<CheckCase> cases = {
        {"", true, false, false},
        {"plain\tascii\r\n", true, false, false},
        {"caf\xC3\xA9\n", true, true, true},
        {"x\xC2\x80", true, true, true},
        {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", true, true, true},
        {"\xE2\x82\xAC 5", true, true, true},
        {"\xF0\x9F\x98\x80", true, true, true},
        {"\xF4\x8F\xBF\xBF", true, true, true},
        {"caf\xE9 noir", false, false, false},
        {"\x80", false, false, false},
        {"\xC0\xAF", false, false, false},
        {"\xE0\x80\xAF", false, false, false},
        {"\xF0\x8F\xBF\xBF", false, false, false},
        {"\xED\xA0\x80", false, false, false},
        {"\xF4\x90\x80\x80", false, false, false},
        {"\xF5\x80\x80\x80", false, false, false},
        {"\xE2\x82"
         "A",
         false, false, false},
        {"\xC3\xA9 then \xFF", false, true, false},
        {"caf\xC3", true, false, false},  // ends inside a sequence
        {"\xC3\xA9\xE2\x82", true, true, false},
    };
    return cases;
}

void expectCheck(const Utf8Check& check, const CheckCase& c, const std::string& how)
{
    EXPECT_EQ(check.wellFormed, c.wellFormed) << hexOf(c.text) << how;
    if (c.wellFormed) {
        EXPECT_EQ(check.highSeen, c.highSeen) << hexOf(c.text) << how;
    }
    EXPECT_EQ(utf8WithHighCharacters(check), c.hinted) << hexOf(c.text) << how;
}

// The check as a scan for bytes from 128 up drives it: at each such byte past the stretch
// last checked, and at a buffer's start while a sequence is open.
void checkAsRider(Utf8Check& check, const uint8_t* bytes, size_t count)
{
    size_t checkedTo = check.needed > 0 ? checkUtf8Stretch(check, bytes, count) : 0;
    for (size_t at = 0; at < count; ++at)
        if (at >= checkedTo && bytes[at] >= 0x80)
            checkedTo = at + checkUtf8Stretch(check, bytes + at, count - at);
}

TEST(Utf8Check, WellFormedTextWithACharacterFrom0x80Up)
{
    for (const CheckCase& c : checkCases()) {
        Utf8Check whole;
        checkUtf8(whole, bytesOf(c.text), c.text.size());
        expectCheck(whole, c, " whole");
        Utf8Check rider;
        checkAsRider(rider, bytesOf(c.text), c.text.size());
        expectCheck(rider, c, " riding");
    }
}

TEST(Utf8Check, TextCutAnywhereIsCheckedAsWhole)
{
    for (const CheckCase& c : checkCases()) {
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            const std::string how = " cut at " + std::to_string(cut);
            Utf8Check pieces;
            checkUtf8(pieces, bytesOf(c.text), cut);
            checkUtf8(pieces, bytesOf(c.text) + cut, c.text.size() - cut);
            expectCheck(pieces, c, how);
            Utf8Check rider;
            checkAsRider(rider, bytesOf(c.text), cut);
            checkAsRider(rider, bytesOf(c.text) + cut, c.text.size() - cut);
            expectCheck(rider, c, how + " riding");
        }
    }
}

// Sequences anywhere among runs of ASCII long enough for the check's word steps.
TEST(Utf8Check, SequencesAtEveryPlaceOfALongAsciiText)
{
    const std::vector<CheckCase> inserts = {
        {"\xC3\xA9", true, true, true},
        {"\xE2\x82\xAC", true, true, true},
        {"\xE9", false, false, false},
        {"\xC3", false, false, false},  // broken off by the ASCII behind it
        {"\xE2\x82", false, false, false},
    };
    for (const CheckCase& insert : inserts) {
        for (size_t place = 0; place <= 48; ++place) {
            CheckCase c = insert;
            c.text = std::string(place, 'a') + insert.text + std::string(40, 'b');
            Utf8Check check;
            checkUtf8(check, bytesOf(c.text), c.text.size());
            expectCheck(check, c, " at " + std::to_string(place));
        }
    }
}

// Text of two-byte characters (Cyrillic) after ASCII runs of every length, so that its
// sequences fall at every place of the check's blocks of sixteen bytes: well-formed as it
// is and with a character of three bytes among its own; malformed where any one of its
// bytes is a C0 or C1 lead, a lead byte stands before an ASCII byte, or a continuation
// byte stands alone.
TEST(Utf8Check, TwoByteTextAtEveryPlaceOfTheBlocks)
{
    const std::string letter = "\xD0\xB6";
    for (size_t place = 0; place <= 17; ++place) {
        for (size_t letters : {size_t{1}, size_t{8}, size_t{9}, size_t{23}}) {
            std::string run;
            for (size_t i = 0; i < letters; ++i)
                run += letter;
            const std::string before(place, 'a');
            const std::string after(40, 'b');
            std::vector<CheckCase> cases = {{before + run + after, true, true, true}};
            for (size_t at = 0; at <= run.size(); at += 2)
                cases.push_back(
                    {before + run.substr(0, at) + "\xE2\x82\xAC" + run.substr(at) + after, true,
                     true, true});
            for (size_t at = 0; at < run.size(); ++at) {
                std::string lead = run, ascii = run;
                const size_t pair = at - at % 2;
                const std::string alone = run.substr(0, pair) + "\x80" + run.substr(pair);
                lead[at] = static_cast<char>(at % 2 == 0 ? '\xC1' : '\xC0');
                if (at % 2 == 1)
                    ascii[at] = 'x';
                cases.push_back({before + lead + after, false, false, false});
                if (at % 2 == 1)
                    cases.push_back({before + ascii + after, false, false, false});
                cases.push_back({before + alone + after, false, false, false});
            }
            for (const CheckCase& c : cases) {
                Utf8Check check;
                checkUtf8(check, bytesOf(c.text), c.text.size());
                expectCheck(check, c, " at " + std::to_string(place));
            }
        }
    }
}

}  // namespace

namespace {

// The whole sequence at the start of some bytes: the shortest forms of two to four bytes,
// nothing for a byte that begins none, an overlong form, a surrogate, a code point past
// U+10FFFF or a sequence cut short; and for every lead byte and second byte (the third and
// fourth a continuation byte or not) the length that the decoding of a character gives.
TEST(WholeUtf8Sequence, TheShortestFormsOfCharactersFrom0x80Up)
{
    struct Whole {
        std::string bytes;
        size_t length;
    };
    const std::vector<Whole> cases = {
        {"\xC2\x80", 2},
        {"\xDF\xBF", 2},
        {"\xE0\xA0\x80", 3},
        {"\xE2\x82\xAC"
         "a",
         3},
        {"\xEF\xBF\xBF", 3},
        {"\xF0\x90\x80\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\x80\x80", 0},
        {"\xC1\xBF", 0},          // overlong
        {"\xE0\x9F\xBF", 0},      // overlong
        {"\xF0\x8F\xBF\xBF", 0},  // overlong
        {"\xED\xA0\x80", 0},      // surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xE2\x82", 0},  // cut short
        {"\xE2\x82"
         "a",
         0},
        {"\xC3(", 0},
    };
    for (const Whole& c : cases)
        EXPECT_EQ(wholeUtf8Sequence(bytesOf(c.bytes), c.bytes.size()), c.length) << hexOf(c.bytes);
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned second = 0; second < 0x100; ++second) {
            for (uint8_t rest : {uint8_t{0x41}, uint8_t{0x80}, uint8_t{0xBF}, uint8_t{0xC0}}) {
                const uint8_t bytes[4] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(second),
                                          rest, rest};
                const DecodedCharacter character = decodeCharacter(TextEncoding::Utf8, bytes, 4);
                EXPECT_EQ(wholeUtf8Sequence(bytes, 4), character.raw ? 0u : character.length)
                    << hexOf(std::string(bytes, bytes + 4));
            }
        }
    }
}

TEST(Capitals, FoundNamesHaveTheirLettersFrom128UpInCapitalsInTheirEncoding)
{
    using enum TextEncoding;
    struct CapitalCase {
        TextEncoding encoding;
        std::string name, capitals;
    };
    const std::vector<CapitalCase> cases = {
        {Utf8,
         "\xC3\xBCN\xC3\xAF"
         "CODE",
         "\xC3\x9CN\xC3\x8F"
         "CODE"},  // üNïCODE
        {Utf8,
         "STRA\xC3\x9F"
         "E",
         "STRA\xC3\x9F"
         "E"},                                           // ß has no single capital
        {Utf8, "\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92"},  // αβ
        {Utf8, "\xD0\xB6", "\xD0\x96"},                  // ж
        {Utf8, "\xE4\xB8\xAD", "\xE4\xB8\xAD"},          // 中 has no case
        {Utf8, "\xC3(\xC3\xA9", "\xC3(\xC3\x89"},        // a malformed byte stays
        {Cp1252, "\xE9\xFF\x9A", "\xC9\x9F\x8A"},        // é ÿ š
        {Latin1, "\xE9\xFF", "\xC9\xFF"},                // Ÿ is not in Latin 1
        {Cp437, "\x81\x8B", "\x9A\x8B"},                 // ü to Ü; Ï is not in code page 437
        {Cp1250, "\xEC\xB9\xDF", "\xCC\xA5\xDF"},        // ě ą ß
        {None, "\xC3\xA9", "\xC3\xA9"},
    };
    for (const CapitalCase& c : cases)
        EXPECT_EQ(inCapitals(c.name, c.encoding), c.capitals) << hexOf(c.name);
}

TEST(ShownText, ColumnsOfANameThatCarriesEveryCharacter)
{
    // é, 中 (two columns), e with a combining accent (one), ж.
    const std::string name = "\xC3\xA9\xE4\xB8\xAD"
                             "e\xCC\x81\xD0\xB6";
    const std::string shown = shownInEncoding(name, TextEncoding::Utf8, true);
    EXPECT_EQ(shown, name);
    EXPECT_EQ(shownLength(shown, TextEncoding::Utf8), 5u);
    EXPECT_EQ(shownPrefix(shown, 2, TextEncoding::Utf8), "\xC3\xA9");  // 中 would pass 2
    EXPECT_EQ(shownPrefix(shown, 3, TextEncoding::Utf8), "\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(shownPrefix(shown, 4, TextEncoding::Utf8),
              "\xC3\xA9\xE4\xB8\xAD"
              "e\xCC\x81");  // the accent stays with its letter
    // Bound for a PCL printer: '?' for what no 8-bit set holds.
    const std::string pcl = shownInEncoding(name, TextEncoding::Utf8);
    EXPECT_EQ(pcl, "\xC3\xA9?e??");
    EXPECT_EQ(shownLength(pcl, TextEncoding::Utf8), 5u);
}

}  // namespace
