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

// Moves to the next candidate that is still an ordinary file and reports it.
bool reportNext(DirSearch& search, FoundFile& found)
{
    while (search.next < search.candidates.size()) {
        const std::string& name = search.candidates[search.next++];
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
    search.candidates.clear();
    search.next = 0;
    return false;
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

bool findFirst(DirSearch& search, std::string_view mask, uint16_t /*attributes*/, FoundFile& found)
{
    search.hostDirectory.clear();
    search.candidates.clear();
    search.next = 0;

    // A drive is a letter and ':' at the very start; a ':' anywhere else is no DOS path.
    size_t colon = mask.rfind(':');
    if (colon != std::string_view::npos && colon != 1)
        return false;
    size_t separator = mask.find_last_of("/\\");
    size_t patternStart = separator != std::string_view::npos ? separator + 1
                          : colon != std::string_view::npos   ? colon + 1
                                                              : 0;
    std::string_view directory = mask.substr(0, patternStart);
    std::string_view pattern = mask.substr(patternStart);
    if (pattern.empty())
        return false;

    if (!resolveDirectory(directory, search.hostDirectory))
        return false;
    DIR* dir = ::opendir(search.hostDirectory.c_str());
    if (dir == nullptr)
        return false;
    while (struct dirent* item = ::readdir(dir)) {
        std::string_view name(item->d_name);
        if (name.empty() || name[0] == '.')
            continue;
        if (matchesDosPattern(name, pattern))
            search.candidates.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(search.candidates.begin(), search.candidates.end());
    return reportNext(search, found);
}

bool findNext(DirSearch& search, FoundFile& found) { return reportNext(search, found); }
