// Staged output files. A staging is an unnamed file (O_TMPFILE) where the file system has
// them, linked in place at the commit, else a hidden name ".name.pid.n" that the stop
// signals' owner removes on a stop. Every staging holds a lock (flock) on its file while
// its process lives, so that a later staging for the same name can tell what a process
// killed outright left (unlocked, its process gone) from a live run's.
#include "host/dos/staged_file.h"

#include "host/dos/process.h"
#include "host/dos/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool gUnnamedAllowed = true;
constexpr int kLinkDepth = 40;       // links followed before a name counts as a loop
constexpr int kNameAttempts = 100;   // hidden names tried for one staging
constexpr size_t kBaseLength = 200;  // of a name in a hidden name, which must stay a name
// An unlocked staging unchanged for this long is a leftover whatever its process number
// (which another process may have taken since) says.
constexpr time_t kLeftoverSeconds = 60;
constexpr size_t kCopyBlock = size_t{1} << 20;

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

FileIdentity identityOf(const struct stat& file)
{
    return {static_cast<uint64_t>(file.st_dev), static_cast<uint64_t>(file.st_ino)};
}

// The file path stands for: a symbolic link's final target, followed link by link so that
// a dangling one gives the name it would create. False (errno set) for a loop.
bool followLinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int depth = 0; depth < kLinkDepth; ++depth) {
        struct stat link;
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            target = current;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<size_t>(length) == sizeof text) {
            errno = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string next(text, static_cast<size_t>(length));
        current = next[0] == '/' ? next : joined(folderOf(current), next);
    }
    errno = ELOOP;
    return false;
}

// The part of a hidden name that names what it stages.
std::string stagingBase(const std::string& name) { return name.substr(0, kBaseLength); }

