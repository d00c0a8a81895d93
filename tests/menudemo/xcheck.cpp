// Helper of the X server test.
//   xcheck on-terminal PROGRAM [ARGS...]   runs PROGRAM with a pseudo-terminal as its
//                                          standard input; exits with its status
//   xcheck window-shows XWD X Y W H PNG ASPECT
//                                          0 when the window at (X, Y), W x H pixels, in
//                                          the screen dump XWD shows the PNG's frame as a
//                                          picture of ASPECT (4:3 or square): the largest
//                                          that fits, centred, every frame row and column
//                                          shown in order on lines of equal size within a
//                                          pixel; 1 when not. Prints what it measured.
//   xcheck same-png A B                    0 when both PNGs hold the same pixels
//   xcheck close-window WINDOW             asks the window to close, as a window
//                                          manager's close button does
#include "png_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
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

// The pixels (0xRRGGBB) of the screen dump's rectangle at (x0, y0), w x h.
bool grabWindow(const char* path, int x0, int y0, int w, int h, PngPicture& grab)
{
    ScreenDump dump;
    std::ifstream in(path, std::ios::binary);
    dump.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (dump.bytes.size() < 100)
        return false;
    if (dump.field(kFileVersion) != 7)
        dump.bigEndianHeader = false;
    if (dump.field(kFileVersion) != 7 || dump.field(kBitsPerPixel) != 32)
        return false;
    size_t data = dump.field(kHeaderSize) + size_t{12} * dump.field(kColourCount);
    size_t line = dump.field(kBytesPerLine);
    int screenW = static_cast<int>(dump.field(kImageWidth));
    int screenH = static_cast<int>(dump.field(kImageHeight));
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > screenW || y0 + h > screenH ||
        data + static_cast<size_t>(screenH) * line > dump.bytes.size())
        return false;
    bool lsbFirst = dump.field(kByteOrder) == 0;
    uint32_t masks[3] = {dump.field(kRedMask), dump.field(kGreenMask), dump.field(kBlueMask)};
    grab.width = w;
    grab.height = h;
    grab.pixels.clear();
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const unsigned char* p =
                &dump.bytes[data + static_cast<size_t>(y) * line + static_cast<size_t>(x) * 4];
            uint32_t v =
                lsbFirst
                    ? (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
                    : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
            uint32_t rgb = 0;
            for (uint32_t mask : masks)
                rgb = (rgb << 8) | (((v & mask) >> lowestBit(mask)) & 0xFF);
            grab.pixels.push_back(rgb);
        }
    return true;
}

// A picture's rows (across false) or columns (across true) as lines.
struct Lines {
    const PngPicture& picture;
    bool columns;
    int count() const { return columns ? picture.width : picture.height; }
    int length() const { return columns ? picture.height : picture.width; }
    uint32_t at(int line, int along) const
    {
        return columns ? pngPixel(picture, line, along) : pngPixel(picture, along, line);
    }
    bool same(int a, int b) const
    {
        for (int i = 0; i < length(); ++i)
            if (at(a, i) != at(b, i))
                return false;
        return true;
    }
    bool black(int line) const
    {
        for (int i = 0; i < length(); ++i)
            if (at(line, i) != 0)
                return false;
        return true;
    }
};

// A stretch of equal neighbouring lines.
struct Run {
    int start = 0;
    int length = 0;
    bool black = false;
};

std::vector<Run> runsOf(const Lines& lines)
{
    std::vector<Run> runs;
    for (int i = 0; i < lines.count(); ++i) {
        if (i > 0 && lines.same(i, i - 1)) {
            ++runs.back().length;
            continue;
        }
        runs.push_back(Run{i, 1, lines.black(i)});
    }
    return runs;
}

// How the window shows the frame along one direction: the window's stretches of equal
// lines paired with the frame's, in order, besides black margins.
struct Axis {
    std::vector<Run> frame;
    std::vector<Run> window;  // window[i] shows frame[i]
    int margin = 0;           // window pixels before the picture
    bool farEdgeSeen = true;  // false: the frame ends in black lines that meet the margin
    double size = 0;          // the picture's extent, estimated when !farEdgeSeen
};

bool measureAxis(const PngPicture& frame, const PngPicture& grab, bool columns, Axis& axis,
                 std::string& why)
{
    axis.frame = runsOf(Lines{frame, columns});
    std::vector<Run> window = runsOf(Lines{grab, columns});
    const char* name = columns ? "columns" : "rows";
    if (axis.frame.front().black) {
        why = std::string("the frame's first ") + name + " are black: no edge to measure";
        return false;
    }
    size_t first = window.front().black ? 1 : 0;
    axis.margin = first ? window.front().length : 0;
    axis.farEdgeSeen = !axis.frame.back().black;
    size_t end = window.size();
    if (axis.farEdgeSeen && end > first && window.back().black)
        --end;
    if (end - first != axis.frame.size()) {
        why = std::string("the window shows ") + std::to_string(end - first) + " stretches of " +
              name + " where the frame has " + std::to_string(axis.frame.size());
        return false;
    }
    axis.window.assign(window.begin() + static_cast<long>(first),
                       window.begin() + static_cast<long>(end));
    int known = 0, frameKnown = 0;
    for (size_t i = 0; i < axis.frame.size(); ++i)
        if (axis.farEdgeSeen || i + 1 < axis.frame.size()) {
            known += axis.window[i].length;
            frameKnown += axis.frame[i].length;
        }
    axis.size = double(known) * (columns ? kFrameW : kFrameH) / frameKnown;
    return true;
}

