// Byte classes of the listing: which bytes of a file are plain printable text, copied to
// the listing as they stand, under the settings' mask and extra line end. buildPlainBytes
// makes the table once; plainRun measures runs of such bytes, with SSE2 where there is
// SSE2 and a table walk elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

struct ListingSettings;

// The bytes that need no care: printable (32 to 126) after the mask, left as they are by
// the mask, not the extra line end. CR and byte 26 are never plain, so the DOS text
// reading leaves a plain run as it stands.
struct PlainBytes {
    bool plain[256] = {};
    uint8_t clearedByMask = 0;  // the bits that the mask clears
    int extraLineEnd = -1;      // a printable extra line end, else -1
};

PlainBytes buildPlainBytes(uint16_t charMask, int extraNewline);
PlainBytes buildPlainBytes(const ListingSettings& settings);

// Length of the run of plain bytes at the start of bytes[0..available), at most limit.
size_t plainRun(const PlainBytes& classes, const char* bytes, size_t available, size_t limit);

// The same by the table alone, byte by byte (the portable path, and the reference).
size_t plainRunByTable(const PlainBytes& classes, const char* bytes, size_t available,
                       size_t limit);
