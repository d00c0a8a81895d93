// The copy of standard input: an O_TMPFILE file in the temporary folder (where the file
// system has none, a file made with mkstemp and unlinked at once), filled through one
// buffer of fixed size.
#include "host/dos/standard_input.h"

#include "host/dos/process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kCopyBuffer = 1 << 18;

// An unnamed file open for reading and writing, or -1 (errno set).
int unnamedFile()
{
    const std::string folder = temporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string name = folder + "/tarnel-input.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

bool writeWhole(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

void copyStandardInput(StandardInputCopy& copy, int fd)
{
    if (copy.taken)
        return;
    copy.taken = true;
    if (fd == 0 && standardDescriptorWasClosed(0))
        return;
    copy.open = true;
    copy.fd = unnamedFile();
    if (copy.fd < 0) {
        copy.errorNumber = errno;
        return;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kCopyBuffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            copy.errorNumber = errno;
            return;
        }
        if (got == 0)
            return;
        if (!writeWhole(copy.fd, buffer.get(), static_cast<size_t>(got))) {
            copy.errorNumber = errno != 0 ? errno : EIO;
            return;
        }
        copy.size += got;
    }
}

bool openStandardInputCopy(const StandardInputCopy& copy, InStream& in)
{
    if (copy.fd < 0 || ::lseek(copy.fd, 0, SEEK_SET) != 0)
        return false;
    attachInDescriptor(in, copy.fd);  // the copy keeps its descriptor
    return true;
}

void releaseStandardInputCopy(StandardInputCopy& copy)
{
    if (copy.fd >= 0)
        ::close(copy.fd);
    copy = StandardInputCopy{};
}
