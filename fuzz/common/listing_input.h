// The input of the listing's fuzz targets: its first ten bytes choose settings that the
// option reader can give (and an encoding, for the targets that list under one), the rest
// is the file to list.
#pragma once

#include "listing/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct ListingInput {
    ListingSettings settings;
    uint8_t spareBits = 0;  // the high four bits of the sixth byte, which choose nothing here
    uint8_t startByte = 0;  // the ninth byte, which chooses START=
    TextEncoding encoding = TextEncoding::None;  // by the fourth byte's high bits; not set
    bool everyCharacter = false;  // the job carries every character (one rendered as PDF),
                                  // by those bits too
    std::string_view file;
};

inline constexpr size_t kListingSettingBytes = 10;

// Width, height, tabs, codes, newline, raw printer, pages, mask, start and stop from the
// first ten bytes (zeros where the input is shorter); the footer label is FUZZLABEL.
inline ListingInput readListingInput(const uint8_t* data, size_t size)
{
    uint8_t b[kListingSettingBytes] = {};
    std::copy_n(data, std::min(size, kListingSettingBytes), b);
    ListingInput input;
    ListingSettings& settings = input.settings;
    settings.lineWidth = static_cast<int16_t>(1 + b[0] % 80);
    settings.pageHeight = static_cast<int16_t>(1 + b[1] % 69);
    settings.tabWidth = static_cast<int16_t>(1 + b[2] % 39);
    settings.codesMode = "dhon"[b[3] % 4];
    settings.extraNewline = static_cast<int16_t>((b[5] & 1) != 0 ? 257 : b[4]);
    settings.rawPrinter = static_cast<int16_t>((b[5] >> 1) & 1);
    settings.pagesMode = "aoea"[(b[5] >> 2) & 3];
    const auto mask = static_cast<uint16_t>(b[6] | (b[7] << 8));
    settings.charMask = mask != 0 ? mask : 255;
    settings.startPage = static_cast<uint16_t>(1 + b[8] % 4);
    settings.stopPage = static_cast<uint16_t>(b[9] == 255 ? kNoStopPage : 1 + b[9] % 8);
    settings.printerInit[0] = '\0';  // a raw job then holds form feeds only between halves
    settings.label = "FUZZLABEL";
    settings.labelSet = true;
    input.spareBits = static_cast<uint8_t>(b[5] >> 4);
    constexpr TextEncoding kEncodings[] = {TextEncoding::None,   TextEncoding::Utf8,
                                           TextEncoding::Latin1, TextEncoding::Cp1252,
                                           TextEncoding::Cp437,  TextEncoding::Cp1250};
    input.encoding = kEncodings[(b[3] >> 2) % 6];
    input.everyCharacter = ((b[3] >> 2) / 6) % 2 != 0;
    input.startByte = b[8];
    if (size > kListingSettingBytes)
        input.file = std::string_view(reinterpret_cast<const char*>(data) + kListingSettingBytes,
                                      size - kListingSettingBytes);
    return input;
}
