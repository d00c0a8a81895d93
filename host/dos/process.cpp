/*
 * Prepares a program's standard descriptors and environment at start, and answers the options and
 * failures that programs share. keepStandardDescriptorsOpen has to run before other files are
 * opened and before attachStandardOutput, because it fills gClosedAtStart, which tells a real
 * output from the /dev/null put in its place. When output fails, the stream's errorNumber becomes
 * a reason through errorText, and writeFailureText sets that into the message.
 */
#include "host/dos/process.h"

#include "host/dos/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SUITE_VERSION
#error "SUITE_VERSION (the project version) must be defined by the build"
#endif

namespace {

bool gClosedAtStart[3] = {};

}  // namespace

bool keepStandardDescriptorsOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // EBADF alone marks a closed descriptor; another failure of fcntl counts as open.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        gClosedAtStart[fd] = true;
        // The lowest free descriptor is fd itself: those below it are open by now.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            return false;
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return true;
}

void dropUnsoundFontConfiguration()
{
    constexpr off_t kLargest = off_t{1} << 20;
    const char* value = std::getenv("FONTCONFIG_FILE");
    if (value == nullptr || *value == '\0')
        return;
    std::string path = value;
    // With HOME=/home/u, ~/f.conf becomes /home/u/f.conf; without HOME it becomes /f.conf.
    if (path[0] == '~') {
        const char* home = std::getenv("HOME");
        path = std::string(home != nullptr ? home : "") + path.substr(1);
    } else if (path[0] != '/') {
        return;
    }
    struct stat file;
    // stat follows links, so a link is judged by its target; a file of exactly 1048576 bytes still
    // passes.
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > kLargest)
        ::unsetenv("FONTCONFIG_FILE");
}

bool standardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && gClosedAtStart[fd]; }

void attachStandardOutput(OutStream& out)
{
    // -1 stands for an output closed at start, since descriptor 1 then leads to /dev/null, where
    // writes would succeed and vanish.
    attachDescriptor(out, standardDescriptorWasClosed(1) ? -1 : 1, false);
}

bool acceptClockSetting(OutStream& errors)
{
    std::string refusal;
    if (checkClockSetting(std::getenv("SOURCE_DATE_EPOCH"), refusal))
        return true;
    streamWrite(errors, refusal);
    streamFlush(errors);
    return false;
}

size_t doubleDashAt(const std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "--")
            return i;
    // The size serves as an end position, so without "--" the search for options covers the whole
    // list.
    return arguments.size();
}

std::string_view helpOrVersionAsked(const std::vector<std::string>& arguments, HelpPlace place)
{
    constexpr std::string_view kAsked[] = {"--help", "--version"};
    if (place == HelpPlace::Alone) {
        for (std::string_view wanted : kAsked)
            if (arguments.size() == 2 && arguments[1] == wanted)
                return wanted;
        return {};
    }
    const auto first = arguments.begin() + (arguments.empty() ? 0 : 1);
    const auto end = arguments.begin() + static_cast<std::ptrdiff_t>(doubleDashAt(arguments));
    // The order of kAsked decides, not that of the command line: --version --help yields --help.
    for (std::string_view wanted : kAsked)
        if (std::find(first, end, wanted) != end)
            return wanted;
    return {};
}

int answerHelpOrVersion(std::string_view asked, std::string_view program, std::string_view usage,
                        OutStream& out, OutStream& errors, int failureStatus)
{
    if (asked == "--help") {
        streamWrite(out, usage);
    } else {
        streamWrite(out, program);
        streamWrite(out, " " SUITE_VERSION "\n");
    }
    if (streamFlush(out))
        return 0;
    streamWrite(errors, program);
    streamWrite(errors, ": ");
    streamWrite(errors, writeFailureText("to standard output", errorText(out.errorNumber)));
    streamWrite(errors, "\n");
    streamFlush(errors);
    return failureStatus;
}

std::string writeFailureText(std::string_view what, std::string_view reason)
{
    std::string text = "cannot write ";
    text += what;
    text += ": ";
    text += reason;
    return text;
}

std::string_view errorText(int errorNumber)
{
    // 0 means that no error was recorded; EIO keeps strerror from describing success. The view
    // points into strerror's storage, so it must be copied before the next strerror call.
    return std::strerror(errorNumber != 0 ? errorNumber : EIO);
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}
