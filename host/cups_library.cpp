// Loads the print spooler's client library by name and resolves its functions. The
// library stays loaded to the end of the process: it keeps thread-local state whose
// destructors must remain mapped.
#include "host/cups_library.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& function, std::string& missing)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && missing.empty())
        missing = name;
    return function != nullptr;
}

}  // namespace

bool loadCupsLibrary(CupsLibrary& cups, std::string& error, const char* libraryName)
{
    cups = CupsLibrary{};
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = std::string("the print spooler library cannot be loaded (") +
                (reason != nullptr ? reason : libraryName) + ")";
        return false;
    }
    std::string missing;
    bool complete = true;
#define SPOOLER_RESOLVE(name) complete = resolve(library, #name, cups.name, missing) && complete;
    SPOOLER_FUNCTIONS(SPOOLER_RESOLVE)
#undef SPOOLER_RESOLVE
    if (!complete)
        error = std::string("the print spooler library ") + libraryName + " lacks " + missing;
    return complete;
}
