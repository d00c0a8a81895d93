// The program itself, without a window: keys piped in, the screenshot read back.
#include "menudemo/navigation.h"
#include "png_frame.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kEpoch = 1700000000;
int64_t epochClock(void*) { return kEpoch; }

const std::string kDown("\0P", 2), kRight("\0M", 2);
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string errors;
};

using testsupport::eventually;
using testsupport::readBytes;

// Whether process has a handler of its own for signal (its status line SigCgt has the
// signal's bit).
bool catches(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

class HeadlessTest : public ::testing::Test {
protected:
    // Each test's files in a folder of its own, so that runs of the tests side by side (two
    // builds' at once) do not meet.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string pattern = testing::TempDir() + "menudemo_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        base = folder + "/" + info->name();
        screenshot = base + ".png";
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs a shell command whose output goes to the run's .out and .err files.
    ProgramRun runShell(const std::string& command)
    {
        int raw = std::system(command.c_str());
        ProgramRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readBytes(base + ".out");
        result.errors = readBytes(base + ".err");
        return result;
    }

    // Runs the program with the keys on standard input and the environment settings.
    ProgramRun run(const std::string& keys, const std::string& environment)
    {
        std::ofstream(base + ".keys", std::ios::binary) << keys;
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              environment + " '" MENUDEMO_BINARY "' < '" + base + ".keys' > '" +
                              base + ".out' 2> '" + base + ".err'";
        return runShell(command);
    }

    // Runs the program headless (the environment without a display, and the settings) with
    // standard input from the descriptor input. Once the program has its handler for the
    // signal in place, sends it the signal, and waits (at most a minute) for its end. The
    // status is -1 when it did not exit.
    ProgramRun runStopped(int input, const std::vector<std::string>& settings, int signalNumber)
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string setting = *variable;
            const std::string name = setting.substr(0, setting.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER")
                variables.push_back(setting);
        }
        variables.insert(variables.end(), settings.begin(), settings.end());
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        const std::string out = base + ".out", err = base + ".err";
        // Its write end closes when the program starts (exec): until then the child is a
        // copy of the test, with the test's handlers.
        int started[2];
        EXPECT_EQ(pipe2(started, O_CLOEXEC), 0);
        const pid_t demo = fork();
        if (demo == 0) {
            dup2(input, 0);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 2);
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            execle(MENUDEMO_BINARY, MENUDEMO_BINARY, static_cast<char*>(nullptr),
                   environment.data());
            _exit(127);
        }
        close(started[1]);
        char byte;
        while (read(started[0], &byte, 1) < 0 && errno == EINTR)
            ;
        close(started[0]);
        int raw = 0;
        ProgramRun result;
        EXPECT_TRUE(eventually([&] { return catches(demo, signalNumber); }))
            << "the program did not take over signal " << signalNumber;
        kill(demo, signalNumber);
        if (eventually([&] { return waitpid(demo, &raw, WNOHANG) == demo; })) {
            result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        } else {
            kill(demo, SIGKILL);
            waitpid(demo, &raw, 0);
        }
        result.out = readBytes(out);
        result.errors = readBytes(err);
        return result;
    }

    // runStopped with `yes x` piped in, a stream of keys that never runs dry.
    ProgramRun runUnderKeyStream(int signalNumber)
    {
        int keys[2];
        EXPECT_EQ(pipe2(keys, O_CLOEXEC), 0);
        const pid_t feeder = fork();
        if (feeder == 0) {
            dup2(keys[1], 1);
            execlp("yes", "yes", "x", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(keys[1]);
        ProgramRun result = runStopped(
            keys[0], {"SDL_VIDEODRIVER=offscreen", "SOURCE_DATE_EPOCH=" + std::to_string(kEpoch)},
            signalNumber);
        close(keys[0]);
        int raw = 0;
        kill(feeder, SIGTERM);
        waitpid(feeder, &raw, 0);
        return result;
    }

    std::string headless(int64_t epoch = kEpoch) const
    {
        return "SDL_VIDEODRIVER=offscreen SOURCE_DATE_EPOCH=" + std::to_string(epoch) +
               " MENUDEMO_SCREENSHOT='" + screenshot + "'";
    }

    std::string folder, base, screenshot;
};

bool columnIs(const PngPicture& p, int x, int y1, int y2, uint32_t colour)
{
    for (int y = y1; y <= y2; ++y)
        if (pngPixel(p, x, y) != colour)
            return false;
    return true;
}

bool rowIs(const PngPicture& p, int y, int x1, int x2, uint32_t colour)
{
    for (int x = x1; x <= x2; ++x)
        if (pngPixel(p, x, y) != colour)
            return false;
    return true;
}

}  // namespace

