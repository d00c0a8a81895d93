// A line number kept as its "%5d " text: the next number is one carry along the digits
// rather than a division per digit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

struct DecimalCounter {
    static constexpr int kSize = 24;  // 20 characters of an int64 and the blank, with room
    static constexpr size_t kShortField = 8;  // this many bytes can always be read from a field
    char text[kSize + kShortField] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int first = kSize - 2;  // where the digits (or the sign) begin
    int64_t value = 0;
};

namespace decimal_counter_detail {

inline void setTo(DecimalCounter& counter, int64_t value)
{
    DecimalCounter fresh;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int at = DecimalCounter::kSize - 1;
    do {
        fresh.text[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        fresh.text[--at] = '-';
    fresh.first = at;
    fresh.value = value;
    counter = fresh;
}

inline void increment(DecimalCounter& counter)
{
    int at = DecimalCounter::kSize - 2;
    while (counter.text[at] == '9') {
        counter.text[at] = '0';
        --at;
    }
    if (at < counter.first) {
        counter.text[at] = '1';
        counter.first = at;
    } else {
        ++counter.text[at];
    }
    ++counter.value;
}

}  // namespace decimal_counter_detail

// "%5d " of value: right-aligned in five places and a blank, wider when it needs to be.
// Counting up by one is a carry in the text; any other value is formatted afresh.
inline std::string_view decimalField(DecimalCounter& counter, int64_t value)
{
    constexpr int kShortStart = DecimalCounter::kSize - 6;  // "%5d " of up to five digits
    constexpr int kLastDigit = DecimalCounter::kSize - 2;
    if constexpr (std::endian::native == std::endian::little) {
        // The usual step, the last digit up by one, on the field's eight bytes at once: the
        // field is then read back as it was stored, in one piece.
        // Five digits at most, so the value is far from overflowing.
        if (counter.first >= kShortStart && counter.value >= 0 && value == counter.value + 1 &&
            counter.text[kLastDigit] != '9') {
            uint64_t word;
            std::memcpy(&word, counter.text + kShortStart, sizeof word);
            word += uint64_t{1} << (8 * (kLastDigit - kShortStart));
            std::memcpy(counter.text + kShortStart, &word, sizeof word);
            counter.value = value;
            return std::string_view(counter.text + kShortStart, 6);
        }
    }
    if (counter.value >= 0 && counter.value < std::numeric_limits<int64_t>::max() &&
        value == counter.value + 1)
        decimal_counter_detail::increment(counter);
    else if (value != counter.value)
        decimal_counter_detail::setTo(counter, value);
    const int begin = counter.first < kShortStart ? counter.first : kShortStart;
    return std::string_view(counter.text + begin,
                            static_cast<size_t>(DecimalCounter::kSize - begin));
}
