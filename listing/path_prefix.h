// The prefix of a DOS path text, by one rule for the file masks and the index name: every
// backslash is written as '/' in the text itself, and the prefix (drive and directory)
// ends after the last ':' or separator. splitMask gives a mask's drive and directory
// texts; pathPrefix the parts of any such text.
#pragma once

#include <cstddef>
#include <string>

// Where the prefix of a path ends: its drive after the last ':' (0 without one), the whole
// prefix after the last ':' or separator, whichever is later (0 without either).
struct PathPrefix {
    size_t driveEnd = 0;
    size_t end = 0;
};

// Which characters separate the directories of a path text.
enum class Separators : bool {
    BothSlashes,    // '\' and '/' as typed: a file mask
    BackslashOnly,  // '\' alone: the index name, whose '/' as typed stays in its name
};

// Writes the backslashes of path as '/' and gives where its prefix ends.
PathPrefix pathPrefix(std::string& path, Separators separators);

// The drive and directory texts of a file mask.
struct MaskParts {
    std::string drive;      // up to and including the last ':', or empty
    std::string directory;  // after the drive, up to and including the last '/', or empty
};

// Turns the backslashes of mask into '/' (in the text itself) and gives its two texts.
MaskParts splitMask(std::string& mask);
