// Loads the print spooler's client library by name and resolves its functions. The
// library stays loaded to the end of the process: it keeps thread-local state whose
// destructors must remain mapped.
#include "host/printer/cups_library.h"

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

namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr double kIoTimeoutSeconds = 60.0;

// No terminal prompt for a password: a run must not wait for an answer nobody gives.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Called when a wait on the server times out: give up instead of waiting again.
int giveUp(http_t*, void*) { return 0; }

}  // namespace

http_t* connectToSpooler(const CupsLibrary& cups)
{
    cups.cupsSetPasswordCB2(noPassword, nullptr);
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (http)
        cups.httpSetTimeout(http, kIoTimeoutSeconds, giveUp, nullptr);
    return http;
}

std::string lastSpoolerError(const CupsLibrary& cups)
{
    const char* text = cups.cupsLastErrorString();
    return text && *text ? text : "unknown error";
}
