// Text encodings: the setting, the decoding of characters, the printer's symbol sets for
// them (and Unicode's columns, from utf8proc), the capitals of names and the UTF-8 check.
#include "listing/text_encoding.h"

#include "common/ascii.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct CharsetName {
    std::string_view name;
    TextEncoding encoding;
};

constexpr CharsetName kCharsetNames[] = {
    {"utf-8", TextEncoding::Utf8},    {"utf8", TextEncoding::Utf8},
    {"latin1", TextEncoding::Latin1}, {"iso-8859-1", TextEncoding::Latin1},
    {"cp1252", TextEncoding::Cp1252}, {"windows-1252", TextEncoding::Cp1252},
    {"cp1250", TextEncoding::Cp1250}, {"windows-1250", TextEncoding::Cp1250},
    {"cp437", TextEncoding::Cp437},   {"ibm437", TextEncoding::Cp437},
};

constexpr std::array<Utf8Lead, 256> makeLeads()
{
    std::array<Utf8Lead, 256> leads{};
    for (unsigned byte = 0; byte < 256; ++byte)
        leads[byte] = utf8LeadOf(byte);
    return leads;
}

// Built at compile time and indexed by the byte itself, so the 256 entries cover every uint8_t
// value without a range check.
constexpr std::array<Utf8Lead, 256> kLeads = makeLeads();

// Truncated is kept apart from Malformed because later bytes may still complete the sequence:
// nextCharacter holds such bytes for the next buffer, while a malformed start is given out at
// once.
enum class Utf8Status : uint8_t { Complete, Malformed, Truncated };

// The defaults describe a malformed byte of length 1, which is what readUtf8 means by returning
// {}.
struct Utf8Read {
    Utf8Status status = Utf8Status::Malformed;
    char32_t codePoint = 0;
    uint8_t length = 1;
};

// The UTF-8 sequence at bytes[0..available): complete, malformed (its first byte stands
// alone), or a well-formed start that the bytes end inside.
Utf8Read readUtf8(const uint8_t* bytes, size_t available)
{
    const Utf8Lead lead = kLeads[bytes[0]];
    if (lead.length == 0)
        return {};
    if (lead.length == 1)
        return {Utf8Status::Complete, bytes[0], 1};
    // Keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for length 3, 0x07 for
    // length 4.
    char32_t codePoint = bytes[0] & (0x7Fu >> lead.length);
    for (size_t i = 1; i < lead.length; ++i) {
        // Tested byte by byte rather than up front, so a wrong byte is reported before a missing
        // one: E2 28 is malformed although its third byte is absent, while E2 82 is truncated.
        if (i >= available)
            return {Utf8Status::Truncated, 0, 1};
        // The lead narrows the range of the second byte alone; E0, for instance, needs A0 to BF
        // there, so E0 80 is refused as overlong.
        const uint8_t low = i == 1 ? lead.low : 0x80;
        const uint8_t high = i == 1 ? lead.high : 0xBF;
        if (bytes[i] < low || bytes[i] > high)
            return {};
        // Six bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (bytes[i] & 0x3Fu);
    }
    return {Utf8Status::Complete, codePoint, lead.length};
}

// The character of one byte in a code page.
char32_t codePageCharacter(TextEncoding encoding, uint8_t byte)
{
    if (byte < 128 || encoding == TextEncoding::None || encoding == TextEncoding::Latin1)
        return byte;
    if (encoding == TextEncoding::Cp437)
        return symbolSetCharacter(SymbolSet::Pc8, byte);
    const SymbolSet set =
        encoding == TextEncoding::Cp1250 ? SymbolSet::WindowsLatin2 : SymbolSet::WindowsLatin1;
    const char32_t assigned = symbolSetCharacter(set, byte);
    return assigned != 0 ? assigned : byte;
}

// The byte of a code page that stands for character (from 128 up); false when it has none.
bool codePageByte(TextEncoding encoding, char32_t character, uint8_t& byte)
{
    for (unsigned candidate = 128; candidate < 256; ++candidate) {
        if (codePageCharacter(encoding, static_cast<uint8_t>(candidate)) == character) {
            byte = static_cast<uint8_t>(candidate);
            return true;
        }
    }
    return false;
}

