// The graphics screen and keyboard of the running program, wired to the process:
// standard output is the text screen, standard error takes the screen's messages,
// the keys come from redirected standard input or from the window, and
// MENUDEMO_SCREENSHOT names the screenshot file and MENUDEMO_ASPECT the picture's shape.
#pragma once

#include "host/dos/streams.h"
#include "host/screen/screen_window.h"

#include <csignal>
#include <memory>

struct ScreenProcess {
    OutStream out;
    OutStream errors;
    InStream input;
    KeySource keys;
    std::unique_ptr<GraphicsScreen> screen;  // the frame is large; kept off the stack
};

// Attaches the standard descriptors and takes the settings from the environment (an
// unknown MENUDEMO_ASPECT is reported, and 4:3 taken).
void attachScreenProcess(ScreenProcess& process);
// Delivers what is still buffered for standard output and standard error.
void flushScreenProcess(ScreenProcess& process);
// Makes SIGINT and SIGTERM set the flag returned (unless they were ignored when the
// program started) instead of ending the process, so the program can end as Escape does.
const volatile std::sig_atomic_t* watchQuitSignals();
// Where the keys come from when standard input is the descriptor fd: a pipe or a
// regular file holds them; anything else leaves them to the window.
KeyInput keyInputFor(int fd);
