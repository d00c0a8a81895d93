// Byte classes of the listing: the plain-byte table and the scan of plain runs.
#include "listing/byte_classes.h"

#include "listing/settings.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PlainBytes buildPlainBytes(uint16_t charMask, int extraNewline)
{
    PlainBytes classes;
    classes.clearedByMask = static_cast<uint8_t>(~charMask & 0xFF);
    if (extraNewline >= 32 && extraNewline <= 126)
        classes.extraLineEnd = extraNewline;
    for (int b = 32; b <= 126; ++b)
        classes.plain[b] = (b & charMask) == b && b != classes.extraLineEnd;
    return classes;
}

PlainBytes buildPlainBytes(const ListingSettings& settings)
{
    return buildPlainBytes(settings.charMask, settings.extraNewline);
}

size_t plainRunByTable(const PlainBytes& classes, const char* bytes, size_t available,
                       size_t limit)
{
    const size_t end = std::min(available, limit);
    size_t count = 0;
    while (count < end && classes.plain[static_cast<unsigned char>(bytes[count])])
        ++count;
    return count;
}

#if defined(__SSE2__)

namespace {

// The bits of the bytes of block that are not plain, one bit per byte.
inline unsigned notPlainBits(__m128i block, __m128i cleared, __m128i extra)
{
    // Signed compares: bytes 128 to 255 are negative, so this keeps 32 to 126.
    __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(31)),
                                      _mm_cmplt_epi8(block, _mm_set1_epi8(127)));
    __m128i kept = _mm_cmpeq_epi8(_mm_and_si128(block, cleared), _mm_setzero_si128());
    __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(block, extra), _mm_and_si128(printable, kept));
    return ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
}

}  // namespace

size_t plainRun(const PlainBytes& classes, const char* bytes, size_t available, size_t limit)
{
    const __m128i cleared = _mm_set1_epi8(static_cast<char>(classes.clearedByMask));
    // A printable extra line end is matched as such; without one, 0 matches no printable byte.
    const __m128i extra = _mm_set1_epi8(static_cast<char>(std::max(classes.extraLineEnd, 0)));
    size_t at = 0;
    while (at < limit && available - at >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        unsigned stops = notPlainBits(block, cleared, extra);
        if (stops != 0)
            return std::min(limit, at + static_cast<size_t>(__builtin_ctz(stops)));
        at += 16;
    }
    if (at >= limit)
        return limit;
    return at + plainRunByTable(classes, bytes + at, available - at, limit - at);
}

#else

size_t plainRun(const PlainBytes& classes, const char* bytes, size_t available, size_t limit)
{
    return plainRunByTable(classes, bytes, available, limit);
}

#endif
