// menudemo itself: renders the five pull-downs into images, runs demonstrations
// (menu bar, figure, menu 1 open) and the key loop that moves the highlight, changes
// menus, restarts on "REDO" and ends the program. The whole program lives in one
// MenuDemo record, so a run can be driven in-process from a key script.
#pragma once

#include "common/random_source.h"
#include "host/screen_window.h"
#include "host/streams.h"
#include "menudemo/menu_model.h"

#include <cstddef>
#include <cstdint>

// Exit statuses.
constexpr int kStatusKeysEnded = 0;    // "n", or the end of redirected keys
constexpr int kStatusFinished = 1;     // after the farewell and after "EXIT"
constexpr int kStatusNoWindow = 2;     // the graphics screen cannot be shown
constexpr int kStatusNoMemory = 3;     // an image buffer could not be had

// Result of the operations that allocate: 0, or kStatusNoMemory.
constexpr int kDone = 0;

// Heap memory for an image of that many bytes, or nullptr; released with delete[].
using ImageAllocator = uint8_t* (*)(size_t bytes);
uint8_t* allocateImageBytes(size_t bytes);

struct MenuDemo {
    GraphicsScreen* screen = nullptr;
    KeySource* keys = nullptr;
    MenuModel model;
    RandomSource random;
    int64_t (*clock)() = nullptr;            // seconds since 1970, seeds each demonstration
    ImageAllocator allocate = allocateImageBytes;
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
