// The text decoding on any bytes: a UTF-8 text decoded in buffers of any size (the first
// byte chooses them) gives the characters of the whole text decoded at once; every
// character is a well-formed sequence of the shortest form of a code point up to U+10FFFF
// and no surrogate, or a raw byte that begins none; the characters' bytes are the text; the
// UTF-8 check, whole, in pieces and riding on a scan for bytes from 128 up, finds the text
// well-formed exactly when no character is raw; and each code page gives one character a
// byte, which the printer shows as a code of its set that stands for it.
#include "fuzz/common/scratch.h"
#include "listing/text_encoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Character {
    char32_t codePoint;
    bool raw;
    std::string bytes;
    bool operator==(const Character&) const = default;
};

Character characterOf(const DecodedCharacter& c)
{
    return {c.codePoint, c.raw, std::string(reinterpret_cast<const char*>(c.bytes), c.length)};
}

// The shortest UTF-8 form of a code point, written from the encoding's bit layout.
std::string shortestForm(char32_t c)
{
    std::string out;
    const auto put = [&](uint32_t byte) { out += static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return out;
}

std::vector<Character> decodeWhole(TextEncoding encoding, const uint8_t* data, size_t size)
{
    std::vector<Character> characters;
    for (size_t at = 0; at < size;) {
        const DecodedCharacter c = decodeCharacter(encoding, data + at, size - at);
        requireThat(c.length >= 1 && c.length <= 4 && c.length <= size - at,
                    "a character is 1 to 4 of the bytes there are");
        characters.push_back(characterOf(c));
        at += c.length;
    }
    return characters;
}

std::vector<Character> decodeInPieces(TextEncoding encoding, const uint8_t* data, size_t size,
                                      size_t piece)
{
    std::vector<Character> characters;
    TextDecoder decoder;
    decoder.encoding = encoding;
    DecodedCharacter c;
    for (size_t start = 0; start < size; start += piece) {
        const size_t count = size - start < piece ? size - start : piece;
        size_t at = 0;
        while (nextCharacter(decoder, data + start, count, at, c))
            characters.push_back(characterOf(c));
        requireThat(at == count, "a buffer is used up");
        requireThat(decoder.heldCount <= 3, "at most three bytes are held");
    }
    while (finishCharacters(decoder, c))
        characters.push_back(characterOf(c));
    return characters;
}

void requireUtf8Characters(const std::vector<Character>& characters, const uint8_t* data,
                           size_t size)
{
    std::string joined;
    for (const Character& c : characters) {
        joined += c.bytes;
        const auto first = static_cast<unsigned char>(c.bytes[0]);
        if (c.raw) {
            requireThat(c.bytes.size() == 1 && c.codePoint == first && first >= 0x80,
                        "a raw character is one byte from 128 up, its own value");
            continue;
        }
        requireThat(c.codePoint <= 0x10FFFF, "no code point past U+10FFFF");
        requireThat(c.codePoint < 0xD800 || c.codePoint > 0xDFFF, "no surrogate");
        requireThat(shortestForm(c.codePoint) == c.bytes, "a character is its shortest form");
    }
    requireThat(joined == std::string(reinterpret_cast<const char*>(data), size),
                "the characters' bytes are the text");
}

void riding(Utf8Check& check, const uint8_t* bytes, size_t count)
{
    size_t checkedTo = check.needed > 0 ? checkUtf8Stretch(check, bytes, count) : 0;
    for (size_t at = 0; at < count; ++at)
        if (at >= checkedTo && bytes[at] >= 0x80)
            checkedTo = at + checkUtf8Stretch(check, bytes + at, count - at);
}

void requireCheck(const std::vector<Character>& characters, const uint8_t* data, size_t size,
                  size_t piece)
{
    bool anyRaw = false;
    bool anyHigh = false;
    for (const Character& c : characters) {
        anyRaw = anyRaw || c.raw;
        anyHigh = anyHigh || (!c.raw && c.codePoint >= 0x80);
    }
    Utf8Check whole;
    checkUtf8(whole, data, size);
    Utf8Check pieces;
    Utf8Check rider;
    for (size_t start = 0; start < size; start += piece) {
        const size_t count = size - start < piece ? size - start : piece;
        checkUtf8(pieces, data + start, count);
        riding(rider, data + start, count);
    }
    for (const Utf8Check* check : {&whole, &pieces, &rider}) {
        requireThat((check->wellFormed && check->needed == 0) == !anyRaw,
                    "the check finds the text well-formed when no character is raw");
        requireThat(utf8WithHighCharacters(*check) == (!anyRaw && anyHigh),
                    "the check finds a character from U+0080 up in well-formed text");
    }
}

void requireCodePage(TextEncoding encoding, const uint8_t* data, size_t size)
{
    const std::vector<Character> characters = decodeWhole(encoding, data, size);
    requireThat(characters.size() == size, "a code page reads one character a byte");
    for (const Character& c : characters) {
        requireThat(!c.raw, "a code page has no raw bytes");
        const PrinterCharacter printed = printerCharacter(c.codePoint);
        if (printed.printable)
            requireThat(symbolSetCharacter(printed.set, printed.byte) == c.codePoint,
                        "a printed code stands for its character in its set");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 2 + data[0] % 6;  // byte by byte is checked on its own below
    ++data;
    --size;
    const std::vector<Character> whole = decodeWhole(TextEncoding::Utf8, data, size);
    requireUtf8Characters(whole, data, size);
    requireThat(decodeInPieces(TextEncoding::Utf8, data, size, piece) == whole,
                "the characters do not depend on the buffers");
    requireThat(decodeInPieces(TextEncoding::Utf8, data, size, 1) == whole,
                "byte by byte gives the same characters");
    requireCheck(whole, data, size, piece);
    for (TextEncoding encoding : {TextEncoding::Latin1, TextEncoding::Cp1252, TextEncoding::Cp437})
        requireCodePage(encoding, data, size);
    return 0;
}
