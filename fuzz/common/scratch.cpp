// Scratch folders for the fuzz targets, removed when the process ends.
#include "fuzz/common/scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& foldersToRemove()
{
    static std::vector<fs::path> folders;
    return folders;
}

void removeFolders()
{
    std::error_code ignored;
    for (const fs::path& folder : foldersToRemove())
        fs::remove_all(folder, ignored);
}

// A new folder under base, or an empty path when none can be made there.
fs::path newFolderUnder(const fs::path& base, const char* prefix)
{
    std::string pattern = (base / prefix).string() + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

}  // namespace

fs::path makeScratchFolder(const char* prefix)
{
    // Runs create and remove files all the time: a memory file system, unless TMPDIR
    // asks for another place, spares the disk.
    fs::path folder;
    if (std::getenv("TMPDIR") == nullptr)
        folder = newFolderUnder("/dev/shm", prefix);
    if (folder.empty())
        folder = newFolderUnder(fs::temp_directory_path(), prefix);
    if (folder.empty()) {
        std::perror("cannot make a scratch folder");
        std::abort();
    }
    if (foldersToRemove().empty())
        std::atexit(removeFolders);
    foldersToRemove().push_back(folder);
    return folder;
}

void writeWholeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    requireThat(out.good(), "a scratch file can be written");
}

size_t openDescriptorCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry :
         fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void requireThat(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}
