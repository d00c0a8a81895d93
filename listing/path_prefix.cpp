// The prefix of a DOS path text: the masks' drive and directory, the index name's prefix.
#include "listing/path_prefix.h"

PathPrefix pathPrefix(std::string& path, Separators separators)
{
    const bool typedSlashSeparates = separators == Separators::BothSlashes;
    PathPrefix prefix;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\')
            path[i] = '/';
        if (c == ':')
            prefix.driveEnd = i + 1;
        if (c == ':' || c == '\\' || (c == '/' && typedSlashSeparates))
            prefix.end = i + 1;
    }
    return prefix;
}

MaskParts splitMask(std::string& mask)
{
    const PathPrefix prefix = pathPrefix(mask, Separators::BothSlashes);
    MaskParts parts;
    parts.drive.assign(mask, 0, prefix.driveEnd);
    parts.directory.assign(mask, prefix.driveEnd, prefix.end - prefix.driveEnd);
    return parts;
}
