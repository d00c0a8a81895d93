#include "host/screen/screen_process.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one piece of process state: a signal handler has nowhere else to leave word.
volatile std::sig_atomic_t quitSignalled = 0;

void noteQuitSignal(int) { quitSignalled = 1; }

}  // namespace

const volatile std::sig_atomic_t* watchQuitSignals()
{
    for (int number : {SIGINT, SIGTERM}) {
        struct sigaction current;
        // A signal ignored from the start (a background job's SIGINT) stays ignored.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = noteQuitSignal;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    return &quitSignalled;
}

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
    const char* aspect = std::getenv("MENUDEMO_ASPECT");
    if (!pixelAspectFor(aspect, screen.window.aspect)) {
        streamWrite(process.errors, "menudemo: MENUDEMO_ASPECT=");
        streamWrite(process.errors, aspect);
        streamWrite(process.errors, " is neither square nor 4:3; the picture is 4:3\n");
        streamFlush(process.errors);
    }
    process.keys.quitRequested = watchQuitSignals();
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
