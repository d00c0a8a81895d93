#include "host/dos/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool standardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && gClosedAtStart[fd]; }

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
