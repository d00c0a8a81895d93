// Find First / Find Next of the DOS host: the mask's last component is a DOS wildcard
// pattern (matched ignoring ASCII case), the rest names the directory. Only ordinary
// files are found (symbolic links to regular files included, hidden names never), in
// ascending byte order of their names, given in capitals with 64-bit sizes, the DOS
// packed time and date and the host path of the very file found.
#pragma once

#include "host/dos/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS file attribute bits as the search record reports them.
constexpr uint8_t kAttributeReadOnly = 0x01;
constexpr uint8_t kAttributeArchive = 0x20;

// What a successful search call reports about the file found.
struct FoundFile {
    uint8_t attributes = 0;  // read-only and archive bits
    uint16_t time = 0;       // DOS packed time of the last change
    uint16_t date = 0;       // DOS packed date of the last change
    int64_t size = 0;        // bytes
    std::string name;        // the found name in capitals, whole
    std::string hostPath;    // the host file that was found
    FileIdentity identity;   // device and inode of that file
};

// The state of one search between its calls.
struct DirSearch {
    std::string hostDirectory;
    std::vector<std::string> candidates;  // matching names on disk, in byte order
    size_t next = 0;
};

// Starts a search for mask (a DOS path whose last component may hold * and ?).
// attributes is the DOS attribute mask; the host has no hidden, system or volume
// entries and never reports directories, so only ordinary files are found.
// False when nothing (more) is found: no match, or a drive or directory that does not exist.
bool findFirst(DirSearch& search, std::string_view mask, uint16_t attributes, FoundFile& found);

// Continues the search. False when no further file is found.
bool findNext(DirSearch& search, FoundFile& found);

// True when hostPath names a regular file (through links), whose identity is then set.
bool regularFileIdentity(const std::string& hostPath, FileIdentity& identity);

// True when name matches the DOS wildcard pattern, ignoring ASCII case.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// DOS packed time and date of a moment (seconds since 1970) in local time, held to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void packDosTime(int64_t seconds, uint16_t& time, uint16_t& date);
