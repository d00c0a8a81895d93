// Small writers shared by the listing modules: console messages built of fixed texts,
// values and numbers, and the two-digit fields of times and dates.
#pragma once

#include "listing/listing_run.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

inline void say(ListingRun& run, std::string_view text) { streamWrite(run.console, text); }

inline void sayText(ListingRun& run, std::string_view before, std::string_view text,
                    std::string_view after = {})
{
    streamWrite(run.console, before);
    streamWrite(run.console, text);
    streamWrite(run.console, after);
}

inline void sayNumber(ListingRun& run, std::string_view before, int64_t value,
                      std::string_view after = {})
{
    streamWrite(run.console, before);
    putSigned(run.console, value);
    streamWrite(run.console, after);
}

// "%02d"
inline void putTwoDigits(OutStream& stream, int value) { putSigned(stream, value, 2, false, true); }

// "%02d" fields with one separator character between each two: values {14, 25} with
// separators ":" give "14:25".
inline void putTwoDigitFields(OutStream& stream, std::initializer_list<int> values,
                              std::string_view separators)
{
    size_t at = 0;
    for (int value : values) {
        if (at > 0)
            streamPut(stream, separators[at - 1]);
        putTwoDigits(stream, value);
        ++at;
    }
}