// Unicode's simple upper-case mapping. utf8proc maps ß to ẞ, which is ß's full mapping's
// choice, not the simple one: ß has no single capital there.
char32_t simpleCapital(char32_t character)
{
    if (character == U'\u00DF')
        return character;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(character)));
}

// The columns of a character of the Unicode set: none, one, or two.
uint8_t unicodeColumns(char32_t character)
{
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(character));
    return static_cast<uint8_t>(width < 0 ? 0 : width > 2 ? 2 : width);
}

// length must not exceed 4, the room in character.bytes; single bytes pass 1 and UTF-8 leads give
// 4 at most.
DecodedCharacter characterOf(const uint8_t* bytes, uint8_t length, char32_t codePoint, bool raw)
{
    DecodedCharacter character;
    character.codePoint = codePoint;
    character.raw = raw;
    character.length = length;
    std::memcpy(character.bytes, bytes, length);
    return character;
}

DecodedCharacter rawByte(uint8_t byte) { return characterOf(&byte, 1, byte, true); }

// The character that a read of a UTF-8 sequence at bytes found: a sequence not complete is
// its first byte alone.
DecodedCharacter utf8CharacterOf(const uint8_t* bytes, const Utf8Read& read)
{
    // Covers Truncated too: decodeCharacter's text ends at available, so nothing can complete the
    // sequence there.
    if (read.status != Utf8Status::Complete)
        return rawByte(bytes[0]);
    return characterOf(bytes, read.length, read.codePoint, false);
}

// The first held byte as a raw character of its own; the others move up.
DecodedCharacter dropHeldByte(TextDecoder& decoder)
{
    // Needs heldCount above 0, or the decrement below would wrap to 255; both callers test it
    // first.
    const DecodedCharacter character = rawByte(decoder.held[0]);
    decoder.heldCount = static_cast<uint8_t>(decoder.heldCount - 1);
    std::memmove(decoder.held, decoder.held + 1, decoder.heldCount);
    return character;
}

// Holds the bytes at the end of a buffer that the buffer ends a sequence inside.
void holdRest(TextDecoder& decoder, const uint8_t* rest, size_t count)
{
    // Fits the three bytes of held, since a sequence that is still cut short has at most three of
    // its four possible bytes.
    std::memcpy(decoder.held + decoder.heldCount, rest, count);
    decoder.heldCount = static_cast<uint8_t>(decoder.heldCount + count);
}

// The next character of the held bytes followed by bytes[at..count), as one text, at moved
// past the bytes of the buffer it used. False when the buffer ends inside a sequence: its
// bytes join the held ones.
bool characterBehindHeld(TextDecoder& decoder, const uint8_t* bytes, size_t count, size_t& at,
                         DecodedCharacter& character)
{
    uint8_t window[4];
    const size_t held = decoder.heldCount;
    // Takes no more than fills the four-byte window, the longest sequence: with 2 bytes held and
    // 10 left in the buffer, 2 are added.
    const size_t added = std::min(count - at, sizeof window - held);
    std::memcpy(window, decoder.held, held);
    std::memcpy(window + held, bytes + at, added);
    const Utf8Read read = readUtf8(window, held + added);
    if (read.status == Utf8Status::Truncated) {
        holdRest(decoder, bytes + at, added);
        // Skips nothing: a truncated read means the window was not full, so added already was all
        // that the buffer had left.
        at = count;
        return false;
    }
    // at stays put, because the buffer's bytes in the window are read again by later calls. With
    // E2 82 held and "A" next, the calls give raw E2, raw 82, then "A".
    if (read.status == Utf8Status::Malformed) {
        character = dropHeldByte(decoder);
        return true;
    }
    character = utf8CharacterOf(window, read);
    // The held bytes were taken from an earlier buffer, so they don't count here: E2 82 held and
    // AC next gives length 3 and moves at by 1.
    at += character.length - held;
    decoder.heldCount = 0;
    return true;
}

// The set and byte of each character that Windows Latin 1, PC-8's upper half or Windows
// Latin 2 holds, in the order of the code points, the first set that holds one taken.
struct PrinterEntry {
    char32_t codePoint;
    PrinterCharacter printed;
};

