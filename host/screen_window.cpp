#include "host/screen_window.h"

#include "common/ascii.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>

namespace {

constexpr int kPollMilliseconds = 50;

void reportProblem(GraphicsScreen& screen, std::string_view what, std::string_view detail)
{
    if (!screen.errors)
        return;
    streamWrite(*screen.errors, "menudemo: ");
    streamWrite(*screen.errors, what);
    if (!detail.empty()) {
        streamWrite(*screen.errors, ": ");
        streamWrite(*screen.errors, detail);
    }
    streamPut(*screen.errors, '\n');
    streamFlush(*screen.errors);
}

// True when the SDL_VIDEODRIVER setting (one name or a comma list) names driver.
bool videoDriverRequested(std::string_view driver)
{
    const char* setting = std::getenv("SDL_VIDEODRIVER");
    if (!setting)
        return false;
    std::string_view rest(setting);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        if (equalsIgnoringCase(name, driver))
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

void stopVideo(ScreenWindow& window)
{
    if (window.picture) {
        SDL_FreeSurface(window.picture);
        window.picture = nullptr;
    }
    if (window.window) {
        SDL_DestroyWindow(window.window);
        window.window = nullptr;
    }
    if (window.videoStarted) {
        SDL_Quit();
        window.videoStarted = false;
    }
}

// The largest whole-pixel scale that leaves a margin on the usable desktop.
int initialScale()
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return 3;
    int scale = std::min(usable.w * 9 / 10 / kFrameWidth, usable.h * 9 / 10 / kFrameHeight);
    return std::clamp(scale, 1, 4);
}

bool openWindow(GraphicsScreen& screen)
{
    ScreenWindow& w = screen.window;
    int scale = initialScale();
    w.window = SDL_CreateWindow("menudemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kFrameWidth * scale, kFrameHeight * scale,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!w.window) {
        reportProblem(screen, "no window can be opened", SDL_GetError());
        return false;
    }
    w.picture = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32,
                                               SDL_PIXELFORMAT_ARGB8888);
    if (!w.picture) {
        reportProblem(screen, "no window can be opened", SDL_GetError());
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
        return false;
    }
    SDL_StartTextInput();
    return true;
}

bool windowShown(const GraphicsScreen& screen) { return screen.window.window != nullptr; }

void appendCodes(KeySource& keys, const DosKey& key)
{
    for (int i = 0; i < key.count; ++i)
        keys.pending.push_back(static_cast<char>(key.codes[i]));
}

int takePending(KeySource& keys)
{
    int code = static_cast<unsigned char>(keys.pending.front());
    keys.pending.erase(0, 1);
    return code;
}

// Handles one window event while waiting for keys. Returns true when the window
// was closed (or the program was asked to quit).
bool handleWindowEvent(KeySource& keys, GraphicsScreen& screen, const SDL_Event& event,
                       bool takeKeys)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED)
            showFrame(screen);
        return false;
    case SDL_KEYDOWN:
        if (takeKeys)
            appendCodes(keys, dosKeyForKeyDown(event.key.keysym.sym, event.key.keysym.mod));
        return false;
    case SDL_TEXTINPUT:
        if (takeKeys)
            keys.pending += dosCodesForText(event.text.text);
        return false;
    default:
        return false;
    }
}

int readWindowKey(KeySource& keys, GraphicsScreen& screen)
{
    if (!windowShown(screen))
        return kEndOfInput;  // no window to type into
    while (keys.pending.empty()) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            return kEndOfInput;
        if (handleWindowEvent(keys, screen, event, true))
            return 27;
    }
    return takePending(keys);
}

int readStreamKey(KeySource& keys, GraphicsScreen& screen)
{
    InStream& input = *keys.input;
    // Keep the window answering (redraws, closing) while the input is silent.
    while (windowShown(screen) && input.position == input.length && !input.atEnd) {
        pollfd ready{input.fd, POLLIN, 0};
        int result = poll(&ready, 1, kPollMilliseconds);
        if (result > 0 || (result < 0 && errno != EINTR))
            break;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (handleWindowEvent(keys, screen, event, false))
                return 27;
    }
    return rawGet(input);
}

DosKey plainCode(uint8_t code)
{
    DosKey key;
    key.count = 1;
    key.codes[0] = code;
    return key;
}

DosKey scanCode(uint8_t code)
{
    DosKey key;
    key.count = 2;
    key.codes[0] = 0;
    key.codes[1] = code;
    return key;
}

}  // namespace

bool startGraphics(GraphicsScreen& screen)
{
    if (!screen.window.wanted)
        return true;
    // The frame is scaled in software onto the window's own surface: no GPU renderer
    // is needed, and none is loaded (an SDL_FRAMEBUFFER_ACCELERATION setting still wins).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reportProblem(screen, "no window can be opened", SDL_GetError());
        return false;
    }
    screen.window.videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string_view name = driver ? driver : "";
    bool headless = equalsIgnoringCase(name, "offscreen") || equalsIgnoringCase(name, "dummy");
    if (headless && !videoDriverRequested(name)) {
        // SDL fell back to a driver without a screen: nobody would see the window.
        reportProblem(screen, "no window can be opened",
                      "no display found (SDL_VIDEODRIVER=offscreen runs without a window)");
        stopVideo(screen.window);
        return false;
    }
    return true;
}

bool selectGraphicsMode(GraphicsScreen& screen)
{
    if (screen.window.wanted && !windowShown(screen)) {
        if (!screen.window.videoStarted && !startGraphics(screen))
            return false;
        if (!openWindow(screen))
            return false;
    }
    resetFrame(screen.frame);
    screen.active = true;
    showFrame(screen);
    return true;
}

