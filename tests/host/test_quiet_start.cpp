// Library lines on standard error while the window system starts: dropped, unless a
// library ends the process in that time.
#include "host/screen/quiet_start.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void say(const char* text)
{
    ssize_t written = write(2, text, std::char_traits<char>::length(text));
    (void)written;
}

// Runs body in a child whose standard error goes to path; returns its exit status.
template <typename Body> int inChild(const std::string& path, Body body)
{
    pid_t child = fork();
    if (child == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        body();
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(QuietStart, LinesWithinTheStretchAreDropped)
{
    testsupport::WorkingFolder work("quiet_start");  // its own: test runs go side by side
    std::string path = (work.path() / "dropped.txt").string();
    int status = inChild(path, [] {
        say("before\n");
        QuietStart quiet;
        beginQuietStart(quiet);
        say("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n");
        std::fprintf(stderr, "a library's own printf\n");
        endQuietStart(quiet);
        say("after\n");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::readBytes(path), "before\nafter\n");
}

TEST(QuietStart, ALibraryThatEndsTheProcessIsHeard)
{
    testsupport::WorkingFolder work("quiet_start");
    std::string path = (work.path() / "heard.txt").string();
    int status = inChild(path, [] {
        QuietStart quiet;
        beginQuietStart(quiet);
        say("X Error of failed request: BadWindow\n");
        std::exit(1);  // as Xlib's error handler does
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testsupport::readBytes(path), "X Error of failed request: BadWindow\n");
}
