#include "host/screen/quiet_start.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The stretch under way, for the exit handler: a library that ends the process (Xlib
// does on an X error) leaves no other way to reach it.
QuietStart* current = nullptr;

void copyAll(int from, int to)
{
    char buffer[4096];
    ssize_t n;
    while ((n = read(from, buffer, sizeof buffer)) > 0)
        if (write(to, buffer, static_cast<size_t>(n)) != n)
            return;
}

// At exit within a stretch: what the libraries said is all the user will learn.
void replayAtExit()
{
    if (!current)
        return;
    QuietStart& quiet = *current;
    current = nullptr;
    std::fflush(stderr);
    if (lseek(quiet.scratch, 0, SEEK_SET) == 0)
        copyAll(quiet.scratch, quiet.savedError);
    endQuietStart(quiet);
}

}  // namespace

void beginQuietStart(QuietStart& quiet)
{
    static bool handlerSet = false;
    if (current || quiet.savedError >= 0)
        return;
    std::fflush(stderr);
    quiet.scratch = memfd_create("start-up messages", MFD_CLOEXEC);
    quiet.savedError = quiet.scratch < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (quiet.savedError < 0 || dup2(quiet.scratch, 2) < 0) {
        if (quiet.savedError >= 0)
            close(quiet.savedError);
        if (quiet.scratch >= 0)
            close(quiet.scratch);
        quiet = QuietStart{};
        return;
    }
    if (!handlerSet)
        handlerSet = std::atexit(replayAtExit) == 0;
    current = &quiet;
}

void endQuietStart(QuietStart& quiet)
{
    if (quiet.savedError < 0)
        return;
    if (current == &quiet)
        current = nullptr;
    std::fflush(stderr);
    dup2(quiet.savedError, 2);
    close(quiet.savedError);
    close(quiet.scratch);
    quiet = QuietStart{};
}
