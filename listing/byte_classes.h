// Byte classes of the listing: which bytes of a file are plain printable text, copied to
// the listing as they stand, under the settings' mask and extra line end. buildPlainBytes
// makes the table once; plainRun measures runs of such bytes, with SSE2 where there is
// SSE2 and a table walk elsewhere; leadingTabs counts the tabs that begin a line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Printable: the characters from 32 to 126 (after the mask), each written as it is in one
// column. The one rule of it, for the character classes and the plain bytes.
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;
constexpr bool isPrintable(int c) { return c >= kFirstPrintable && c <= kLastPrintable; }

// The bytes that need no care: printable after the mask, left as they are by the mask, not
// the extra line end. The DOS text reading's own bytes (CR and byte 26) are not printable,
// so it leaves a plain run as it stands.
struct PlainBytes {
    bool plain[256] = {};
    uint8_t clearedByMask = 0;  // the bits that the mask clears
    int extraLineEnd = -1;      // a printable extra line end, else -1
};

// True when the plain bytes are the printable ones, all of them: the mask clears no bit
// below 128 and no printable byte ends a line.
inline bool printableOnly(const PlainBytes& classes)
{
    return (classes.clearedByMask & 0x7F) == 0 && classes.extraLineEnd < 0;
}

PlainBytes buildPlainBytes(uint16_t charMask, int extraNewline);

// The run of plain bytes at the start of bytes[0..available), at most limit, by the table
// alone, byte by byte (the portable path, and the reference).
size_t plainRunByTable(const PlainBytes& classes, const char* bytes, size_t available,
                       size_t limit);

#if defined(__SSE2__)

// The number of tabs (byte 9) that the 16 bytes at bytes begin with.
inline int leadingTabs(const char* bytes)
{
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    unsigned tabs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(9))));
    return __builtin_ctz(~tabs);
}

// The bits of the bytes of block that are not plain, one bit per byte. Printable only:
// the classes are just the printable bytes (the usual settings), one compare after a shift
// of their range to the bottom of the signed bytes.
template <bool PrintableOnly>
inline unsigned notPlainBits(__m128i block, __m128i cleared, __m128i extra)
{
    if constexpr (PrintableOnly) {
        // The printable bytes shifted to -128 and up, the last of them to kShiftedLast.
        constexpr int kShift = 128 - kFirstPrintable;
        constexpr int kShiftedLast = kLastPrintable - kFirstPrintable - 128;
        __m128i shifted = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(kShift)));
        (void)cleared;
        (void)extra;
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpgt_epi8(shifted, _mm_set1_epi8(static_cast<char>(kShiftedLast)))));
    } else {
        // Signed compares: bytes 128 to 255 are negative, so this keeps the printable ones.
        __m128i printable = _mm_and_si128(
            _mm_cmpgt_epi8(block, _mm_set1_epi8(static_cast<char>(kFirstPrintable - 1))),
            _mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(kLastPrintable + 1))));
        __m128i kept = _mm_cmpeq_epi8(_mm_and_si128(block, cleared), _mm_setzero_si128());
        __m128i plain =
            _mm_andnot_si128(_mm_cmpeq_epi8(block, extra), _mm_and_si128(printable, kept));
        return ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
    }
}

// The bits of the 64 bytes at bytes that are not plain, one bit per byte; copied to copy
// when Copy.
template <bool PrintableOnly, bool Copy>
inline uint64_t notPlainBits64(const char* bytes, char* copy, __m128i cleared, __m128i extra)
{
    uint64_t stops = 0;
    for (int block = 0; block < 4; ++block) {
        __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
        if constexpr (Copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 16 * block), bytes16);
        stops |= uint64_t{notPlainBits<PrintableOnly>(bytes16, cleared, extra)} << (16 * block);
    }
    return stops;
}

// The scan of plainRun for one kind of classes, with or without the copy.
template <bool PrintableOnly, bool Copy>
inline size_t scanPlainRun(const PlainBytes& classes, const char* bytes, size_t available,
                           size_t limit, char* copy)
{
    const __m128i cleared = _mm_set1_epi8(static_cast<char>(classes.clearedByMask));
    // A printable extra line end is matched as such; without one, 0 matches no printable byte.
    const __m128i extra = _mm_set1_epi8(static_cast<char>(std::max(classes.extraLineEnd, 0)));
    size_t at = 0;
    while (at < limit && available - at >= 64) {
        uint64_t stops = notPlainBits64<PrintableOnly, Copy>(bytes + at, Copy ? copy + at : nullptr,
                                                             cleared, extra);
        if (stops != 0)
            return std::min(limit, at + static_cast<size_t>(__builtin_ctzll(stops)));
        at += 64;
    }
    while (at < limit && available - at >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        if constexpr (Copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + at), block);
        unsigned stops = notPlainBits<PrintableOnly>(block, cleared, extra);
        if (stops != 0)
            return std::min(limit, at + static_cast<size_t>(__builtin_ctz(stops)));
        at += 16;
    }
    if (at >= limit)
        return limit;
    size_t rest = plainRunByTable(classes, bytes + at, available - at, limit - at);
    if constexpr (Copy)
        for (size_t i = 0; i < rest; ++i)
            copy[at + i] = bytes[at + i];
    return at + rest;
}

// Length of the run of plain bytes at the start of bytes[0..available), at most limit:
// 64 bytes at a time while 64 are there (most runs, a line's text, end in the first 64,
// so the loop seldom turns), then 16 at a time, the rest by the table. With a copy, the
// run is also copied to copy, which must have room for limit + 64 bytes (the bytes
// behind the run are scratch).
inline size_t plainRun(const PlainBytes& classes, const char* bytes, size_t available, size_t limit,
                       char* copy = nullptr)
{
    if (available == 0 || !classes.plain[static_cast<unsigned char>(bytes[0])])
        return 0;
    if (copy == nullptr)
        return printableOnly(classes)
                   ? scanPlainRun<true, false>(classes, bytes, available, limit, copy)
                   : scanPlainRun<false, false>(classes, bytes, available, limit, copy);
    return printableOnly(classes)
               ? scanPlainRun<true, true>(classes, bytes, available, limit, copy)
               : scanPlainRun<false, true>(classes, bytes, available, limit, copy);
}

#else

inline int leadingTabs(const char* bytes)
{
    int tabs = 0;
    while (tabs < 16 && bytes[tabs] == 9)
        ++tabs;
    return tabs;
}

inline size_t plainRun(const PlainBytes& classes, const char* bytes, size_t available, size_t limit,
                       char* copy = nullptr)
{
    size_t count = plainRunByTable(classes, bytes, available, limit);
    if (copy != nullptr)
        for (size_t i = 0; i < count; ++i)
            copy[i] = bytes[i];
    return count;
}

#endif
