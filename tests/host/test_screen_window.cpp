// The screen's text output and the key sources that need no window.
#include "host/screen_window.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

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
        EXPECT_EQ(written, terminal ? "\x1b[H\x1b[2J\x1b[11;30HHELLO" : "HELLO");
    }
}
