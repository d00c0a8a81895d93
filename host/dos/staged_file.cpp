// Staged output files: an unnamed file (O_TMPFILE) in the target's folder, linked in
// place at the commit; where the file system has no unnamed files, a hidden name beside
// the target that an interrupting signal removes before the process ends.
#include "host/dos/staged_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hidden names being written, removed by the signal handler. Plain arrays: the
// handler may only read memory and call unlink.
constexpr size_t kNamedSlots = 8;
std::array<std::array<char, PATH_MAX>, kNamedSlots> namedFiles{};
volatile sig_atomic_t handlersInstalled = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeNamedFilesAndStop(int signal)
{
    for (auto& name : namedFiles)
        if (name[0] != '\0')
            ::unlink(name.data());
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Installs the handler for the stop signals that still have their default action (one
// that is ignored stays ignored, one that the program handles stays its own).
void installStopHandlers()
{
    if (handlersInstalled)
        return;
    handlersInstalled = 1;
    for (int signal : kStopSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = removeNamedFilesAndStop;
        sigemptyset(&handler.sa_mask);
        sigaction(signal, &handler, nullptr);
    }
}

// Blocks the stop signals while a name is being registered or put in place.
struct StopSignalsBlocked {
    sigset_t previous;
    StopSignalsBlocked()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : kStopSignals)
            sigaddset(&stops, signal);
        sigprocmask(SIG_BLOCK, &stops, &previous);
    }
    ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;
};

bool registerName(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return false;
    StopSignalsBlocked blocked;
    for (auto& slot : namedFiles) {
        if (slot[0] == '\0') {
            std::memcpy(slot.data(), name.c_str(), name.size() + 1);
            installStopHandlers();
            return true;
        }
    }
    return false;
}

void unregisterName(const std::string& name)
{
    StopSignalsBlocked blocked;
    for (auto& slot : namedFiles)
        if (name == slot.data())
            slot[0] = '\0';
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside target that is free now: ".name.pid.attempt".
std::string nameBeside(const std::string& target, int attempt)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
}

// The file a name stands for: a symbolic link's final target, so that the link stays;
// empty for a link to nothing.
std::string resolvedTarget(const std::string& path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return "";
    return resolved;
}

int openInPlace(StagedFile& staged, const std::string& path)
{
    staged.inPlace = true;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
}

// A hidden named file beside the target, removed on every way out.
int openNamed(StagedFile& staged)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = nameBeside(staged.target, attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (!registerName(name)) {
                ::close(fd);
                ::unlink(name.c_str());
                errno = EMFILE;
                return -1;
            }
            staged.temporary = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The mode a new file gets (0666 less the umask), or that of the file it replaces.
mode_t stagedMode(const struct stat* existing)
{
    if (existing != nullptr)
        return existing->st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int openStaging(StagedFile& staged, const struct stat* existing)
{
    int fd = ::open(folderOf(staged.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd = openNamed(staged);
    if (fd < 0)
        return -1;
    ::fchmod(fd, stagedMode(existing));
    return fd;
}

// Links the unnamed file under a hidden name beside the target.
bool linkUnnamed(const StagedFile& staged, std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(staged.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = nameBeside(staged.target, attempt);
        if (::linkat(staged.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Where a new name will be: its folder's identity and the name in it.
void noteNewName(StagedFile& staged)
{
    struct stat folder;
    if (::stat(folderOf(staged.target).c_str(), &folder) == 0)
        staged.folderIdentity = {static_cast<uint64_t>(folder.st_dev),
                                 static_cast<uint64_t>(folder.st_ino)};
    size_t slash = staged.target.rfind('/');
    staged.baseName = slash == std::string::npos ? staged.target : staged.target.substr(slash + 1);
}

void closeStaging(StagedFile& staged)
{
    if (staged.fd >= 0)
        ::close(staged.fd);
    staged.fd = -1;
}

}  // namespace

int openStagedFile(StagedFile& staged, const std::string& path)
{
    staged = StagedFile{};
    staged.target = resolvedTarget(path);
    if (staged.target.empty())
        return openInPlace(staged, path);  // a link to no file yet: create its target
    struct stat existing;
    int fd = -1;
    if (::stat(staged.target.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return -1;
        noteNewName(staged);
        fd = openStaging(staged, nullptr);
    } else if (S_ISREG(existing.st_mode)) {
        staged.targetExisted = true;
        staged.targetIdentity = {static_cast<uint64_t>(existing.st_dev),
                                 static_cast<uint64_t>(existing.st_ino)};
        fd = openStaging(staged, &existing);
    } else {
        return openInPlace(staged, path);
    }
    // A folder that takes no new file may still hold a writable target.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && staged.targetExisted)
        return openInPlace(staged, path);
    if (fd < 0)
        return -1;
    staged.fd = fd;
    int callers = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (callers < 0)
        discardStagedFile(staged);
    return callers;
}

bool commitStagedFile(StagedFile& staged)
{
    if (staged.inPlace || staged.fd < 0) {
        closeStaging(staged);
        staged = StagedFile{};
        return true;
    }
    StopSignalsBlocked blocked;
    std::string name = staged.temporary;
    bool linked = !name.empty() || linkUnnamed(staged, name);
    int error = errno;
    bool placed = linked && ::rename(name.c_str(), staged.target.c_str()) == 0;
    if (linked && !placed) {
        error = errno;
        ::unlink(name.c_str());
    }
    if (!staged.temporary.empty())
        unregisterName(staged.temporary);
    closeStaging(staged);
    staged = StagedFile{};
    errno = error;
    return placed;
}

void discardStagedFile(StagedFile& staged)
{
    if (!staged.temporary.empty()) {
        ::unlink(staged.temporary.c_str());
        unregisterName(staged.temporary);
    }
    closeStaging(staged);
    staged = StagedFile{};
}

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