std::string hiddenName(const std::string& folder, const std::string& base, int attempt)
{
    return joined(folder,
                  "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt));
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for a hidden name ".base.pid.n"; pid is set to its process number.
bool isStagingName(std::string_view name, std::string_view base, long long& pid)
{
    if (name.size() < base.size() + 5 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.')
        return false;
    const std::string_view numbers = name.substr(base.size() + 2);
    const size_t dot = numbers.find('.');
    if (dot == std::string_view::npos || !allDigits(numbers.substr(0, dot)) ||
        !allDigits(numbers.substr(dot + 1)))
        return false;
    pid = std::atoll(std::string(numbers.substr(0, dot)).c_str());
    return true;
}

bool processGone(long long pid)
{
    return pid <= 0 || pid > INT_MAX || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// Removes the stagings for base in folder that processes killed outright left behind:
// unlocked, and their process gone or they unchanged for a minute.
void removeLeftovers(const std::string& folder, const std::string& base)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        long long pid = 0;
        if (!isStagingName(entry->d_name, base, pid))
            continue;
        const int fd = ::openat(folderFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat file, named;
        if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            (processGone(pid) || std::time(nullptr) - file.st_ctime > kLeftoverSeconds) &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            identityOf(named) == identityOf(file))
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// A hidden named staging, registered for removal before a stop signal can come.
int openNamed(StagedFile& staged, const std::string& folder, const std::string& base)
{
    StopSignalsHeld held;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = hiddenName(folder, base, attempt);
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (!addStopFile(name)) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return -1;
        }
        staged.temporary = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// A staging in folder for the name base, locked for as long as this process lives; what
// earlier stagings for it were left behind is removed first.
int openStaging(StagedFile& staged, const std::string& folder, const std::string& name)
{
    const std::string base = stagingBase(name);
    removeLeftovers(folder, base);
    if (gUnnamedAllowed) {
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    return openNamed(staged, folder, base);
}

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// True when renaming a file over file, in folder, leaves it what it was.
bool renameKeepsFile(const struct stat& file, const std::string& folder)
{
    const uid_t user = ::geteuid();
    struct stat place;
    return file.st_nlink == 1 && file.st_uid == user && ::stat(folder.c_str(), &place) == 0 &&
           !((place.st_mode & S_ISVTX) != 0 && place.st_uid != user) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Gives the staging the group and mode of the file it replaces. False when the group
// cannot be given.
bool takeGroupAndMode(int fd, const struct stat& file)
{
    struct stat staging;
    if (::fstat(fd, &staging) != 0 ||
        (staging.st_gid != file.st_gid && ::fchown(fd, static_cast<uid_t>(-1), file.st_gid) != 0))
        return false;
    ::fchmod(fd, file.st_mode & 07777);
    return true;
}

// Removes the staging's name, when it has one.
void removeStagingName(StagedFile& staged)
{
    if (staged.temporary.empty())
        return;
    ::unlink(staged.temporary.c_str());
    dropStopFile(staged.temporary);
    staged.temporary.clear();
}

// Closes a staging that will not be used and removes its name.
void dropStaging(StagedFile& staged, int fd)
{
    ::close(fd);
    removeStagingName(staged);
}

// The job of an existing file that is written over at the commit: the file is opened for
// writing now (not emptied), and the job staged in the temporary folder.
int openWrittenOver(StagedFile& staged)
{
    const int target = ::open(staged.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat file;
    if (target < 0)
        return -1;
    if (::fstat(target, &file) != 0 || !S_ISREG(file.st_mode) ||
        identityOf(file) != staged.targetIdentity) {
        ::close(target);
        errno = EBUSY;  // the name was given another file meanwhile
        return -1;
    }
    const std::string name = "staged-" + std::to_string(staged.targetIdentity.device) + "-" +
                             std::to_string(staged.targetIdentity.inode);
    const int fd = openStaging(staged, temporaryFolder(), name);
    if (fd < 0) {
        const int error = errno;
        ::close(target);
        errno = error;
        return -1;
    }
    staged.targetFd = target;
    return fd;
}

int openOverExisting(StagedFile& staged)
{
    struct stat file;
    if (::stat(staged.target.c_str(), &file) != 0)
        return -1;
    // A file the user may not write is not replaced either.
    if (::faccessat(AT_FDCWD, staged.target.c_str(), W_OK, AT_EACCESS) != 0)
        return -1;
    const std::string folder = folderOf(staged.target);
    if (identityOf(file) == staged.targetIdentity && renameKeepsFile(file, folder)) {
        const int fd = openStaging(staged, folder, baseOf(staged.target));
        if (fd >= 0 && takeGroupAndMode(fd, file))
            return fd;
        if (fd >= 0)
            dropStaging(staged, fd);
        else if (errno != EACCES && errno != EPERM)
            return -1;
    }
    return openWrittenOver(staged);
}

// Links the unnamed staging fd as path. False (errno set) when it cannot.
bool linkAs(int fd, const std::string& path)
{
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts a staging beside its target in the target's place: a named one by renaming it, an
// unnamed one by linking it (under a hidden name first when the name is taken).
bool putBeside(StagedFile& staged)
{
    if (!staged.temporary.empty()) {
        if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0)
            return false;
        dropStopFile(staged.temporary);
        staged.temporary.clear();
        return true;
    }
    if (!staged.targetExisted && linkAs(staged.fd, staged.target))
        return true;
    if (!staged.targetExisted && errno != EEXIST)
        return false;
    const std::string folder = folderOf(staged.target);
    const std::string base = stagingBase(baseOf(staged.target));
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string hidden = hiddenName(folder, base, attempt);
        if (!linkAs(staged.fd, hidden)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(hidden.c_str(), staged.target.c_str()) == 0)
            return true;
        const int error = errno;
        ::unlink(hidden.c_str());
        errno = error;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool writeAllAt(int fd, const char* bytes, size_t count, off_t at)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            errno = written < 0 ? errno : EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
        at += written;
    }
    return true;
}

// Writes the staging from over the file to, from its start, and cuts to at its end. The
// room is taken first, so that a full disk is found before the file is touched.
bool copyOver(int from, int to)
{
    struct stat staging;
    if (::fstat(from, &staging) != 0)
        return false;
    const off_t size = staging.st_size;
    if (size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - at, kCopyBlock));
        const ssize_t got = ::pread(from, block.get(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            errno = got < 0 ? errno : EIO;
            return false;
        }
        if (!writeAllAt(to, block.get(), static_cast<size_t>(got), at))
            return false;
        at += got;
    }
    return ::ftruncate(to, size) == 0;
}

// Ends the staging: its name removed (when it still has one), its descriptors closed.
void release(StagedFile& staged)
{
    removeStagingName(staged);
    for (int fd : {staged.fd, staged.targetFd})
        if (fd >= 0)
            ::close(fd);
    staged = StagedFile{};
}

// Notes where a new name will be: its folder's identity and the name in it. False when
// the folder cannot be reached.
bool noteNewName(StagedFile& staged)
{
    struct stat folder;
    if (::stat(folderOf(staged.target).c_str(), &folder) != 0)
        return false;
    if (!S_ISDIR(folder.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    staged.folderIdentity = identityOf(folder);
    staged.baseName = baseOf(staged.target);
    return true;
}

}  // namespace

bool planStagedFile(StagedFile& staged, const std::string& path)
{
    staged = StagedFile{};
    if (!followLinks(path, staged.target))
        return false;
    struct stat existing;
    if (::stat(staged.target.c_str(), &existing) != 0)
        return errno == ENOENT && noteNewName(staged);
    if (S_ISREG(existing.st_mode)) {
        staged.targetExisted = true;
        staged.targetIdentity = identityOf(existing);
    } else {
        staged.inPlace = true;  // a device, a pipe: written in place
    }
    return true;
}

int openPlannedFile(StagedFile& staged)
{
    if (staged.inPlace)
        return ::open(staged.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const int fd = staged.targetExisted
                       ? openOverExisting(staged)
                       : openStaging(staged, folderOf(staged.target), staged.baseName);
    if (fd < 0) {
        const int error = errno;
        release(staged);
        errno = error;
        return -1;
    }
    if (!staged.targetExisted)
        ::fchmod(fd, newFileMode());
    staged.fd = fd;
    const int callers = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (callers < 0) {
        const int error = errno;
        release(staged);
        errno = error;
    }
    return callers;
}

int openStagedFile(StagedFile& staged, const std::string& path)
{
    if (!planStagedFile(staged, path))
        return -1;
    return openPlannedFile(staged);
}

bool commitStagedFile(StagedFile& staged)
{
    if (staged.inPlace || staged.fd < 0) {
        release(staged);
        return true;
    }
    StopSignalsHeld held;
    const bool placed =
        staged.targetFd >= 0 ? copyOver(staged.fd, staged.targetFd) : putBeside(staged);
    const int error = placed ? 0 : errno;
    release(staged);
    staged.commitError = error;
    errno = error;
    return placed;
}

void discardStagedFile(StagedFile& staged) { release(staged); }

bool stagedTargetIs(const StagedFile& staged, const FileIdentity& identity)
{
    return staged.targetExisted && staged.targetIdentity == identity;
}

bool stagedSameTarget(const StagedFile& one, const StagedFile& other)
{
    if (one.targetExisted || other.targetExisted)
        return one.targetExisted && other.targetExisted &&
               one.targetIdentity == other.targetIdentity;
    return !one.baseName.empty() && one.baseName == other.baseName &&
           one.folderIdentity == other.folderIdentity;
}

bool createStagedStream(OutStream& stream, StagedFile& staged, const std::string& path,
                        bool textMode)
{
    int fd = openStagedFile(staged, path);
    if (fd < 0)
        return false;
    attachDescriptor(stream, fd, textMode, true);
    return true;
}

void allowUnnamedStaging(bool allowed) { gUnnamedAllowed = allowed; }
