#include "host/frame_png.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
    std::vector<uint8_t> rgb(static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
    size_t at = 0;
    for (uint8_t colour : frame.pixels) {
        uint32_t value = paletteColour(colour);
        rgb[at++] = static_cast<uint8_t>(value >> 16);
        rgb[at++] = static_cast<uint8_t>(value >> 8);
        rgb[at++] = static_cast<uint8_t>(value);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kFrameWidth;
    image.height = kFrameHeight;
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    if (written == 0)
        problem = std::strerror(errno != 0 ? errno : EIO);
    png_image_free(&image);
    return written != 0;
}
