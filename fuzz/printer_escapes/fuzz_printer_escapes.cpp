// decodeEscapes, the PRINTER= text, on any source text: the result fits the 24 bytes
// of the printer's initialisation text, ends with NUL and agrees with a reference
// decoder written from the escape rules.
#include "fuzz/common/scratch.h"
#include "listing/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr size_t kDestinationSize = 24;
constexpr size_t kLongestSource = 23;

int digitOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

// The number in any base at the start of text: blanks and tabs, one sign, 0x for
// hexadecimal, 0 and an octal digit for octal, else decimal; beyond 32 bits it is held
// at 2147483647 (negated after '-'). Returns the characters read, 0 when no digit was.
size_t readNumber(std::string_view text, int64_t& value)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    std::string_view digits = text.substr(at);
    int base = 10;
    if (digits.size() >= 3 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
        digitOf(digits[2]) < 16) {
        base = 16;
        at += 2;
    } else if (digits.size() >= 2 && digits[0] == '0' && digitOf(digits[1]) < 8) {
        base = 8;
        at += 1;
    }
    const size_t first = at;
    int64_t magnitude = 0;
    for (; at < text.size() && digitOf(text[at]) < base; ++at)
        magnitude = std::min<int64_t>(magnitude * base + digitOf(text[at]), int64_t{1} << 32);
    if (at == first)
        return 0;
    const int64_t largest = negative ? int64_t{2147483648} : int64_t{2147483647};
    if (magnitude > largest)
        magnitude = 2147483647;
    value = negative ? -magnitude : magnitude;
    return at;
}

std::string referenceDecoding(std::string_view source)
{
    constexpr std::string_view kNamed = "0abfnrtv";
    constexpr char kNamedBytes[] = {0, 7, 8, 12, 10, 13, 9, 11};
    std::string out;
    size_t at = 0;
    while (at < source.size()) {
        char c = source[at++];
        if (c != '\\') {
            out += c;
            continue;
        }
        int64_t number = 0;
        size_t used = readNumber(source.substr(at), number);
        if (used > 0 && number != 0) {
            out += static_cast<char>(static_cast<uint8_t>(static_cast<uint64_t>(number)));
            at += used;
        } else if (at < source.size() && kNamed.find(source[at]) != std::string_view::npos) {
            out += kNamedBytes[kNamed.find(source[at++])];
        } else {
            out += '\\';
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both buffers are exactly as large as they must be, so any stray access shows.
    auto source = std::make_unique<char[]>(size + 1);
    std::memcpy(source.get(), data, size);
    source[size] = '\0';
    auto destination = std::make_unique<char[]>(kDestinationSize);
    std::memset(destination.get(), 0x55, kDestinationSize);

    decodeEscapes(destination.get(), source.get());

    std::string_view text(source.get());
    std::string expected = referenceDecoding(text.substr(0, kLongestSource));
    requireThat(expected.size() < kDestinationSize, "the decoded text fits");
    requireThat(std::string_view(destination.get(), expected.size()) == expected,
                "the decoding agrees with the reference");
    requireThat(destination[expected.size()] == '\0', "the decoded text ends with NUL");
    return 0;
}