struct PrinterIndex {
    PrinterEntry entries[384];
    size_t count = 0;
};

void addPrinted(PrinterIndex& index, SymbolSet set, uint8_t byte)
{
    const char32_t codePoint = symbolSetCharacter(set, byte);
    if (codePoint == 0)
        return;
    for (size_t i = 0; i < index.count; ++i)
        if (index.entries[i].codePoint == codePoint)
            return;
    index.entries[index.count++] = {codePoint, {true, set, byte, 1, codePoint}};
}

PrinterIndex buildPrinterIndex()
{
    PrinterIndex index;
    for (SymbolSet set : {SymbolSet::WindowsLatin1, SymbolSet::Pc8, SymbolSet::WindowsLatin2})
        for (unsigned byte = 128; byte < 256; ++byte)
            addPrinted(index, set, static_cast<uint8_t>(byte));
    std::sort(
        index.entries, index.entries + index.count,
        [](const PrinterEntry& a, const PrinterEntry& b) { return a.codePoint < b.codePoint; });
    return index;
}

// Takes the bytes of a UTF-8 text from the first one that is ASCII with nothing open.
void takeUtf8Byte(Utf8Check& check, uint8_t byte)
{
    if (check.needed > 0) {
        if (byte < check.low || byte > check.high) {
            check.wellFormed = false;
            return;
        }
        // The lead's narrowed range held for the second byte alone; later ones may be anything
        // from 80 to BF.
        check.low = 0x80;
        check.high = 0xBF;
        // Set when the last byte arrives, so a text that ends inside its sole sequence doesn't
        // count as holding a high character.
        if (--check.needed == 0)
            check.highSeen = true;
        return;
    }
    const Utf8Lead lead = kLeads[byte];
    if (lead.length == 0) {
        check.wellFormed = false;
        return;
    }
    // The length is at least 2 here, since checkUtf8Stretch stops before an ASCII byte with
    // nothing open. E0 leaves 2 bytes due, the next one from A0 to BF.
    check.needed = static_cast<uint8_t>(lead.length - 1);
    check.low = lead.low;
    check.high = lead.high;
}

// Bytes at bytes[0..count) below 128 from the start, 16 at a time while 16 are there.
size_t asciiRun(const uint8_t* bytes, size_t count)
{
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t at = 0;
    while (count - at >= 16) {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, bytes + at, 8);
        std::memcpy(&second, bytes + at + 8, 8);
        if (((first | second) & kHighBits) != 0)
            break;
        at += 16;
    }
    while (at < count && bytes[at] < 0x80)
        ++at;
    return at;
}

#if defined(__SSE2__)

// Checks bytes[0..count) 16 at a time while each block holds ASCII bytes and sequences of
// two bytes only (Greek, Cyrillic, Hebrew, Arabic and the accented Latin letters, with
// their spaces and punctuation), check.needed 0 to begin with; returns the bytes checked.
// In a block, each continuation byte (top bits 10) follows a lead byte from C2 to DF
// (top bits 110, and not C0 or C1), the block before's last one included, and each such
// lead byte is followed by one; the lead that ends the last block checked is left open.
size_t checkTwoByteBlocks(Utf8Check& check, const uint8_t* bytes, size_t count)
{
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i top3 = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i low4 = _mm_set1_epi8(0x1E);
    const __m128i zero = _mm_setzero_si128();
    unsigned open = 0;  // the block before ended with a lead byte
    size_t at = 0;
    while (count - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
        const auto follows = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(block, top2), _mm_set1_epi8(static_cast<char>(0x80)))));
        const auto leads = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(block, low4), zero),
                                               _mm_cmpeq_epi8(_mm_and_si128(block, top3), top2))));
        if ((leads | follows) != high || follows != (((leads << 1) | open) & 0xFFFFu))
            break;
        check.highSeen = check.highSeen || leads != 0 || open != 0;
        open = leads >> 15;
        at += 16;
    }
    if (open != 0) {
        // The lead that ends the last block checked: its continuation is due.
        check.needed = 1;
        check.low = 0x80;
        check.high = 0xBF;
    }
    return at;
}

#else

size_t checkTwoByteBlocks(Utf8Check&, const uint8_t*, size_t) { return 0; }

