// The screenshot file: the frame in the palette as a PNG.
#include "host/frame_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

TEST(Screenshot, PngHoldsTheFrame)
{
    GraphicsFrame frame;
    plotPixel(frame, 0, 0, kColourWhite);
    plotPixel(frame, 319, 199, kColourWhite);
    plotPixel(frame, 10, 5, 4);
    std::string path = testing::TempDir() + "frame_test.png";
    std::string problem;
    ASSERT_TRUE(writeFramePng(frame, path, problem)) << problem;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    auto at = [&](int x, int y) {
        size_t i = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(319, 199), 0xFFFFFFu);
    EXPECT_EQ(at(1, 0), 0x000000u);
    EXPECT_EQ(at(10, 5), 0xAA0000u);
    std::remove(path.c_str());
    EXPECT_FALSE(writeFramePng(frame, "/nonexistent-directory/x.png", problem));
    EXPECT_EQ(problem, "No such file or directory");
}
