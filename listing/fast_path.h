// The listing's fast path: listFast lists the bytes that wait in the read buffer straight
// into the output buffer, as far as the plain path would list them the same way without
// the page layout, and hands the rest back.
#pragma once

#include <cstddef>
#include <cstdint>

struct InStream;
struct ListingStyle;
struct PageState;
struct Utf8Watch;

// Lists from the read position of in onto page's current stream, at most most bytes,
// moving the page's column, row and line number on, and shows watch each byte from 128 up
// that it meets; returns the characters it took, one a byte (none when the style or the
// page's column rules the fast path out).
int64_t listFast(PageState& page, const ListingStyle& style, InStream& in, Utf8Watch& watch,
                 size_t most = SIZE_MAX);
