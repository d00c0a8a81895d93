// The graphics screen as the program sees it: the frame shown in a window (SDL2, as
// the largest picture of the screen's shape that fits), the text screen on standard
// output, and the keyboard as DOS key codes from the window, from redirected
// standard input, or from a script (in-process runs).
#pragma once

#include "host/dos/streams.h"
#include "host/screen/graphics_frame.h"
#include "host/screen/picture_geometry.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The terminal on standard output. Control sequences only when it is a terminal.
struct TextScreen {
    OutStream* out = nullptr;
    bool terminal = false;
};

// Where a window is and how large.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenWindow {
    bool wanted = true;  // false: the frame alone, no window (in-process runs)
    bool videoStarted = false;
    bool headless = false;  // a video driver that shows nothing, as SDL_VIDEODRIVER asked
    PixelAspect aspect = PixelAspect::FourByThree;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // none: the frame is scaled onto the window surface
    SDL_Texture* texture = nullptr;    // the frame in true colour, scaled by the renderer
    bool fullScreen = false;
    bool fullScreenByHand = false;  // no window manager took it: the window covers the display
    WindowPlace windowed;           // the window's place before it covered the display
    int64_t framesShown = 0;        // how often the frame was presented
};

struct GraphicsScreen {
    GraphicsFrame frame;
    bool active = false;  // a graphics mode is selected
    ScreenWindow window;
    TextScreen text;
    std::string screenshotPath;     // MENUDEMO_SCREENSHOT; empty: none
    bool screenshotFailed = false;  // it was asked for and could not be written
    OutStream* errors = nullptr;    // standard error, for the screen's own messages
};

// Prepares the window system. Returns false, after a message on errors, when no
// window can be shown: no video driver works, or only a headless driver was found
// that SDL_VIDEODRIVER did not ask for.
bool startGraphics(GraphicsScreen& screen);
// Selects the 320 x 200 mode: opens the window when there is none, clears the frame
// to black with white drawing and fill colours. Returns false (message written)
// when the window cannot be opened.
bool selectGraphicsMode(GraphicsScreen& screen);
// Shows the frame as it stands in the window (nothing without a window).
void showFrame(GraphicsScreen& screen);
// Writes the screenshot when one is asked for (a failure is reported and recorded in
// screenshotFailed), then closes the window: the text screen is back. Harmless when
// graphics is not active.
void leaveGraphics(GraphicsScreen& screen);

// Text at a cell (column, row from 1): into the frame while graphics is active,
// else to the text screen.
void placeTextCursor(GraphicsScreen& screen, int column, int row);
void writeText(GraphicsScreen& screen, std::string_view text);
void clearTextScreen(GraphicsScreen& screen);

enum class KeyInput : uint8_t {
    Script,  // the bytes of script, then the end of input
    Stream,  // redirected standard input, one byte per code
    Window,  // key presses in the window
};

struct KeySource {
    KeyInput kind = KeyInput::Script;
    std::string script;  // Script: the codes
    size_t position = 0;
    InStream* input = nullptr;  // Stream
    std::string pending;        // codes translated but not yet read
    bool dropText = false;      // Window: the last key press's text is not a key
    // Set when the program is asked to end (SIGINT, SIGTERM); looked at on every read.
    const volatile std::sig_atomic_t* quitRequested = nullptr;
};

// The next key code (0..255). When none is waiting yet, the frame is presented and
// the read waits for one. Returns kEndOfInput at the end of a script or of
// redirected input; closing the window, or a request to quit, gives Escape (27).
int readKeyCode(KeySource& keys, GraphicsScreen& screen);
