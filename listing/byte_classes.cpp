// Byte classes of the listing: the plain-byte table and the scan of plain runs.
#include "listing/byte_classes.h"

#include <algorithm>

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

size_t plainRunByTable(const PlainBytes& classes, const char* bytes, size_t available, size_t limit)
{
    const size_t end = std::min(available, limit);
    size_t count = 0;
    while (count < end && classes.plain[static_cast<unsigned char>(bytes[count])])
        ++count;
    return count;
}
