#include "host/screen/frame_png.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> frameRgb(const GraphicsFrame& frame)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
    size_t at = 0;
    for (uint8_t colour : frame.pixels) {
        uint32_t value = paletteColour(colour);
        rgb[at++] = static_cast<uint8_t>(value >> 16);
        rgb[at++] = static_cast<uint8_t>(value >> 8);
        rgb[at++] = static_cast<uint8_t>(value);
    }
    return rgb;
}

// The whole PNG file in memory; empty when it cannot be made.
std::vector<uint8_t> encodeFramePng(const GraphicsFrame& frame)
{
    std::vector<uint8_t> rgb = frameRgb(frame);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kFrameWidth;
    image.height = kFrameHeight;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0)
        size = 0;
    png_image_free(&image);
    png.resize(size);
    return png;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Writes the bytes and closes fd; on failure errno tells why (the first failure counts).
bool writeAndClose(int fd, const std::vector<uint8_t>& bytes)
{
    bool written = writeAll(fd, bytes);
    int saved = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    errno = saved;
    return written;
}

// Writes into the file itself and leaves it as it is when that fails: for devices,
// pipes and the like, which must never be removed or replaced.
bool writeInPlace(const std::string& path, const std::vector<uint8_t>& bytes, int flags)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return false;
    return writeAndClose(fd, bytes);
}

// A new file beside target, made with the mode an existing target has.
int createBeside(const std::string& target, const struct stat* existing, std::string& name)
{
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name =
            directory + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (existing)
                fchmod(fd, existing->st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The whole image goes into a file beside the target first, which then takes the
// target's place; on any failure the target is untouched and the new file removed.
bool writeAndReplace(const std::string& target, const struct stat* existing,
                     const std::vector<uint8_t>& bytes)
{
    std::string temporary;
    int fd = createBeside(target, existing, temporary);
    if (fd < 0) {
        // A directory that takes no new file may still hold a writable target.
        if (errno == EACCES || errno == EPERM)
            return writeInPlace(target, bytes, O_CREAT | O_TRUNC);
        return false;
    }
    bool written = writeAndClose(fd, bytes);
    int saved = errno;
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written)
        ::unlink(temporary.c_str());
    errno = saved;
    return written;
}

// The file a name stands for: a symbolic link's final target, so that the link stays.
std::string resolvedTarget(const std::string& path)
{
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return "";
    return resolved;
}

}  // namespace

uint32_t paletteColour(uint8_t colour)
{
    static constexpr uint32_t kPalette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kPalette[colour & 0x0F];
}

bool writeFramePng(const GraphicsFrame& frame, const std::string& path, std::string& problem)
{
    std::vector<uint8_t> bytes = encodeFramePng(frame);
    if (bytes.empty()) {
        problem = "the image cannot be encoded";
        return false;
    }
    bool written = false;
    std::string target = resolvedTarget(path);
    struct stat existing;
    if (target.empty())
        written = writeInPlace(path, bytes, O_CREAT);  // a link to no file yet
    else if (stat(target.c_str(), &existing) != 0)
        written = errno == ENOENT && writeAndReplace(target, nullptr, bytes);
    else if (S_ISREG(existing.st_mode))
        written = writeAndReplace(target, &existing, bytes);
    else
        written = writeInPlace(target, bytes, 0);
    if (!written)
        problem = std::strerror(errno != 0 ? errno : EIO);
    return written;
}
