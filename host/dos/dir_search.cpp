#include "host/dos/dir_search.h"

#include "common/ascii.h"
#include "host/dos/clock.h"
#include "host/dos/drives.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// One field (name or extension): ? matches any one character or nothing at the end
// of the field, * matches the rest of the field and ends the pattern field.
bool matchField(std::string_view name, std::string_view pattern)
{
    size_t at = 0;
    for (char p : pattern) {
        if (p == '*')
            return true;
        if (p == '?') {
            if (at < name.size())
                ++at;
            continue;
        }
        if (at >= name.size() || !sameLetterIgnoringCase(name[at], p))
            return false;
        ++at;
    }
    return at == name.size();
}

void splitAtLastDot(std::string_view text, std::string_view& stem, std::string_view& extension)
{
    size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        stem = text;
        extension = {};
    } else {
        stem = text.substr(0, dot);
        extension = text.substr(dot + 1);
    }
}

bool readHostNames(void* /*context*/, const std::string& hostDirectory,
                   std::vector<std::string>& names)
{
    DIR* dir = ::opendir(hostDirectory.c_str());
    if (dir == nullptr)
        return false;
    while (struct dirent* item = ::readdir(dir))
        names.emplace_back(item->d_name);
    ::closedir(dir);
    return true;
}

// Reads a folder into listing: the names that can be found (hidden ones never are), sorted.
void readListing(const FolderReader& reader, const std::string& hostDirectory,
                 FolderListing& listing)
{
    listing = FolderListing{};
    listing.readable = reader.readNames(reader.context, hostDirectory, listing.names);
    std::erase_if(listing.names,
                  [](const std::string& name) { return name.empty() || name[0] == '.'; });
    std::sort(listing.names.begin(), listing.names.end());
}

// A name's two DOS fields in capitals, joined by '/', which neither a name nor a pattern
// holds: a name matches a pattern without wildcards exactly when their keys are equal.
std::string fieldsKey(std::string_view text)
{
    std::string_view stem, extension;
    splitAtLastDot(text, stem, extension);
    std::string key;
    key.reserve(text.size() + 1);
    for (char c : stem)
        key += upperAscii(c);
    key += '/';
    for (char c : extension)
        key += upperAscii(c);
    return key;
}

void indexByFields(FolderListing& listing)
{
    if (listing.indexed)
        return;
    listing.byFields.reserve(listing.names.size());
    for (size_t at = 0; at < listing.names.size(); ++at)
        listing.byFields.emplace_back(fieldsKey(listing.names[at]), at);
    std::sort(listing.byFields.begin(), listing.byFields.end());  // by key, then position
    listing.indexed = true;
}

// The positions of the names that match pattern, ascending. A pattern without wildcards
// in a listing that many searches share is looked up instead of matched against every
// name, so that a mask per file of a folder does not cost a pass over the folder each.
void collectMatches(FolderListing& listing, std::string_view pattern, bool shared,
                    std::vector<size_t>& matches)
{
    matches.clear();
    if (shared && pattern.find_first_of("*?") == std::string_view::npos) {
        indexByFields(listing);
        const std::string key = fieldsKey(pattern);
        auto at = std::lower_bound(listing.byFields.begin(), listing.byFields.end(), key,
                                   [](const std::pair<std::string, size_t>& entry,
                                      const std::string& wanted) { return entry.first < wanted; });
        for (; at != listing.byFields.end() && at->first == key; ++at)
            matches.push_back(at->second);
        return;
    }
    for (size_t at = 0; at < listing.names.size(); ++at)
        if (matchesDosPattern(listing.names[at], pattern))
            matches.push_back(at);
}

const FolderListing& searchedListing(const DirSearch& search)
{
    return search.shared != nullptr ? *search.shared : search.ownListing;
}

