#include "host/dos/process.h"

#include "host/dos/clock.h"

#include <cerrno>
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
    if (path[0] == '~') {
        const char* home = std::getenv("HOME");
        path = std::string(home != nullptr ? home : "") + path.substr(1);
    } else if (path[0] != '/') {
        return;
    }
    struct stat file;
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > kLargest)
        ::unsetenv("FONTCONFIG_FILE");
}

bool standardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && gClosedAtStart[fd]; }

bool acceptClockSetting(OutStream& errors)
{
    std::string refusal;
    if (checkClockSetting(std::getenv("SOURCE_DATE_EPOCH"), refusal))
        return true;
    streamWrite(errors, refusal);
    streamFlush(errors);
    return false;
}

bool isHelpOrVersion(const std::vector<std::string>& arguments)
{
    return arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "--version");
}

int answerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage, OutStream& out, OutStream& errors,
                        int failureStatus)
{
    return writeHelpOrVersion(arguments[1], program, usage, out, errors, failureStatus);
}

int writeHelpOrVersion(std::string_view asked, std::string_view program, std::string_view usage,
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
    return std::strerror(errorNumber != 0 ? errorNumber : EIO);
}
