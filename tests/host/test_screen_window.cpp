// The screen's text output and the key sources that need no window.
#include "host/screen/screen_window.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Whether thread (of this process) is blocked in a poll that waits: its wait channel, as
// the system names it, is the poll's.
bool waitsInPoll(pid_t thread)
{
    std::ifstream channel("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string name;
    return std::getline(channel, name) && name.find("poll") != std::string::npos;
}

}  // namespace

TEST(KeySourceScript, CodesThenEnd)
{
    GraphicsScreen screen;
    screen.window.wanted = false;
    KeySource keys;
    keys.script = std::string("\0Hn", 3);
    EXPECT_EQ(readKeyCode(keys, screen), 0);
    EXPECT_EQ(readKeyCode(keys, screen), 'H');
    EXPECT_EQ(readKeyCode(keys, screen), 'n');
    EXPECT_EQ(readKeyCode(keys, screen), kEndOfInput);
}

TEST(KeySourceStream, RedirectedBytesAreRawCodes)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char bytes[] = {0, 72, 13, 10, 26, 'x'};
    ASSERT_EQ(write(fds[1], bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    close(fds[1]);
    InStream input;
    attachInDescriptor(input, fds[0]);
    GraphicsScreen screen;
    screen.window.wanted = false;
    KeySource keys;
    keys.kind = KeyInput::Stream;
    keys.input = &input;
    for (char b : bytes)
        EXPECT_EQ(readKeyCode(keys, screen), static_cast<unsigned char>(b));
    EXPECT_EQ(readKeyCode(keys, screen), kEndOfInput);
    closeInStream(input);
    close(fds[0]);
}

TEST(TextScreen, ControlSequencesOnlyOnATerminal)
{
    for (bool terminal : {false, true}) {
        std::string written;
        OutStream out;
        attachMemory(out, written, false);
        GraphicsScreen screen;
        screen.text.out = &out;
        screen.text.terminal = terminal;
        clearTextScreen(screen);
        placeTextCursor(screen, 30, 11);
        writeText(screen, "HELLO");
        streamFlush(out);
        EXPECT_EQ(written, terminal ? "\033[H\033[2J\033[11;30HHELLO" : "HELLO");
    }
}

// Keys that are already waiting are read without presenting the frame in between;
// the frame is presented when a read has to wait.
TEST(KeySourceStream, WaitingKeysAreReadWithoutPresentingTheFrame)
{
    testsupport::ScopedVariable video("SDL_VIDEODRIVER", "dummy");
    GraphicsScreen screen;
    ASSERT_TRUE(startGraphics(screen));
    ASSERT_TRUE(selectGraphicsMode(screen));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string bytes(1000, 'P');
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    InStream input;
    attachInDescriptor(input, fds[0]);
    KeySource keys;
    keys.kind = KeyInput::Stream;
    keys.input = &input;
    int64_t shownBefore = screen.window.framesShown;
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(readKeyCode(keys, screen), 'P');
    EXPECT_EQ(screen.window.framesShown, shownBefore);
    // Nothing waits now: the next read presents the frame, then waits until the writer
    // goes and the input ends. The writer goes once the read waits (looked for for at most
    // a minute): before it, the input would end with no wait at all.
    const pid_t reader = gettid();
    std::thread writer([&] {
        for (int tries = 0; tries < 60000 && !waitsInPoll(reader); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        close(fds[1]);
    });
    EXPECT_EQ(readKeyCode(keys, screen), kEndOfInput);
    writer.join();
    EXPECT_EQ(screen.window.framesShown, shownBefore + 1);
    leaveGraphics(screen);
    closeInStream(input);
    close(fds[0]);
}
