// The tests' helpers: scoped environment variables, working folders, files read whole
// and programs run as children with their streams captured.
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
    if (name == "TZ")
        ::tzset();
}

fs::path makeTemporaryFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool inList(const std::vector<int>& list, int value)
{
    for (int item : list)
        if (item == value)
            return true;
    return false;
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name))
{
    if (const char* old = std::getenv(name_.c_str()))
        saved_ = old;
    setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { setVariable(name_, saved_); }

WorkingFolder::WorkingFolder(const std::string& prefix, const fs::path& workIn, DriveRoot driveRoot)
    : path_(makeTemporaryFolder(prefix)), saved_(fs::current_path())
{
    fs::create_directories(path_ / workIn);
    fs::current_path(path_ / workIn);
    if (driveRoot == DriveRoot::Folder)
        driveC_.emplace("DOS_DRIVE_C", path_.string());
    else
        driveC_.emplace("DOS_DRIVE_C", std::nullopt);
}

WorkingFolder::~WorkingFolder()
{
    driveC_.reset();
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int64_t utcSeconds(const char* text)
{
    std::tm fields{};
    const char* rest = ::strptime(text, "%Y-%m-%d %H:%M", &fields);
    if (rest != nullptr && *rest == ':')
        ::strptime(rest + 1, "%S", &fields);
    return static_cast<int64_t>(::timegm(&fields));
}

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramStreams& streams)
{
    ProgramResult result;
    const fs::path folder = makeTemporaryFolder("program_run");
    const fs::path inPath = folder / "in", errPath = folder / "err";
    const fs::path outPath =
        streams.standardOutputPath.empty() ? folder / "out" : fs::path(streams.standardOutputPath);
    if (!streams.inputThroughPipe)
        std::ofstream(inPath, std::ios::binary) << streams.input;
    int pipeEnds[2] = {-1, -1};
    if (streams.inputThroughPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;

    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const fs::path* paths[3] = {&inPath, &outPath, &errPath};
    for (int fd = 0; fd < 3; ++fd) {
        if (inList(streams.closed, fd))
            posix_spawn_file_actions_addclose(&actions, fd);
        else if (fd == 0 && streams.inputThroughPipe)
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, fd, paths[fd]->c_str(),
                                             fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (streams.newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (streams.inputThroughPipe) {
        // The input is written while the child reads it; a child that stops reading ends
        // the writing (EPIPE, with SIGPIPE ignored meanwhile).
        ::close(pipeEnds[0]);
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        for (size_t i = 0; spawned == 0 && i < streams.inputRepeats; ++i) {
            const char* bytes = streams.input.data();
            size_t left = streams.input.size();
            while (left > 0) {
                const ssize_t done = ::write(pipeEnds[1], bytes, left);
                if (done <= 0)
                    break;
                bytes += done;
                left -= static_cast<size_t>(done);
            }
            if (left > 0)
                break;
        }
        ::close(pipeEnds[1]);
        sigaction(SIGPIPE, &previous, nullptr);
    }
    if (spawned == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.peakKilobytes = usage.ru_maxrss;
        if (streams.standardOutputPath.empty() && !inList(streams.closed, 1))
            result.out = readBytes(outPath);
        if (!inList(streams.closed, 2))
            result.errors = readBytes(errPath);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

}  // namespace testsupport
