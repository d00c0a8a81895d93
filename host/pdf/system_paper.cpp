// libpaper's answer, read once per call (it reads the environment and the file anew),
// unless the file it would read first is no small regular file.
#include "host/pdf/system_paper.h"

#include <paper.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr off_t kLargestPaperFile = 4096;

// True when PAPERCONF names what libpaper may read: a small regular file. (PAPERSIZE,
// when set, is read instead of it.)
bool paperFileIsSound()
{
    const char* size = std::getenv("PAPERSIZE");
    const char* file = std::getenv("PAPERCONF");
    if ((size != nullptr && *size != '\0') || file == nullptr)
        return true;
    struct stat info;
    return ::stat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestPaperFile;
}

}  // namespace

std::string systemPaperName()
{
    if (!paperFileIsSound() || paperinit() != 0)
        return {};
    char* name = systempapername();
    std::string named = name != nullptr ? name : "";
    std::free(name);
    paperdone();
    return named;
}