void showFrame(GraphicsScreen& screen)
{
    ScreenWindow& w = screen.window;
    if (!w.window || !w.picture)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(w.window);
    if (!target)
        return;
    if (SDL_MUSTLOCK(w.picture))
        SDL_LockSurface(w.picture);
    for (int y = 0; y < kFrameHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(w.picture->pixels) +
                                                static_cast<ptrdiff_t>(y) * w.picture->pitch);
        for (int x = 0; x < kFrameWidth; ++x)
            row[x] = 0xFF000000u | paletteColour(pixelAt(screen.frame, x, y));
    }
    if (SDL_MUSTLOCK(w.picture))
        SDL_UnlockSurface(w.picture);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    int scale = std::max(1, std::min(target->w / kFrameWidth, target->h / kFrameHeight));
    SDL_Rect place{(target->w - kFrameWidth * scale) / 2, (target->h - kFrameHeight * scale) / 2,
                   kFrameWidth * scale, kFrameHeight * scale};
    SDL_BlitScaled(w.picture, nullptr, target, &place);
    SDL_UpdateWindowSurface(w.window);
}

void leaveGraphics(GraphicsScreen& screen)
{
    if (!screen.active)
        return;
    if (!screen.screenshotPath.empty() && !writeFramePng(screen.frame, screen.screenshotPath)) {
        std::string what = "cannot write the screenshot " + screen.screenshotPath;
        reportProblem(screen, what, std::strerror(errno));
    }
    screen.active = false;
    stopVideo(screen.window);
}

void placeTextCursor(GraphicsScreen& screen, int column, int row)
{
    if (screen.active) {
        placeFrameCursor(screen.frame, column, row);
        return;
    }
    if (!screen.text.out || !screen.text.terminal)
        return;
    OutStream& out = *screen.text.out;
    streamWrite(out, "\x1b[");
    putSigned(out, row);
    streamPut(out, ';');
    putSigned(out, column);
    streamPut(out, 'H');
}

void writeText(GraphicsScreen& screen, std::string_view text)
{
    if (screen.active) {
        drawFrameText(screen.frame, text);
        return;
    }
    if (!screen.text.out)
        return;
    streamWrite(*screen.text.out, text);
    streamFlush(*screen.text.out);
}

void clearTextScreen(GraphicsScreen& screen)
{
    if (screen.active || !screen.text.out || !screen.text.terminal)
        return;
    streamWrite(*screen.text.out, "\x1b[H\x1b[2J");
}

int readKeyCode(KeySource& keys, GraphicsScreen& screen)
{
    if (!keys.pending.empty())
        return takePending(keys);
    showFrame(screen);
    switch (keys.kind) {
    case KeyInput::Script:
        if (keys.position >= keys.script.size())
            return kEndOfInput;
        return static_cast<unsigned char>(keys.script[keys.position++]);
    case KeyInput::Stream:
        return keys.input ? readStreamKey(keys, screen) : kEndOfInput;
    case KeyInput::Window:
        return readWindowKey(keys, screen);
    }
    return kEndOfInput;
}

DosKey dosKeyForKeyDown(int32_t sdlKeycode, uint16_t sdlModifiers)
{
    bool shift = (sdlModifiers & KMOD_SHIFT) != 0;
    bool control = (sdlModifiers & KMOD_CTRL) != 0;
    bool numLock = (sdlModifiers & KMOD_NUM) != 0;
    switch (sdlKeycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return plainCode(13);
    case SDLK_ESCAPE: return plainCode(27);
    case SDLK_BACKSPACE: return plainCode(8);
    case SDLK_TAB: return shift ? scanCode(15) : plainCode(9);
    case SDLK_UP: return scanCode(72);
    case SDLK_DOWN: return scanCode(80);
    case SDLK_LEFT: return scanCode(75);
    case SDLK_RIGHT: return scanCode(77);
    case SDLK_HOME: return scanCode(71);
    case SDLK_END: return scanCode(79);
    case SDLK_PAGEUP: return scanCode(73);
    case SDLK_PAGEDOWN: return scanCode(81);
    case SDLK_INSERT: return scanCode(82);
    case SDLK_DELETE: return scanCode(83);
    default: break;
    }
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F10)
        return scanCode(static_cast<uint8_t>(59 + (sdlKeycode - SDLK_F1)));
    if (!numLock) {
        // The keypad without Num Lock: the cursor keys printed on it.
        switch (sdlKeycode) {
        case SDLK_KP_8: return scanCode(72);
        case SDLK_KP_2: return scanCode(80);
        case SDLK_KP_4: return scanCode(75);
        case SDLK_KP_6: return scanCode(77);
        case SDLK_KP_7: return scanCode(71);
        case SDLK_KP_1: return scanCode(79);
        case SDLK_KP_9: return scanCode(73);
        case SDLK_KP_3: return scanCode(81);
        case SDLK_KP_0: return scanCode(82);
        case SDLK_KP_PERIOD: return scanCode(83);
        default: break;
        }
    }
    // Control with a letter gives the control character (Ctrl-A 1 ... Ctrl-Z 26);
    // the window delivers no text for it.
    if (control && sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return plainCode(static_cast<uint8_t>(sdlKeycode - SDLK_a + 1));
    return DosKey{};
}

std::string dosCodesForText(std::string_view utf8)
{
    std::string codes;
    for (char c : utf8)
        if (c >= 32 && c <= 126)
            codes.push_back(c);
    return codes;
}

uint32_t paletteColour(uint8_t colour)
{
    static constexpr uint32_t kPalette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kPalette[colour & 0x0F];
}

bool writeFramePng(const GraphicsFrame& frame, const std::string& path)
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
    if (written == 0 && errno == 0)
        errno = EIO;
    png_image_free(&image);
    return written != 0;
}
