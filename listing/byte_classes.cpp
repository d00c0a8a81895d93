// Byte classes of the listing: the plain-byte table and the scan of plain runs.
#include "listing/byte_classes.h"

#include <algorithm>

PlainBytes buildPlainBytes(uint16_t charMask, int extraNewline)
{
    PlainBytes classes;
    classes.clearedByMask = static_cast<uint8_t>(~charMask & 0xFF);
    if (isPrintable(extraNewline))
        classes.extraLineEnd = extraNewline;
    for (int b = kFirstPrintable; b <= kLastPrintable; ++b)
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
