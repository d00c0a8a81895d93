// The input of the listing's fuzz targets: its first bytes choose the settings and the
// kind of job as the tests' generator draws them (one byte a choice, two for a choice
// among more than 256), and, seldom, that the file is the rest of the input repeated; the
// rest is the file to list.
#pragma once

#include "tests/support/listing_choices.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ListingInput {
    testsupport::ListingChoices choices;  // the footer label is FUZZLABEL
    bool repeated = false;                // one input in 512
    std::string_view file;
};

inline ListingInput readListingInput(const uint8_t* data, size_t size)
{
    testsupport::ByteDraw draw{data, size};
    ListingInput input;
    input.choices = testsupport::drawListingChoices(draw);
    input.choices.settings.label = "FUZZLABEL";
    input.choices.settings.labelSet = true;
    input.repeated = draw(512) == 0x155;  // neither zeros nor a run of 255
    if (size > draw.used)
        input.file =
            std::string_view(reinterpret_cast<const char*>(data) + draw.used, size - draw.used);
    return input;
}