TEST_F(HeadlessTest, ScreenshotShowsMenuTwoWithItemTwo)
{
    ProgramRun r = run(kRight + kDown + "n", headless());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    PngPicture p;
    ASSERT_TRUE(readPng(screenshot, p));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    // The box (70,14)-(224,48).
    EXPECT_TRUE(rowIs(p, 14, 70, 224, kWhite));
    EXPECT_TRUE(rowIs(p, 48, 70, 224, kWhite));
    EXPECT_TRUE(columnIs(p, 70, 14, 48, kWhite));
    EXPECT_TRUE(columnIs(p, 224, 14, 48, kWhite));
    // "CASH" inverted from x = 71 to 104; "ITEM" no longer.
    EXPECT_TRUE(columnIs(p, 71, 0, 7, kWhite));
    EXPECT_TRUE(columnIs(p, 104, 0, 7, kWhite));
    EXPECT_TRUE(columnIs(p, 70, 0, 7, kBlack));
    EXPECT_TRUE(columnIs(p, 105, 0, 7, kBlack));
    EXPECT_TRUE(columnIs(p, 31, 0, 7, kBlack));
    // Item 2's bar covers rows 23..31 from x = 71 to 223.
    EXPECT_TRUE(columnIs(p, 71, 23, 31, kWhite));
    EXPECT_TRUE(columnIs(p, 71, 15, 22, kBlack));
    EXPECT_TRUE(columnIs(p, 71, 32, 47, kBlack));
}

TEST_F(HeadlessTest, ScreenshotEqualsTheInProcessFrame)
{
    std::string keys = kRight + kDown + kDown;
    ProgramRun r = run(keys, headless());
    EXPECT_EQ(r.status, 0);  // the end of the redirected keys
    PngPicture p;
    ASSERT_TRUE(readPng(screenshot, p));

    auto screen = std::make_unique<GraphicsScreen>();
    screen->window.wanted = false;
    KeySource script;
    script.script = keys;
    MenuDemo demo;
    demo.screen = screen.get();
    demo.keys = &script;
    demo.services.clock = epochClock;
    ASSERT_EQ(runMenuDemo(demo), kStatusKeysEnded);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(pngPixel(p, x, y), pixelAt(screen->frame, x, y) ? kWhite : kBlack)
                << x << "," << y;
}

TEST_F(HeadlessTest, SameSecondSameFigureOtherSecondOtherFigure)
{
    run("", headless());
    PngPicture first, again, later;
    ASSERT_TRUE(readPng(screenshot, first));
    run("", headless());
    ASSERT_TRUE(readPng(screenshot, again));
    run("", headless(kEpoch + 1));
    ASSERT_TRUE(readPng(screenshot, later));
    EXPECT_EQ(first.pixels, again.pixels);
    EXPECT_NE(first.pixels, later.pixels);
}

TEST_F(HeadlessTest, EscapeWritesTheFarewellWithoutControlSequences)
{
    ProgramRun r = run("\033", headless());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "THAT'S ALL FOLKS....");
    PngPicture p;
    EXPECT_TRUE(readPng(screenshot, p));  // written as graphics was left
}