// Every block of the window shows the frame pixel of its row and column stretch.
bool blocksMatch(const PngPicture& frame, const PngPicture& grab, const Axis& rows,
                 const Axis& columns)
{
    for (size_t j = 0; j < rows.frame.size(); ++j)
        for (size_t i = 0; i < columns.frame.size(); ++i) {
            uint32_t want = pngPixel(frame, columns.frame[i].start, rows.frame[j].start);
            const Run& r = rows.window[j];
            const Run& c = columns.window[i];
            for (int y = r.start; y < r.start + r.length; ++y)
                for (int x = c.start; x < c.start + c.length; ++x)
                    if (pngPixel(grab, x, y) != want)
                        return false;
        }
    return true;
}

// Each frame line takes floor or ceil of size / count window pixels; a stretch of n
// equal frame lines takes n times that, within the same bounds.
bool linesEven(const Axis& axis, int count, double size, int& shortest, int& longest)
{
    int low = static_cast<int>(std::floor(size / count + 1e-9));
    int high = static_cast<int>(std::ceil(size / count - 1e-9));
    shortest = INT_MAX;
    longest = 0;
    bool even = true;
    for (size_t i = 0; i < axis.frame.size(); ++i) {
        if (!axis.farEdgeSeen && i + 1 == axis.frame.size())
            break;  // its end is the margin's
        int n = axis.frame[i].length, got = axis.window[i].length;
        if (n == 1) {
            shortest = std::min(shortest, got);
            longest = std::max(longest, got);
        }
        even = even && got >= n * low && got <= n * high;
    }
    return even;
}

struct Expected {
    double left, top, width, height;
};

// The largest rectangle of the shape (across : down) in the window, centred.
Expected largestFit(int w, int h, double across, double down)
{
    Expected e{};
    if (w * down <= h * across) {
        e.width = w;
        e.height = w * down / across;
    } else {
        e.height = h;
        e.width = h * across / down;
    }
    e.left = (w - e.width) / 2;
    e.top = (h - e.height) / 2;
    return e;
}

bool near(double measured, double expected, double tolerance)
{
    return std::fabs(measured - expected) <= tolerance;
}

int windowShows(char** argv)
{
    PngPicture grab, frame;
    int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    std::string aspect = argv[6];
    if (!grabWindow(argv[0], std::atoi(argv[1]), std::atoi(argv[2]), w, h, grab) ||
        !readPng(argv[5], frame) || frame.width != kFrameW || frame.height != kFrameH ||
        (aspect != "4:3" && aspect != "square"))
        return 2;
    Axis rows, columns;
    std::string why;
    if (measureAxis(frame, grab, false, rows, why) &&
        measureAxis(frame, grab, true, columns, why) && !blocksMatch(frame, grab, rows, columns))
        why = "pixels differ";
    if (!why.empty()) {
        std::fprintf(stderr, "xcheck: %s\n", why.c_str());
        return 1;
    }
    Expected e = aspect == "4:3" ? largestFit(w, h, 4, 3) : largestFit(w, h, 16, 10);
    int rowLow, rowHigh, columnLow, columnHigh;
    bool rowsEven =
        linesEven(rows, kFrameH, rows.farEdgeSeen ? rows.size : e.height, rowLow, rowHigh);
    bool columnsEven = linesEven(columns, kFrameW, columns.farEdgeSeen ? columns.size : e.width,
                                 columnLow, columnHigh);
    std::printf("picture at %d,%d, %.1f x %.1f (expected %.1f,%.1f, %.1f x %.1f); rows %d..%d "
                "pixels, columns %d..%d\n",
                columns.margin, rows.margin, columns.size, rows.size, e.left, e.top, e.width,
                e.height, rowLow, rowHigh, columnLow, columnHigh);
    // An edge the window shows is exact to the rounding of a side; one worked out from
    // the lines before a black end is within a further pixel.
    bool placed = near(columns.margin, e.left, 1) && near(rows.margin, e.top, 1) &&
                  near(columns.size, e.width, columns.farEdgeSeen ? 1 : 2) &&
                  near(rows.size, e.height, rows.farEdgeSeen ? 1 : 2);
    if (!placed)
        std::fprintf(stderr, "xcheck: the picture is not where a %s picture belongs\n",
                     aspect.c_str());
    if (!rowsEven || !columnsEven)
        std::fprintf(stderr, "xcheck: rows or columns of unequal size\n");
    return placed && rowsEven && columnsEven ? 0 : 1;
}

int samePng(char** argv)
{
    PngPicture a, b;
    if (!readPng(argv[0], a) || !readPng(argv[1], b))
        return 2;
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels ? 0 : 1;
}

int closeWindow(char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    Window window = std::strtoul(argv[0], nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "on-terminal" && argc >= 3)
        return runOnTerminal(argv + 2);
    if (command == "window-shows" && argc == 9)
        return windowShows(argv + 2);
    if (command == "same-png" && argc == 4)
        return samePng(argv + 2);
    if (command == "close-window" && argc == 3)
        return closeWindow(argv + 2);
    std::fprintf(stderr, "usage: xcheck on-terminal PROGRAM... | window-shows XWD X Y W H PNG "
                         "ASPECT | same-png A B | close-window WINDOW\n");
    return 2;
}
