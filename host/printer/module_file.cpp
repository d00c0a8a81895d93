// Module files checked before they are mapped: the search folders come from the dynamic
// loader itself (dlinfo of the program), the check reads the ELF headers.
#include "host/printer/module_file.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folders that loading a library from the program would search, in order.
std::vector<std::string> librarySearchFolders()
{
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (program == nullptr)
        return folders;
    Dl_serinfo size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::unique_ptr<char[]> storage(new char[size.dls_size]);
        auto* info = reinterpret_cast<Dl_serinfo*>(storage.get());
        *info = size;
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    dlclose(program);
    return folders;
}

bool readAt(int fd, void* into, size_t count, off_t offset)
{
    return ::pread(fd, into, count, offset) == static_cast<ssize_t>(count);
}

// True when [offset, offset + length) lies within a file of size bytes.
bool within(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

const char* elfProblem(int fd, uint64_t size)
{
    Elf64_Ehdr header;
    if (!readAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not a shared library";
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return "not a 64-bit shared library";
    const uint64_t table = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (!within(header.e_phoff, table, size) ||
        !within(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, size))
        return "the file is cut short";
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), table, static_cast<off_t>(header.e_phoff)))
        return "the file is cut short";
    for (const Elf64_Phdr& segment : segments)
        if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz, size))
            return "the file is cut short";
    return nullptr;
}

}  // namespace

std::string findModuleFile(const char* name)
{
    for (const std::string& folder : librarySearchFolders()) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name;
        if (::access(path.c_str(), F_OK) == 0)
            return path;
    }
    return "";
}

bool moduleFileIsWhole(const std::string& path, std::string& problem)
{
    // Without waiting: a pipe in the module's place must not hold the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat file;
    if (fd < 0 || ::fstat(fd, &file) != 0) {
        problem = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const char* wrong = S_ISREG(file.st_mode) ? elfProblem(fd, static_cast<uint64_t>(file.st_size))
                                              : "not a regular file";
    ::close(fd);
    if (wrong != nullptr)
        problem = path + ": " + wrong;
    return wrong == nullptr;
}

void* loadModuleEntry(const char* name, const char* entry, std::string& reason)
{
    // dlmopen on the base namespace is dlopen, but a sanitizer's runtime does not stand in
    // for it, so the search stays the executable's own (its run path finds the module).
    const std::string path = findModuleFile(name);
    if (!path.empty() && !moduleFileIsWhole(path, reason))
        return nullptr;
    void* module = dlmopen(LM_ID_BASE, path.empty() ? name : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* function = module != nullptr ? dlsym(module, entry) : nullptr;
    if (function == nullptr) {
        const char* why = dlerror();
        reason = why != nullptr ? why : name;
    }
    return function;
}