TEST_F(HeadlessTest, ExitItemAndSmallN)
{
    std::string toExit = std::string("\0K\0K\0P", 6);
    ProgramRun r = run(toExit + "\r", headless());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = run("Nn", headless());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(HeadlessTest, NoWindowPossible)
{
    // A driver that cannot start, and SDL's own fallback to a screenless driver; without
    // XDG_RUNTIME_DIR the display libraries that SDL tries complain on standard error,
    // which the user must not see: the program's own line alone says what happened.
    for (const char* environment : {"SDL_VIDEODRIVER=x11", "", "SDL_VIDEODRIVER=wayland"}) {
        SCOPED_TRACE(environment);
        ProgramRun r = run("n", std::string("-u XDG_RUNTIME_DIR ") + environment +
                                    " MENUDEMO_SCREENSHOT='" + screenshot + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors.rfind("menudemo: no window can be opened", 0), 0u) << r.errors;
        EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
        EXPECT_EQ(r.out, "");
        PngPicture p;
        EXPECT_FALSE(readPng(screenshot, p));
    }
}

TEST_F(HeadlessTest, ScreenshotIsTheFrameWhateverThePixelAspect)
{
    std::string keys = kRight + kDown + "n";
    ProgramRun r = run(keys, headless());
    PngPicture fourByThree;
    ASSERT_TRUE(readPng(screenshot, fourByThree));
    for (const char* aspect : {"square", "SQUARE", "4:3"}) {
        SCOPED_TRACE(aspect);
        r = run(keys, headless() + " MENUDEMO_ASPECT=" + aspect);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
        PngPicture p;
        ASSERT_TRUE(readPng(screenshot, p));
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 200);
        EXPECT_EQ(p.pixels, fourByThree.pixels);
    }
}

TEST_F(HeadlessTest, UnknownPixelAspectIsReportedAndFourByThreeShown)
{
    ProgramRun r = run("n", headless() + " MENUDEMO_ASPECT=wide");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "menudemo: MENUDEMO_ASPECT=wide is neither square nor 4:3; the picture "
                        "is 4:3\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(HeadlessTest, UnwritableScreenshotIsReportedAndEndsWithItsStatus)
{
    // After "n" (status 0) and after the farewell (status 1) alike, a screenshot asked
    // for and not written gives status 4.
    for (const char* keys : {"n", "\033"}) {
        SCOPED_TRACE(keys);
        ProgramRun r =
            run(keys, "SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT=/nonexistent-dir/x.png");
        EXPECT_EQ(r.status, 4);
        EXPECT_NE(r.errors.find("menudemo: cannot write the screenshot /nonexistent-dir/x.png: "
                                "No such file or directory"),
                  std::string::npos)
            << r.errors;
    }
}

TEST_F(HeadlessTest, AScreenshotIntoAFullDeviceLeavesTheNameInPlace)
{
    // A link to /dev/full: the device takes no byte, and the link must not be removed.
    std::string link = base + ".full";
    std::remove(link.c_str());
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    ProgramRun r = run("n", "SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT='" + link + "'");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.errors.find("No space left on device"), std::string::npos) << r.errors;
    struct stat status;
    EXPECT_EQ(lstat(link.c_str(), &status), 0);
    std::remove(link.c_str());
}

TEST_F(HeadlessTest, NullDeviceAsInputLeavesTheKeysToTheWindow)
{
    // /dev/null holds no keys: the window stays open until the program is asked to end,
    // which it does as Escape does.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ProgramRun r =
        runStopped(nothing,
                   {"SDL_VIDEODRIVER=offscreen", "SOURCE_DATE_EPOCH=" + std::to_string(kEpoch),
                    "MENUDEMO_SCREENSHOT=" + screenshot},
                   SIGTERM);
    close(nothing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "THAT'S ALL FOLKS....");
}

TEST_F(HeadlessTest, SignalsEndTheProgramAsEscapeDoesWhileKeysKeepComing)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ProgramRun r = runUnderKeyStream(signalNumber);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "THAT'S ALL FOLKS....");
    }
}
