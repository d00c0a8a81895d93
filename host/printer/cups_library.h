// The print spooler's client library, loaded when a job first goes to a queue rather
// than at start-up, so that a run that writes a file never maps it; and the exchanges of
// IPP requests over one connection, none of which may stall whatever the server does.
// Host-internal. Operations: loadCupsLibrary, connectSpoolerLink, beginExchange,
// exchangeRequest (a request and its answer), startDocumentRequest, writeDocumentData and
// finishDocumentRequest (a request that carries a document), newQueueRequest.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include <pthread.h>

// The functions of libcups that the printer device calls.
// clang-format off
#define SPOOLER_FUNCTIONS(F)                                                                  \
    F(cupsServer) F(ippPort) F(cupsEncryption) F(cupsSetPasswordCB2) F(cupsUser)               \
    F(cupsDoAuthentication) F(cupsSendRequest) F(cupsWriteRequestData) F(httpConnect2)         \
    F(httpReconnect2) F(httpSetTimeout) F(httpClose) F(httpAssembleURIf) F(httpUpdate)         \
    F(httpRead2) F(httpWrite2) F(httpFlush) F(httpGetFd) F(httpError)                          \
    F(ippNew) F(ippNewRequest) F(ippAddString) F(ippAddStrings) F(ippAddInteger) \
    F(ippAddBoolean) F(ippFindAttribute) F(ippGetString) F(ippGetInteger) F(ippGetCount)       \
    F(ippGetCollection)                                                                        \
    F(ippGetStatusCode) F(ippErrorString) F(ippLength) F(ippReadIO) F(ippDelete)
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
bool loadCupsLibrary(CupsLibrary& cups, std::string& error);

// One connection to the spooler. While the caller waits on it (a question, the job's
// creation, its document, its cancellation), the spooler must take or give bytes: a wait
// in which none move for stallSeconds ends, and a fuse (a thread of the link's own) cuts
// the connection then, so that a server that answers not at all, or never ends the head
// of its answer, cannot keep the run. A slow transfer that keeps moving goes on. Never
// prompts for a password.
struct SpoolerLink {
    CupsLibrary cups;
    http_t* http = nullptr;
    double stallSeconds = 0.0;
    bool stale = false;  // the connection must be made anew before the next request

    // The fuse and the clock of the current wait, under mutex.
    std::mutex mutex;
    std::condition_variable changed;
    pthread_t fuse{};
    bool fuseRunning = false;
    bool armed = false;     // the caller is waiting on the spooler
    bool stopping = false;  // the link is closing
    bool expired = false;   // the current exchange stalled
    int queued = -1;        // bytes sent and not yet taken by the spooler, when last seen
    std::chrono::steady_clock::time_point deadline;  // of the current wait, unless bytes move

    SpoolerLink() = default;
    SpoolerLink(const SpoolerLink&) = delete;
    SpoolerLink& operator=(const SpoolerLink&) = delete;
    ~SpoolerLink();  // stops the fuse and closes the connection
};

// Loads the library and connects to the spooler. False, with error set, when the library
// cannot be loaded or the spooler cannot be reached.
bool connectSpoolerLink(SpoolerLink& link, double stallSeconds, std::string& error);

// Starts an exchange: an earlier exchange's stall is forgotten.
void beginExchange(SpoolerLink& link);

// A request (printer-uri, requesting-user-name) of operation on the queue named.
ipp_t* newQueueRequest(const SpoolerLink& link, ipp_op_t operation, const std::string& queue);

// "/printers/" and the queue's name, for a request line (the library encodes it there).
std::string queueResource(const std::string& queue);

// Sends request (and deletes it) and reads the spooler's answer, within the current
// exchange (with or without a "100 Continue" first), trying again (a few times) only when the
// connection had closed or the spooler asked for credentials the library can give. The answer, or
// null with error set to the reason: the spooler's own status text when it refused, else what went
// wrong.
ipp_t* exchangeRequest(SpoolerLink& link, ipp_t* request, const char* resource, std::string& error);

// A request followed by a document of any length: sends request (and deletes it);
// writeDocumentData sends the document's bytes; finishDocumentRequest ends the document
// and reads the answer. False or null, with error set, as exchangeRequest. Only the time
// spent in these calls can count as a stall.
bool startDocumentRequest(SpoolerLink& link, ipp_t* request, const char* resource,
                          std::string& error);
bool writeDocumentData(SpoolerLink& link, const char* bytes, size_t count, std::string& error);
ipp_t* finishDocumentRequest(SpoolerLink& link, const char* resource, std::string& error);

// A queue's name without its "/instance" suffix, as IPP requests want it.
inline std::string queueName(const std::string& queue) { return queue.substr(0, queue.find('/')); }
