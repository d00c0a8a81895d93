#include "host/screen/screen_window.h"

#include "common/ascii.h"
#include "host/dos/process.h"
#include "host/screen/dos_keys.h"
#include "host/screen/frame_png.h"
#include "host/screen/quiet_start.h"
#include "host/screen/window_picture.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>

namespace {

constexpr int kPollMilliseconds = 50;
constexpr uint32_t kWindowPollMilliseconds = 10;
constexpr int kEscape = 27;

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
    closePicture(window);
    if (window.window) {
        SDL_DestroyWindow(window.window);
        window.window = nullptr;
    }
    window.fullScreen = false;
    window.fullScreenByHand = false;
    if (window.videoStarted) {
        SDL_Quit();
        window.videoStarted = false;
    }
}

// The window's first size: the picture at the largest whole multiple of its smallest
// size (320 x 240, or 320 x 200 for square pixels) that leaves a margin on the usable
// desktop, at most four times.
WindowPlace initialWindowSize(PixelAspect aspect)
{
    int height = aspect == PixelAspect::Square ? kFrameHeight : kFrameWidth * 3 / 4;
    int scale = 3;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        scale =
            std::clamp(std::min(usable.w * 9 / 10 / kFrameWidth, usable.h * 9 / 10 / height), 1, 4);
    return WindowPlace{0, 0, kFrameWidth * scale, height * scale};
}

bool openWindow(GraphicsScreen& screen)
{
    ScreenWindow& w = screen.window;
    WindowPlace size = initialWindowSize(w.aspect);
    // Hidden until the means of drawing are made: a renderer may have to make the
    // window anew for itself.
    QuietStart quiet;
    beginQuietStart(quiet);
    w.window = SDL_CreateWindow("menudemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    bool drawable = w.window && openPicture(w, !w.headless);
    if (drawable)
        SDL_ShowWindow(w.window);
    endQuietStart(quiet);
    if (!drawable) {
        reportProblem(screen, "no window can be opened", SDL_GetError());
        closePicture(w);
        if (w.window)
            SDL_DestroyWindow(w.window);
        w.window = nullptr;
        return false;
    }
    SDL_StartTextInput();
    return true;
}

KeyName keyNameOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyName::Enter;
    case SDLK_ESCAPE: return KeyName::Escape;
    case SDLK_BACKSPACE: return KeyName::Backspace;
    case SDLK_TAB: return KeyName::Tab;
    case SDLK_UP: return KeyName::Up;
    case SDLK_DOWN: return KeyName::Down;
    case SDLK_LEFT: return KeyName::Left;
    case SDLK_RIGHT: return KeyName::Right;
    case SDLK_HOME: return KeyName::Home;
    case SDLK_END: return KeyName::End;
    case SDLK_PAGEUP: return KeyName::PageUp;
    case SDLK_PAGEDOWN: return KeyName::PageDown;
    case SDLK_INSERT: return KeyName::Insert;
    case SDLK_DELETE: return KeyName::Delete;
    case SDLK_LEFTBRACKET: return KeyName::LeftBracket;
    case SDLK_KP_PERIOD: return KeyName::KeypadPeriod;
    case SDLK_KP_0: return KeyName::KeypadDigit;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return KeyName::Function;
    if (key >= SDLK_a && key <= SDLK_z)
        return KeyName::Letter;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return KeyName::KeypadDigit;
    return KeyName::Other;
}

KeyPress keyPressOf(const SDL_Keysym& keysym)
{
    KeyPress press;
    press.name = keyNameOf(keysym.sym);
    if (press.name == KeyName::Function)
        press.number = keysym.sym - SDLK_F1 + 1;
    else if (press.name == KeyName::Letter)
        press.number = keysym.sym;
    else if (press.name == KeyName::KeypadDigit)
        press.number = keysym.sym == SDLK_KP_0 ? 0 : keysym.sym - SDLK_KP_1 + 1;
    press.shift = (keysym.mod & KMOD_SHIFT) != 0;
    press.control = (keysym.mod & KMOD_CTRL) != 0;
    press.alt = (keysym.mod & KMOD_ALT) != 0;
    press.numLock = (keysym.mod & KMOD_NUM) != 0;
    return press;
}

bool quitRequested(const KeySource& keys) { return keys.quitRequested && *keys.quitRequested; }

bool windowShown(const GraphicsScreen& screen) { return screen.window.window != nullptr; }

// The window reports a press with a character twice, as a key and as text: the text
// gives the code, unless Ctrl or Alt made the key give codes of its own.
void takeKeyPress(KeySource& keys, const KeyPress& press)
{
    DosKey key = dosKeyFor(press);
    for (int i = 0; i < key.count; ++i)
        keys.pending.push_back(static_cast<char>(key.codes[i]));
    keys.dropText = takesTheKeysText(press, key);
}

int takePending(KeySource& keys)
{
    int code = static_cast<unsigned char>(keys.pending.front());
    keys.pending.erase(0, 1);
    return code;
}

