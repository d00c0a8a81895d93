// The print spooler's client library, loaded when a job first goes to a queue rather
// than at start-up, so that a run that writes a file never maps it. Host-internal.
// Operation: loadCupsLibrary (the functions the printer device uses, resolved by name).
#pragma once

#include <cups/cups.h>

#include <string>

// The functions of libcups that the printer device calls.
// clang-format off
#define SPOOLER_FUNCTIONS(F)                                                                  \
    F(cupsServer) F(ippPort) F(cupsEncryption) F(cupsSetPasswordCB2) F(cupsLastError)          \
    F(cupsLastErrorString) F(cupsGetNamedDest) F(cupsFreeDests) F(cupsCreateJob)               \
    F(cupsStartDocument) F(cupsWriteRequestData) F(cupsFinishDocument) F(cupsCancelJob2)       \
    F(cupsDoRequest) F(httpConnect2) F(httpSetTimeout) F(httpClose) F(httpAssembleURIf)        \
    F(ippNewRequest) F(ippAddString) F(ippAddStrings) F(ippFindAttribute) F(ippGetString)      \
    F(ippGetCount) F(ippDelete)
// clang-format on

struct CupsLibrary {
#define SPOOLER_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    SPOOLER_FUNCTIONS(SPOOLER_FUNCTION_POINTER)
#undef SPOOLER_FUNCTION_POINTER
};

// The name the library is loaded by (Debian: libcups2).
constexpr const char* kCupsLibraryName = "libcups.so.2";

// Loads the library (once per process; later calls find it loaded) and resolves every
// function. False, with error set, when it cannot be loaded or lacks a function.
bool loadCupsLibrary(CupsLibrary& cups, std::string& error,
                     const char* libraryName = kCupsLibraryName);

// A connection to the spooler that never prompts for a password and whose waits are
// bounded, so that a dead spooler cannot hang a run; null when it cannot be reached.
http_t* connectToSpooler(const CupsLibrary& cups);

// The spooler's text for the last failure.
std::string lastSpoolerError(const CupsLibrary& cups);

// A queue's name without its "/instance" suffix, as IPP requests want it.
inline std::string queueName(const std::string& queue) { return queue.substr(0, queue.find('/')); }
