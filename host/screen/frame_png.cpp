#include "host/screen/frame_png.h"

#include "host/dos/process.h"
#include "host/dos/staged_file.h"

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
    // The image takes the file's place only whole; devices and pipes are written in place.
    StagedFile staged;
    int fd = openStagedFile(staged, path);
    bool written = fd >= 0 && writeAndClose(fd, bytes);
    if (written) {
        written = commitStagedFile(staged);
    } else {
        int saved = errno;
        discardStagedFile(staged);
        errno = saved;
    }
    if (!written)
        problem = errorText(errno);
    return written;
}
