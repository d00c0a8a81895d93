// Where the keys of the running program come from.
#include "host/screen/screen_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

TEST(KeyInputFor, PipesAndRegularFilesHoldKeysOtherInputLeavesThemToTheWindow)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(keyInputFor(fds[0]), KeyInput::Stream);
    close(fds[0]);
    close(fds[1]);

    testsupport::WorkingFolder work("keys_test");  // its own: test runs go side by side
    std::string path = (work.path() / "keys_test.txt").string();
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_EQ(keyInputFor(file), KeyInput::Stream);
    close(file);

    int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    EXPECT_EQ(keyInputFor(null), KeyInput::Window);
    close(null);

    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal >= 0) {
        EXPECT_EQ(keyInputFor(terminal), KeyInput::Window);
        close(terminal);
    }

    EXPECT_EQ(keyInputFor(-1), KeyInput::Window);  // a closed standard input
}
