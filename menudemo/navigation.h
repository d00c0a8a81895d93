// menudemo itself: the pull-down menus are rendered once, then demonstrations run
// (menu bar, figure, menu 1 open) and keys move through the menus until one ends the
// program or starts it again. The whole program lives in one MenuDemo record, so a
// run can be driven in-process from a key script.
#pragma once

#include "common/random_source.h"
#include "host/screen/screen_window.h"
#include "menudemo/menu_model.h"

#include <cstddef>
#include <cstdint>

// Exit statuses.
constexpr int kStatusKeysEnded = 0;     // "n", or the end of redirected keys
constexpr int kStatusFinished = 1;      // after the farewell and after "EXIT"
constexpr int kStatusNoWindow = 2;      // the graphics screen cannot be shown
constexpr int kStatusNoMemory = 3;      // an image buffer could not be had
constexpr int kStatusNoScreenshot = 4;  // the screenshot asked for could not be written

// Result of the operations that allocate: 0, or kStatusNoMemory.
constexpr int kDone = 0;

// Heap memory for an image of that many bytes, or nullptr; released with delete[].
using ImageAllocator = uint8_t* (*)(void* context, size_t bytes);
uint8_t* allocateImageBytes(void* context, size_t bytes);
// Seconds since 1970, which seed each demonstration.
using DemoClock = int64_t (*)(void* context);
int64_t systemClock(void* context);

// The services menudemo asks of its machine, each called with context (a test's own
// clock and memory, say; the host's need none).
struct DemoServices {
    DemoClock clock = systemClock;
    ImageAllocator allocate = allocateImageBytes;
    void* context = nullptr;
};

struct MenuDemo {
    GraphicsScreen* screen = nullptr;
    KeySource* keys = nullptr;
    MenuModel model;
    RandomSource random;
    DemoServices services;
};

// Writes "INITIALIZING..." at column 1, row 22 and shows it in the window.
void showInitializing(MenuDemo& demo);
// Shows "INITIALIZING...", fills the menus and renders every pull-down and the
// title block into their images. Returns kDone or kStatusNoMemory.
int prepareImages(MenuDemo& demo);
// Saves the background of currentMenu's box and makes the item bar for it.
int openPullDown(MenuDemo& demo);
// Puts currentMenu's rendered pull-down into its box.
void drawPullDown(MenuDemo& demo);
// Puts the saved background back (highlight included) and releases it.
void closePullDown(MenuDemo& demo);
// Inverts the bar of currentItem; a second call restores it.
void toggleItemHighlight(MenuDemo& demo);
// Inverts the title of currentMenu; a second call restores it.
void toggleTitleHighlight(MenuDemo& demo);

// A demonstration from its start: seed, clear, menu bar, figure, menu 1 at item 1.
int startDemonstration(MenuDemo& demo);
// What actOnKey returns while the program goes on reading keys.
constexpr int kKeepReading = -1;
// Acts on one key code (0..255) as the key loop does. Returns kKeepReading, or the exit
// status when the key ended the program (graphics is then left).
int actOnKey(MenuDemo& demo, int code);
// Reads and acts on keys until the program ends; returns the exit status.
int runKeyLoop(MenuDemo& demo);
// The program from graphics start to its end; returns the exit status.
int runMenuDemo(MenuDemo& demo);
// The program as started from the shell: screens, keys and settings from the process.
int menudemoMain();