#endif

// Appends a code point (up to U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint)
{
    char bytes[4];
    out.append(bytes, encodeUtf8(codePoint, bytes));
}

// The columns of the character of a shown text at bytes[0..available) (from 128 up, in
// UTF-8), and its length in bytes.
uint8_t shownColumns(const uint8_t* bytes, size_t available, size_t& length)
{
    const DecodedCharacter character = decodeCharacter(TextEncoding::Utf8, bytes, available);
    length = character.length;
    return printerCharacter(character, true).columns;
}

}  // namespace

// On false, encoding is left as it was.
bool parseCharset(std::string_view value, TextEncoding& encoding)
{
    if (value.empty()) {
        encoding = TextEncoding::None;
        return true;
    }
    for (const CharsetName& known : kCharsetNames) {
        if (equalsIgnoringCase(value, known.name)) {
            encoding = known.encoding;
            return true;
        }
    }
    return false;
}

DecodedCharacter decodeCharacter(TextEncoding encoding, const uint8_t* bytes, size_t available)
{
    if (encoding != TextEncoding::Utf8 || bytes[0] < 0x80)
        return characterOf(bytes, 1, codePageCharacter(encoding, bytes[0]), false);
    return utf8CharacterOf(bytes, readUtf8(bytes, available));
}

bool nextCharacter(TextDecoder& decoder, const uint8_t* bytes, size_t count, size_t& at,
                   DecodedCharacter& character)
{
    // Held bytes precede this buffer in the text, so they must be used up before it is read
    // directly.
    if (decoder.heldCount > 0)
        return characterBehindHeld(decoder, bytes, count, at, character);
    if (at >= count)
        return false;
    if (decoder.encoding != TextEncoding::Utf8 || bytes[at] < 0x80) {
        character = decodeCharacter(decoder.encoding, bytes + at, count - at);
    } else {
        const Utf8Read read = readUtf8(bytes + at, count - at);
        if (read.status == Utf8Status::Truncated) {
            holdRest(decoder, bytes + at, count - at);
            at = count;
            return false;
        }
        character = utf8CharacterOf(bytes + at, read);
    }
    at += character.length;
    return true;
}

// Gives one byte per call, so the caller repeats it until false: E2 82 left over comes out as two
// raw characters.
bool finishCharacters(TextDecoder& decoder, DecodedCharacter& character)
{
    if (decoder.heldCount == 0)
        return false;
    character = dropHeldByte(decoder);
    return true;
}

PrinterCharacter printerCharacter(char32_t codePoint, bool everyCharacter)
{
    static const PrinterIndex index = buildPrinterIndex();
    if (codePoint < 128)
        return {};
    const PrinterEntry* end = index.entries + index.count;
    const PrinterEntry* found = std::lower_bound(
        index.entries, end, codePoint,
        [](const PrinterEntry& entry, char32_t wanted) { return entry.codePoint < wanted; });
    if (found != end && found->codePoint == codePoint)
        return found->printed;
    if (!everyCharacter || codePoint < 0xA0)
        return {};
    return {true, SymbolSet::Unicode, 0, unicodeColumns(codePoint), codePoint};
}

const PrinterCharacter* twoBytePrinterCharacters(bool everyCharacter)
{
    constexpr char32_t kFirst = 0x80, kEnd = 0x800;
    static const auto tables = [] {
        auto made = std::make_unique<std::array<PrinterCharacter, kEnd - kFirst>[]>(2);
        for (char32_t c = kFirst; c < kEnd; ++c)
            for (size_t every = 0; every < 2; ++every)
                made[every][c - kFirst] = printerCharacter(c, every != 0);
        return made;
    }();
    return tables[everyCharacter ? 1 : 0].data();
}

size_t encodeUtf8(char32_t codePoint, char* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    const size_t length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    constexpr unsigned kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = static_cast<char>(kLeadBits[length] | (codePoint >> (6 * (length - 1))));
    for (size_t at = 1; at < length; ++at)
        out[at] = static_cast<char>(0x80 | ((codePoint >> (6 * (length - 1 - at))) & 0x3F));
    return length;
}

