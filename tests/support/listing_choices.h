// Random listing settings, one generator for the test and the fuzz targets that list
// files under any settings: drawListingChoices draws settings that the option reader can
// give (and an encoding), with the common values more often than the rest, and the kind
// of job, from a source of choices. The test draws from a seeded generator (RandomDraw),
// the fuzz targets from their input's bytes (ByteDraw).
#pragma once

#include "listing/settings_record.h"

#include <cstddef>
#include <cstdint>
#include <random>

namespace testsupport {

// The settings of one listing and the job it is in.
struct ListingChoices {
    ListingSettings settings;     // the encoding among them; the footer label none
    bool everyCharacter = false;  // the job carries every character (one rendered as PDF)
    bool seeSuppressed = false;   // the sheets that are not printed are seen
};

// Choices from a seeded generator: each uniform among its values.
struct RandomDraw {
    std::mt19937& random;
    int operator()(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
};

// Choices from bytes: one byte a choice among up to 256 values, two among more; zeros
// past the end. used counts the bytes taken, whether they were there or not.
struct ByteDraw {
    const uint8_t* data;
    size_t size;
    size_t used = 0;
    int operator()(int count)
    {
        unsigned value = next();
        if (count > 256)
            value |= next() << 8;
        return static_cast<int>(value % static_cast<unsigned>(count));
    }
    unsigned next()
    {
        const unsigned byte = used < size ? data[used] : 0u;
        ++used;
        return byte;
    }
};

// One value of values, by draw.
template <typename Draw, typename T, size_t N> T drawFrom(Draw& draw, const T (&values)[N])
{
    return values[draw(static_cast<int>(N))];
}

// Every choice is drawn whatever the others came to, so that a ByteDraw always takes the
// same bytes for them. Zeros (an input shorter than the choices) choose the common
// values, and so do the runs of 255 that a fuzzer likes to write: the rarer choices are
// made by other values.
template <typename Draw> ListingChoices drawListingChoices(Draw& draw)
{
    ListingChoices choices;
    ListingSettings& s = choices.settings;
    s.lineWidth = static_cast<int16_t>(1 + draw(80));
    s.pageHeight = static_cast<int16_t>(1 + draw(69));
    s.tabWidth = static_cast<int16_t>(1 + draw(39));
    s.codesMode = "dhon"[draw(4)];
    // NEWLINE=: none most often, a byte of a class of its own or any byte.
    constexpr int16_t kNewlines[] = {257, 257, 257, 0,   8,    9,   10, 12,
                                     13,  26,  'x', ' ', '\t', 127, 200};
    const bool anyNewline = draw(4) == 2;
    const auto newline = static_cast<int16_t>(draw(256));
    const int16_t listedNewline = drawFrom(draw, kNewlines);
    s.extraNewline = anyNewline ? newline : listedNewline;
    // MASK=: none most often, masks that clear a bit of the text or of bytes from 128 up,
    // wider ones, or any that the option takes.
    constexpr uint16_t kMasks[] = {255, 255, 255, 127, 0xFE, 0xDF, 0xF7, 0x1FF, 0xFFFF};
    const bool anyMask = draw(4) == 2;
    const auto mask = static_cast<uint16_t>(1 + draw(0xFFFF));
    const uint16_t listedMask = drawFrom(draw, kMasks);
    s.charMask = anyMask ? mask : listedMask;
    s.rawPrinter = static_cast<int16_t>(draw(8) == 5 ? 1 : 0);
    s.printerInit[0] = '\0';  // a raw job then holds form feeds only between halves
    s.pagesMode = "aaoe"[draw(4)];
    // START= and STOP=: every sheet most often, else a range near the first sheets.
    const bool firstSheet = draw(4) == 2;
    const auto start = static_cast<uint16_t>(1 + draw(4));
    s.startPage = firstSheet ? start : uint16_t{1};
    const bool lastSheet = draw(2) != 0;
    const auto stop = static_cast<uint16_t>(1 + draw(8));
    s.stopPage = lastSheet ? stop : kNoStopPage;
    constexpr TextEncoding kEncodings[] = {
        TextEncoding::None,   TextEncoding::None,   TextEncoding::Utf8,  TextEncoding::Utf8,
        TextEncoding::Latin1, TextEncoding::Cp1252, TextEncoding::Cp437, TextEncoding::Cp1250};
    s.encoding = drawFrom(draw, kEncodings);
    choices.everyCharacter = draw(2) != 0;
    choices.seeSuppressed = draw(2) != 0;
    return choices;
}

}  // namespace testsupport
