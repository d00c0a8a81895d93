// The listing style kept from file to file: every setting it follows, changed between two
// files, gives the style of the new settings, and changed back, the old one again.
#include "listing/listing_style.h"
#include "listing/settings_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A feature of a style that one setting decides, as text.
using Probe = std::function<std::string(const ListingStyle&)>;

struct StyleCase {
    const char* setting;
    std::function<void(ListingSettings&)> change;
    Probe probe;
    std::string before;  // with the defaults
    std::string after;   // with the setting changed
};

std::string yesNo(bool value) { return value ? "yes" : "no"; }

// The text that a non-printing character 1 is shown as.
std::string codeValueOfOne(const ListingStyle& style)
{
    char text[kMostCodeValue] = {};
    LinePlace at{1, 1};
    const char* const end = putCodeValue(text, at, style, 1);
    return std::string(static_cast<const char*>(text), end) + " +" + std::to_string(at.column - 1);
}

TEST(StyleCache, EachSettingItFollowsGivesANewStyle)
{
    const std::vector<StyleCase> cases = {
        {"TABS=4", [](ListingSettings& s) { s.tabWidth = 4; },
         [](const ListingStyle& style) { return std::to_string(columnAfterTab(style, 2)); }, "9",
         "5"},
        {"WIDTH=10", [](ListingSettings& s) { s.lineWidth = 10; },
         [](const ListingStyle& style) { return yesNo(beyondWidth(style, 11)); }, "no", "yes"},
        {"HEIGHT=40", [](ListingSettings& s) { s.pageHeight = 40; },
         [](const ListingStyle& style) { return yesNo(rowLeftOnHalf(style, 40)); }, "yes", "no"},
        {"CODES=H", [](ListingSettings& s) { s.codesMode = 'h'; }, codeValueOfOne,
         "\033&dD  1\033&d@  +5", "\033&dD 1\033&d@  +4"},
        {"CODES=N", [](ListingSettings& s) { s.codesMode = 'n'; }, codeValueOfOne,
         "\033&dD  1\033&d@  +5", " +0"},
        {"MASK=127", [](ListingSettings& s) { s.charMask = 127; },
         [](const ListingStyle& style) { return std::to_string(style.charMask); }, "255", "127"},
        {"NEWLINE=120", [](ListingSettings& s) { s.extraNewline = 'x'; },
         [](const ListingStyle& style) {
             return yesNo(style.classOf[static_cast<unsigned char>('x')] == CharClass::LineEnd);
         },
         "no", "yes"},
        {"PRINTER=", [](ListingSettings& s) { s.rawPrinter = 1; },
         [](const ListingStyle& style) {
             return yesNo(style.numbered) + " [" + std::string(style.marker) + "]";
         },
         "yes [ =>  ]", "no []"},
        {"TARNEL_CHARSET=utf-8", [](ListingSettings& s) { s.encoding = TextEncoding::Utf8; },
         [](const ListingStyle& style) { return yesNo(style.encoding == TextEncoding::Utf8); },
         "no", "yes"},
    };
    // One cache for every case, as one run keeps it: each file's settings are found again.
    StyleCache cache;
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.setting);
        ListingSettings settings;
        EXPECT_EQ(c.probe(cachedListingStyle(cache, settings)), c.before);
        c.change(settings);
        EXPECT_EQ(c.probe(cachedListingStyle(cache, settings)), c.after);
        EXPECT_EQ(c.probe(cachedListingStyle(cache, ListingSettings{})), c.before);
    }
}

}  // namespace
