// What the test programs share: a temporary folder that is the working directory and
// drive C, environment variables set for one scope, a file's bytes, UTC seconds of a
// written date, a run of one of the programs as a child process, and a wait for a
// condition to come to hold.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Sets an environment variable (or removes it, for no value) until the end of the scope,
// then gives back the value it had. TZ changes take effect at once (tzset).
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Where drive C's root lies while a WorkingFolder is in use: at the folder (DOS_DRIVE_C
// names it), or at the host's / (DOS_DRIVE_C unset, so that paths such as /dev/full
// name what they name on the host).
enum class DriveRoot { Folder, HostRoot };

// A fresh folder under the temporary directory, made the working directory (or its
// subfolder workIn, created), with drive C rooted as driveRoot says. Removed with its
// contents at the end of the scope; the previous working directory and DOS_DRIVE_C
// come back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& prefix, const std::filesystem::path& workIn = {},
                           DriveRoot driveRoot = DriveRoot::Folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path saved_;
    std::optional<ScopedVariable> driveC_;
};

// The bytes of a file; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// Seconds since 1970 of "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", read as UTC.
int64_t utcSeconds(const char* text);

// A program run as a child: its exit status (-1 when it did not exit), what it wrote to
// standard output and standard error, and its peak resident memory.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string errors;
    long peakKilobytes = 0;
};

// How a child's standard streams are set up.
struct ProgramStreams {
    std::string input;               // the bytes on standard input
    bool inputThroughPipe = false;   // input comes through a pipe (as from a shell's |),
    size_t inputRepeats = 1;         // that many times over; else from a file
    std::vector<int> closed;         // standard descriptors (0, 1, 2) left closed
    std::string standardOutputPath;  // a file (/dev/full, say) for standard output;
                                     // empty: captured into ProgramResult::out
    bool newSession = false;         // the child runs in a session of its own: no terminal
};

// Runs arguments[0] with the arguments and the current environment. What a closed or
// redirected stream would have received is not in the result.
ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const ProgramStreams& streams = {});

// True once condition holds, looked at every 10 ms for at most a minute (a loaded machine,
// a sanitizer's pace).
template <typename Condition> bool eventually(Condition condition)
{
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > givenUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testsupport