void checkUtf8(Utf8Check& check, const uint8_t* bytes, size_t count)
{
    size_t at = 0;
    while (at < count && check.wellFormed) {
        if (check.needed == 0 && count - at >= 16) {
            const size_t blocks = checkTwoByteBlocks(check, bytes + at, count - at);
            at += blocks;
            if (blocks > 0)
                continue;
        }
        if (check.needed == 0 && bytes[at] < 0x80) {
            at += asciiRun(bytes + at, count - at);
            continue;
        }
        // A stretch that blocks do not check (a sequence of three or four bytes, one left
        // open, a malformed one), then blocks again from the next ASCII byte.
        at += checkUtf8Stretch(check, bytes + at, count - at);
    }
}

size_t checkUtf8Stretch(Utf8Check& check, const uint8_t* bytes, size_t count)
{
    size_t at = 0;
    while (at < count && check.wellFormed) {
        if (check.needed == 0) {
            if (bytes[at] < 0x80)
                return at;
            // A whole sequence in one step: the usual two bytes, or any other length.
            if (bytes[at] >= 0xC2 && bytes[at] <= 0xDF && count - at >= 2 &&
                (bytes[at + 1] & 0xC0) == 0x80) {
                check.highSeen = true;
                at += 2;
                continue;
            }
            const size_t whole = wholeUtf8Sequence(bytes + at, count - at);
            if (whole > 0) {
                check.highSeen = true;
                at += whole;
                continue;
            }
        }
        // A sequence left open by the last stretch, malformed, or cut by the end: byte
        // by byte.
        takeUtf8Byte(check, bytes[at++]);
    }
    return check.wellFormed ? at : count;
}

std::string inCapitals(std::string_view name, TextEncoding encoding)
{
    if (encoding == TextEncoding::None)
        return std::string(name);
    std::string shown;
    shown.reserve(name.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    for (size_t at = 0; at < name.size();) {
        const DecodedCharacter character = decodeCharacter(encoding, bytes + at, name.size() - at);
        at += character.length;
        const char32_t capital = character.raw || character.codePoint < 128
                                     ? character.codePoint
                                     : simpleCapital(character.codePoint);
        uint8_t byte = 0;
        if (capital == character.codePoint) {
            shown.append(reinterpret_cast<const char*>(character.bytes), character.length);
        } else if (encoding == TextEncoding::Utf8) {
            appendUtf8(shown, capital);
        } else if (encoding == TextEncoding::Latin1 ? capital < 256
                                                    : codePageByte(encoding, capital, byte)) {
            shown += static_cast<char>(encoding == TextEncoding::Latin1 ? capital : byte);
        } else {
            shown.append(reinterpret_cast<const char*>(character.bytes), character.length);
        }
    }
    return shown;
}

std::string shownInEncoding(std::string_view text, TextEncoding encoding, bool everyCharacter)
{
    if (encoding == TextEncoding::None)
        return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const DecodedCharacter character = decodeCharacter(encoding, bytes + at, text.size() - at);
        at += character.length;
        if (character.codePoint < 128 && !character.raw)
            shown += static_cast<char>(character.codePoint);
        else if (printerCharacter(character, everyCharacter).printable)
            appendUtf8(shown, character.codePoint);
        else
            shown += '?';
    }
    return shown;
}

size_t shownLength(std::string_view shown, TextEncoding encoding)
{
    if (encoding == TextEncoding::None)
        return shown.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(shown.data());
    size_t columns = 0;
    for (size_t at = 0; at < shown.size();) {
        size_t length = 1;
        columns += bytes[at] < 0x80 ? 1u : shownColumns(bytes + at, shown.size() - at, length);
        at += length;
    }
    return columns;
}

std::string_view shownPrefix(std::string_view shown, size_t count, TextEncoding encoding)
{
    if (encoding == TextEncoding::None)
        return shown.substr(0, count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(shown.data());
    size_t columns = 0;
    for (size_t at = 0; at < shown.size();) {
        size_t length = 1;
        const size_t more =
            bytes[at] < 0x80 ? 1u : shownColumns(bytes + at, shown.size() - at, length);
        if (columns + more > count)
            return shown.substr(0, at);
        columns += more;
        at += length;
    }
    return shown;
}
