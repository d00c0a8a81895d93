// Find First / Find Next of the DOS host: the mask's last component is a DOS wildcard
// pattern (matched ignoring ASCII case), the rest names the directory. Only ordinary
// files are found (symbolic links to regular files included, hidden names never), in
// ascending byte order of their names, given in capitals with 64-bit sizes, the DOS
// packed time and date and the host path of the very file found.
#pragma once

#include "host/dos/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// Reads the names a host folder holds (any order, "." and ".." may be among them).
// False when the folder cannot be read. Called with context (a test's own, say).
struct FolderReader {
    bool (*readNames)(void* context, const std::string& hostDirectory,
                      std::vector<std::string>& names) = nullptr;
    void* context = nullptr;
};

// The host's reader: opendir and readdir.
FolderReader hostFolderReader();

// What one folder offers a search: its names that can be found (hidden ones left out),
// in ascending byte order, and, made when a pattern without wildcards first asks, the
// positions of those names in order of their DOS fields in capitals.
struct FolderListing {
    bool readable = false;
    std::vector<std::string> names;
    bool indexed = false;
    std::vector<std::pair<std::string, size_t>> byFields;  // (fields in capitals, position)
};

// The folders that the searches of one run have read, by host path: each folder is read
// once, when a search first looks into it, and its listing serves every later search.
struct FolderListings {
    FolderReader reader = hostFolderReader();
    std::map<std::string, FolderListing> folders;
};

// The state of one search between its calls.
struct DirSearch {
    std::string hostDirectory;
    FolderListing ownListing;               // the folder as read for this search alone
    const FolderListing* shared = nullptr;  // else the run's listing of the folder
    std::vector<size_t> matches;            // positions of the matching names, ascending
    size_t next = 0;
};

// Starts a search for mask (a DOS path whose last component may hold * and ?), reading
// the folder anew. attributes is the DOS attribute mask; the host has no hidden, system
// or volume entries and never reports directories, so only ordinary files are found.
// False when nothing (more) is found: no match, or a drive or directory that does not exist.
bool findFirst(DirSearch& search, std::string_view mask, uint16_t attributes, FoundFile& found);

// The same search over the listings of folders: a folder that folders has read already
// is not read again, so many masks in one folder cost one reading. The files found and
// their order are those of the search above (as the folder was when it was read).
bool findFirst(DirSearch& search, FolderListings& folders, std::string_view mask,
               uint16_t attributes, FoundFile& found);

// Continues the search. False when no further file is found.
bool findNext(DirSearch& search, FoundFile& found);

// True when hostPath names a regular file (through links), whose identity is then set.
bool regularFileIdentity(const std::string& hostPath, FileIdentity& identity);

// True when name matches the DOS wildcard pattern, ignoring ASCII case.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// DOS packed time and date of a moment (seconds since 1970) in local time, held to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void packDosTime(int64_t seconds, uint16_t& time, uint16_t& date);
