// Helper of the X server test.
//   xcheck on-terminal PROGRAM [ARGS...]   runs PROGRAM with a pseudo-terminal as its
//                                          standard input; exits with its status
//   xcheck window-matches XWD X Y W H PNG  0 when the window at (X, Y), W x H pixels, in
//                                          the screen dump XWD shows the PNG's frame
//                                          scaled up by whole pixels; 1 when not
//   xcheck same-png A B                    0 when both PNGs hold the same pixels
#include "png_frame.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrameW = 320;
constexpr int kFrameH = 200;

int runOnTerminal(char** argv)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("xcheck: pseudo-terminal");
        return 125;
    }
    const char* slaveName = ptsname(master);
    if (!slaveName)
        return 125;
    std::string slavePath = slaveName;
    pid_t child = fork();
    if (child < 0)
        return 125;
    if (child == 0) {
        setsid();
        int slave = open(slavePath.c_str(), O_RDWR);
        if (slave < 0)
            _exit(126);
        dup2(slave, 0);
        close(slave);
        close(master);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    close(master);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct ScreenDump {
    std::vector<unsigned char> bytes;
    bool bigEndianHeader = true;
    uint32_t field(int index) const
    {
        size_t at = static_cast<size_t>(index) * 4;
        uint32_t b0 = bytes[at], b1 = bytes[at + 1], b2 = bytes[at + 2], b3 = bytes[at + 3];
        return bigEndianHeader ? (b0 << 24 | b1 << 16 | b2 << 8 | b3)
                               : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
    }
};

// The header fields of an X window dump, by position.
enum DumpField {
    kHeaderSize = 0,
    kFileVersion = 1,
    kImageWidth = 4,
    kImageHeight = 5,
    kByteOrder = 7,
    kBitsPerPixel = 11,
    kBytesPerLine = 12,
    kRedMask = 14,
    kGreenMask = 15,
    kBlueMask = 16,
    kColourCount = 19,
};

int lowestBit(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int windowMatches(char** argv)
{
    ScreenDump dump;
    std::ifstream in(argv[0], std::ios::binary);
    dump.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (dump.bytes.size() < 100)
        return 2;
    if (dump.field(kFileVersion) != 7)
        dump.bigEndianHeader = false;
    if (dump.field(kFileVersion) != 7 || dump.field(kBitsPerPixel) != 32)
        return 2;
    int x0 = std::atoi(argv[1]), y0 = std::atoi(argv[2]);
    int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    PngPicture expected;
    if (!readPng(argv[5], expected) || expected.width != kFrameW || expected.height != kFrameH)
        return 2;
    size_t data = dump.field(kHeaderSize) + size_t{12} * dump.field(kColourCount);
    size_t line = dump.field(kBytesPerLine);
    int screenW = static_cast<int>(dump.field(kImageWidth));
    int screenH = static_cast<int>(dump.field(kImageHeight));
    bool lsbFirst = dump.field(kByteOrder) == 0;
    uint32_t masks[3] = {dump.field(kRedMask), dump.field(kGreenMask), dump.field(kBlueMask)};
    auto screenPixel = [&](int x, int y) -> uint32_t {
        size_t at = data + static_cast<size_t>(y) * line + static_cast<size_t>(x) * 4;
        const unsigned char* p = &dump.bytes[at];
        uint32_t v =
            lsbFirst ? (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
                     : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
        uint32_t rgb = 0;
        for (uint32_t mask : masks)
            rgb = (rgb << 8) | (((v & mask) >> lowestBit(mask)) & 0xFF);
        return rgb;
    };
    // The frame sits centred in the window at the largest whole scale that fits.
    int scale = std::max(1, std::min(w / kFrameW, h / kFrameH));
    int left = x0 + (w - kFrameW * scale) / 2;
    int top = y0 + (h - kFrameH * scale) / 2;
    if (left < 0 || top < 0 || left + kFrameW * scale > screenW || top + kFrameH * scale > screenH)
        return 2;
    if (data + static_cast<size_t>(screenH) * line > dump.bytes.size())
        return 2;
    int wrong = 0;
    for (int y = 0; y < kFrameH * scale; ++y)
        for (int x = 0; x < kFrameW * scale; ++x)
            if (screenPixel(left + x, top + y) != pngPixel(expected, x / scale, y / scale))
                ++wrong;
    if (wrong)
        std::fprintf(stderr, "xcheck: %d window pixels differ (scale %d)\n", wrong, scale);
    return wrong ? 1 : 0;
}

int samePng(char** argv)
{
    PngPicture a, b;
    if (!readPng(argv[0], a) || !readPng(argv[1], b))
        return 2;
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "on-terminal" && argc >= 3)
        return runOnTerminal(argv + 2);
    if (command == "window-matches" && argc == 8)
        return windowMatches(argv + 2);
    if (command == "same-png" && argc == 4)
        return samePng(argv + 2);
    std::fprintf(stderr, "usage: xcheck on-terminal PROGRAM... | window-matches XWD X Y W H PNG | "
                         "same-png A B\n");
    return 2;
}
