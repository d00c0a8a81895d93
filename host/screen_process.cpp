#include "host/screen_process.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

KeyInput keyInputFor(int fd)
{
    // Only input that someone redirected holds keys: a terminal, /dev/null (a desktop
    // launcher's usual standard input) or any other device leaves them to the window.
    struct stat status;
    if (fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode)))
        return KeyInput::Stream;
    return KeyInput::Window;
}

void attachScreenProcess(ScreenProcess& process)
{
    attachDescriptor(process.out, 1, false);
    attachDescriptor(process.errors, 2, false);
    process.screen = std::make_unique<GraphicsScreen>();
    GraphicsScreen& screen = *process.screen;
    screen.text.out = &process.out;
    screen.text.terminal = isatty(1) != 0;
    screen.errors = &process.errors;
    if (const char* path = std::getenv("MENUDEMO_SCREENSHOT"); path && *path)
        screen.screenshotPath = path;
    process.keys.kind = keyInputFor(0);
    if (process.keys.kind == KeyInput::Stream) {
        attachInDescriptor(process.input, 0);
        process.keys.input = &process.input;
    }
}

void flushScreenProcess(ScreenProcess& process)
{
    streamFlush(process.out);
    streamFlush(process.errors);
}
