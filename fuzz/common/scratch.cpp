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

}  // namespace

fs::path makeScratchFolder(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot make a scratch folder");
        std::abort();
    }
    if (foldersToRemove().empty())
        std::atexit(removeFolders);
    foldersToRemove().emplace_back(pattern);
    return pattern;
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
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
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