// A key press in the window: Alt+Enter switches the full screen, others give codes
// when the keys come from the window.
void takeWindowKey(KeySource& keys, GraphicsScreen& screen, const SDL_KeyboardEvent& event,
                   bool takeKeys)
{
    KeyPress press = keyPressOf(event.keysym);
    if (switchesFullScreen(press)) {
        if (!event.repeat) {
            switchFullScreen(screen.window);
            showFrame(screen);
        }
        return;
    }
    if (takeKeys)
        takeKeyPress(keys, press);
}

// Handles one window event while waiting for keys. Returns true when the window
// was closed (or the program was asked to quit).
bool handleWindowEvent(KeySource& keys, GraphicsScreen& screen, const SDL_Event& event,
                       bool takeKeys)
{
    switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED)
            showFrame(screen);
        return false;
    case SDL_RENDER_DEVICE_RESET:
        restorePicture(screen.window);
        showFrame(screen);
        return false;
    case SDL_KEYDOWN: takeWindowKey(keys, screen, event.key, takeKeys); return false;
    case SDL_TEXTINPUT:
        if (takeKeys && !keys.dropText)
            keys.pending += dosCodesForText(event.text.text);
        keys.dropText = false;
        return false;
    default: return false;
    }
}

int readWindowKey(KeySource& keys, GraphicsScreen& screen)
{
    if (!windowShown(screen))
        return kEndOfInput;  // no window to type into
    // The events are polled, never waited for in SDL: its wait has the X11 driver send
    // the window a wake-up message over a second connection, which the server may
    // handle after the window is gone, and Xlib ends the program on that error.
    bool shown = false;
    while (keys.pending.empty()) {
        if (quitRequested(keys))
            return kEscape;
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            if (handleWindowEvent(keys, screen, event, true))
                return kEscape;
            continue;
        }
        if (!shown) {
            showFrame(screen);  // no key is waiting: the user sees the screen
            shown = true;
        }
        SDL_Delay(kWindowPollMilliseconds);
    }
    return takePending(keys);
}

bool inputWaiting(const InStream& input)
{
    if (input.position < input.length || input.atEnd)
        return true;
    pollfd ready{input.fd, POLLIN, 0};
    return poll(&ready, 1, 0) != 0;  // an error too: the read reports it
}

int readStreamKey(KeySource& keys, GraphicsScreen& screen)
{
    InStream& input = *keys.input;
    if (inputWaiting(input))
        return rawGet(input);
    // The frame is presented only now that no key is waiting, so a stream of keys is
    // read at memory speed while the user still sees every screen that waits for one.
    showFrame(screen);
    // Keep the window answering (redraws, closing) and the quit request looked at
    // while the input is silent.
    for (;;) {
        pollfd ready{input.fd, POLLIN, 0};
        int result = poll(&ready, 1, kPollMilliseconds);
        if (quitRequested(keys))
            return kEscape;
        if (result > 0 || (result < 0 && errno != EINTR))
            break;
        SDL_Event event;
        while (windowShown(screen) && SDL_PollEvent(&event))
            if (handleWindowEvent(keys, screen, event, false))
                return kEscape;
    }
    return rawGet(input);
}

}  // namespace

bool startGraphics(GraphicsScreen& screen)
{
    if (!screen.window.wanted)
        return true;
    // Where no renderer is used, the frame is scaled here onto the window's own
    // surface, which then needs no GPU (an SDL_FRAMEBUFFER_ACCELERATION setting wins).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM are the process's own business (see quitRequested).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QuietStart quiet;
    beginQuietStart(quiet);
    bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    endQuietStart(quiet);
    if (!started) {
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
    // Nobody sees a headless window: its surface is drawn, without loading a renderer.
    screen.window.headless = headless;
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

void showFrame(GraphicsScreen& screen) { presentFrame(screen.window, screen.frame); }

void leaveGraphics(GraphicsScreen& screen)
{
    if (!screen.active)
        return;
    std::string problem;
    if (!screen.screenshotPath.empty() &&
        !writeFramePng(screen.frame, screen.screenshotPath, problem)) {
        reportProblem(screen, writeFailureText("the screenshot " + screen.screenshotPath, problem),
                      {});
        screen.screenshotFailed = true;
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
    streamWrite(out, "\033[");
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
    streamWrite(*screen.text.out, "\033[H\033[2J");
}

int readKeyCode(KeySource& keys, GraphicsScreen& screen)
{
    // The request to quit ends the program as Escape does, also while keys are waiting.
    if (quitRequested(keys))
        return kEscape;
    if (!keys.pending.empty())
        return takePending(keys);
    switch (keys.kind) {
    case KeyInput::Script:
        if (keys.position >= keys.script.size())
            return kEndOfInput;
        return static_cast<unsigned char>(keys.script[keys.position++]);
    case KeyInput::Stream: return keys.input ? readStreamKey(keys, screen) : kEndOfInput;
    case KeyInput::Window: return readWindowKey(keys, screen);
    }
    return kEndOfInput;
}
