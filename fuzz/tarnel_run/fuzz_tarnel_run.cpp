// The whole tarnel run on a command line made of the input, split into arguments at
// NUL bytes (the program's path comes first). Drives C and D are private folders with
// a few files, made again before any input that finds them changed, so OUTPUT= and
// INDEX= files land there and no run sees what an earlier one left. The printer is the
// null sink, so no spool job can be opened; a confirmation is answered "Y", and the mask
// "-" lists a file that stands in for standard input, never the fuzzer's own.
#include "fuzz/common/scratch.h"
#include "listing/driver.h"
#include "tests/support/memory_run.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DriveFile {
    const char* path;
    std::string_view bytes;
};

using namespace std::string_view_literals;

const DriveFile kDriveC[] = {
    {"A.TXT", "first line\twith a tab\r\nsecond line\n"sv},
    {"b.txt", "lower-case name\fafter a form feed\x01\x7f\x80\xff\bback\n"sv},
    {"EMPTY", ""sv},
    {"STOPPED.DAT", "before the end\x1a"
                    "after the end\n"sv},
    {"LONG.TXT",
     "a line of ninety characters, wrapped at the line width: ........................ end\n"
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n"
     "\f\f\f\t\t\t\t\t\t\t\t\t\t\t\t\t.\n"sv},
    {"name.with.dots.txt", "dots\n"sv},
    {".hidden", "never found\n"sv},
    {"SRC/MAIN.C", "int main(void)\n{\n\treturn 0;\n}\n"sv},
    {"SRC/util.h", "#pragma once\n"sv},
    {"SRC/Deep/x.c", "deep\r\n"sv},
};
const DriveFile kDriveD[] = {
    {"D.TXT", "on drive D\n"sv},
    {"SUB/E.TXT", "in a folder of D\n"sv},
};

fs::path gFolder;  // c/ and d/ (the drives) and the answer file, nothing else
std::string gAnswerPath;

constexpr const char* kDriveFolders[] = {"c/SRC", "c/SRC/Deep", "c/DIR.TXT", "d/SUB"};

void rebuildDrives()
{
    fs::remove_all(gFolder / "c");
    fs::remove_all(gFolder / "d");
    for (const DriveFile& file : kDriveC)
        writeWholeFile(gFolder / "c" / file.path, file.bytes);
    for (const DriveFile& file : kDriveD)
        writeWholeFile(gFolder / "d" / file.path, file.bytes);
    fs::create_directory(gFolder / "c" / "DIR.TXT");  // a folder is never listed
}

bool holdsExactly(const fs::path& path, std::string_view bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? content == bytes : false;
}

// True when the drives hold their files and folders as made, and nothing else: most
// runs write no file, and the drives need not be made again for them.
bool drivesAsMade()
{
    size_t entries = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(gFolder))
        entries += entry.path().filename() != "answer" ? 1 : 0;
    if (entries != std::size(kDriveC) + std::size(kDriveD) + std::size(kDriveFolders) + 2)
        return false;
    for (const char* folder : kDriveFolders)
        if (!fs::is_directory(fs::symlink_status(gFolder / folder)))
            return false;
    for (const DriveFile& file : kDriveC)
        if (!holdsExactly(gFolder / "c" / file.path, file.bytes))
            return false;
    for (const DriveFile& file : kDriveD)
        if (!holdsExactly(gFolder / "d" / file.path, file.bytes))
            return false;
    return true;
}

std::vector<std::string> argumentsOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments{"tarnel"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return arguments;
}

bool onlyDrivesAndAnswer()
{
    size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(gFolder)) {
        std::string name = entry.path().filename().string();
        if (name != "c" && name != "d" && name != "answer")
            return false;
        ++entries;
    }
    return entries == 3;
}

int answerYes(void*, bool) { return 'Y'; }

// Standard input stands in as the answer file's bytes.
void copyAnswerFile(void*, StandardInputCopy& copy)
{
    const int fd = ::open(gAnswerPath.c_str(), O_RDONLY | O_CLOEXEC);
    copyStandardInput(copy, fd);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = makeScratchFolder("tarnel_run");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ::unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    ::setenv("DOS_DRIVE_C", (gFolder / "c").c_str(), 1);
    ::setenv("DOS_DRIVE_D", (gFolder / "d").c_str(), 1);
    // Should a spool job be tried all the same, it meets no print server.
    ::setenv("CUPS_SERVER", (gFolder / "no-print-server").c_str(), 1);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    gAnswerPath = (gFolder / "answer").string();
    writeWholeFile(gAnswerPath, "Y\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!drivesAsMade())
        rebuildDrives();
    std::vector<std::string> arguments = argumentsOf(data, size);
    const size_t descriptorsBefore = openDescriptorCount();

    std::string console;
    std::string standardOutput;
    {
        ListingRun run;
        testsupport::startMemoryRun(run, {.console = &console, .standardOutput = &standardOutput});
        openNullStream(run.printer.stream);
        run.printer.destination =
            PrinterDestination::Attached;  // without OUTPUT= the listing goes nowhere
        run.host.readAnswer = answerYes;
        run.host.copyStandardInput = copyAnswerFile;
        int status = runListing(run, arguments);
        streamFlush(run.console);
        streamFlush(run.standardOutput);
        requireThat(status == 0 || status == 255, "the status is 0 or 255");
        constexpr std::string_view kBannerLine = "\ntarnel version C\n";
        requireThat(status != 0 || std::string_view(console).ends_with(kBannerLine),
                    "a finished run ends with the banner");
        // With OUTPUT=- standard output carries the job instead.
        requireThat(run.printer.destination == PrinterDestination::StandardOutput ||
                        standardOutput.empty() || standardOutput == "\n",
                    "standard output gets at most one LF");
    }
    requireThat(openDescriptorCount() == descriptorsBefore, "the run closes every file it opened");
    requireThat(onlyDrivesAndAnswer(), "nothing is made outside the drives");
    return 0;
}