// Moves to the next matching name that is still an ordinary file and reports it.
bool reportNext(DirSearch& search, FoundFile& found)
{
    const FolderListing& listing = searchedListing(search);
    while (search.next < search.matches.size()) {
        const std::string& name = listing.names[search.matches[search.next++]];
        std::string hostPath = search.hostDirectory;
        if (hostPath.empty() || hostPath.back() != '/')
            hostPath += '/';
        hostPath += name;
        struct stat info;
        if (::stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        found.attributes = kAttributeArchive;
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            found.attributes |= kAttributeReadOnly;
        packDosTime(static_cast<int64_t>(info.st_mtime), found.time, found.date);
        found.size = static_cast<int64_t>(info.st_size);
        found.name.resize(name.size());
        std::transform(name.begin(), name.end(), found.name.begin(), upperAscii);
        found.hostPath = std::move(hostPath);
        found.identity.device = static_cast<uint64_t>(info.st_dev);
        found.identity.inode = static_cast<uint64_t>(info.st_ino);
        return true;
    }
    search.matches.clear();
    search.ownListing = FolderListing{};
    search.next = 0;
    return false;
}

// The folder part and the pattern of a mask. False for a mask that is no DOS path (a ':'
// other than a drive's) or has no pattern.
bool splitSearchMask(std::string_view mask, std::string_view& directory, std::string_view& pattern)
{
    size_t colon = mask.rfind(':');
    if (colon != std::string_view::npos && colon != 1)
        return false;
    size_t separator = mask.find_last_of("/\\");
    size_t patternStart = separator != std::string_view::npos ? separator + 1
                          : colon != std::string_view::npos   ? colon + 1
                                                              : 0;
    directory = mask.substr(0, patternStart);
    pattern = mask.substr(patternStart);
    return !pattern.empty();
}

// Find First over the folder's own reading (folders null) or the run's shared one.
bool startSearch(DirSearch& search, FolderListings* folders, std::string_view mask,
                 FoundFile& found)
{
    search.hostDirectory.clear();
    search.ownListing = FolderListing{};
    search.shared = nullptr;
    search.matches.clear();
    search.next = 0;
    std::string_view directory, pattern;
    if (!splitSearchMask(mask, directory, pattern) ||
        !resolveDirectory(directory, search.hostDirectory))
        return false;
    FolderListing* listing = &search.ownListing;
    if (folders == nullptr) {
        readListing(hostFolderReader(), search.hostDirectory, *listing);
    } else {
        auto [place, added] = folders->folders.try_emplace(search.hostDirectory);
        if (added)
            readListing(folders->reader, search.hostDirectory, place->second);
        listing = &place->second;
        search.shared = listing;
    }
    if (!listing->readable)
        return false;
    collectMatches(*listing, pattern, folders != nullptr, search.matches);
    return reportNext(search, found);
}

}  // namespace

bool regularFileIdentity(const std::string& hostPath, FileIdentity& identity)
{
    struct stat info;
    if (::stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool matchesDosPattern(std::string_view name, std::string_view pattern)
{
    std::string_view nameStem, nameExtension, patternStem, patternExtension;
    splitAtLastDot(name, nameStem, nameExtension);
    splitAtLastDot(pattern, patternStem, patternExtension);
    return matchField(nameStem, patternStem) && matchField(nameExtension, patternExtension);
}

void packDosTime(int64_t seconds, uint16_t& time, uint16_t& date)
{
    // Beyond this moment (2108-01-02 UTC) local time is certainly past 2107 in any zone;
    // it also keeps far-off values away from the calendar conversion.
    constexpr int64_t kBeyond2107 = 4354905600;
    CalendarTime when;
    if (seconds >= kBeyond2107) {
        when.year = 2108;
    } else if (seconds < -(int64_t{1} << 40)) {
        when.year = 1900;
    } else {
        when = localCalendar(seconds);
    }
    if (when.year < 1980) {
        when = CalendarTime{};
        when.year = 1980;
    } else if (when.year > 2107) {
        when.year = 2107;
        when.month = 12;
        when.day = 31;
        when.hour = 23;
        when.minute = 59;
        when.second = 58;
    }
    time = static_cast<uint16_t>((when.hour << 11) | (when.minute << 5) | (when.second / 2));
    date = static_cast<uint16_t>(((when.year - 1980) << 9) | (when.month << 5) | when.day);
}

FolderReader hostFolderReader()
{
    FolderReader reader;
    reader.readNames = readHostNames;
    return reader;
}

bool findFirst(DirSearch& search, std::string_view mask, uint16_t /*attributes*/, FoundFile& found)
{
    return startSearch(search, nullptr, mask, found);
}

bool findFirst(DirSearch& search, FolderListings& folders, std::string_view mask,
               uint16_t /*attributes*/, FoundFile& found)
{
    return startSearch(search, &folders, mask, found);
}

bool findNext(DirSearch& search, FoundFile& found) { return reportNext(search, found); }
