// Loads the print spooler's client library by name and resolves its functions, and runs
// IPP exchanges over one connection, none of which may stall. The library's
// request loops are not used: they send a request again, without end, to a server that
// answers with a redirect or an empty success. The library stays loaded to the end of the
// process: it keeps thread-local state whose destructors must remain mapped.
#include "host/printer/cups_library.h"

#include "common/ascii.h"

#include <dlfcn.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool loadCupsLibrary(CupsLibrary& cups, std::string& error)
{
    const char* libraryName = kCupsLibraryName;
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

using Clock = std::chrono::steady_clock;

constexpr double kConnectSeconds = 30.0;          // at most, for one connection attempt
constexpr double kWaitSeconds = 0.5;              // one wait on the server, then the clock is read
constexpr int kAttempts = 3;                      // tries of one request
constexpr size_t kAnswerLimit = size_t{1} << 20;  // bytes of one IPP answer
constexpr size_t kDocumentPiece = 16384;          // of the document per call: its progress
constexpr auto kFusePause = std::chrono::milliseconds(20);

// No terminal prompt for a password: a run must not wait for an answer nobody gives.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

Clock::time_point stallDeadline(const SpoolerLink& link)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(link.stallSeconds));
}

// The bytes sent on the connection that the spooler has not taken yet; -1 when unknown.
int queuedBytes(const SpoolerLink& link)
{
    int queued = 0;
    return ::ioctl(link.cups.httpGetFd(link.http), SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Bytes moved on the connection: the stall's clock starts again. Under the link's mutex.
void restartClock(SpoolerLink& link)
{
    link.deadline = stallDeadline(link);
    link.queued = queuedBytes(link);
}

// True once the current wait has stalled: its deadline has passed, and the spooler has
// not taken any of the bytes sent meanwhile (which moves the deadline). Under the mutex.
bool stalled(SpoolerLink& link)
{
    if (link.expired)
        return true;
    if (Clock::now() < link.deadline)
        return false;
    if (queuedBytes(link) != link.queued) {
        restartClock(link);
        return false;
    }
    link.expired = true;
    return true;
}

// Called when a wait on the server times out: wait on unless the exchange has stalled.
int waitOn(http_t*, void* context)
{
    SpoolerLink& link = *static_cast<SpoolerLink*>(context);
    std::lock_guard<std::mutex> lock(link.mutex);
    if (link.armed && !stalled(link))
        return 1;
    link.expired = link.expired || link.armed;
    return 0;
}

// The fuse: when the caller's wait on the spooler has stalled, the connection is shut
// down, so that whatever the library was doing on it fails at once; again after a pause
// for as long as the caller still waits, in case the library has connected anew.
void* runFuse(void* context)
{
    SpoolerLink& link = *static_cast<SpoolerLink*>(context);
    std::unique_lock<std::mutex> lock(link.mutex);
    while (!link.stopping) {
        if (!link.armed) {
            link.changed.wait(lock);
        } else if (Clock::now() < link.deadline && !link.expired) {
            link.changed.wait_until(lock, link.deadline);
        } else if (stalled(link)) {
            shutdown(link.cups.httpGetFd(link.http), SHUT_RDWR);
            link.changed.wait_for(lock, kFusePause);
        }
    }
    return nullptr;
}

// The caller waits on the spooler while this lives: a stall ends the wait.
struct Armed {
    explicit Armed(SpoolerLink& watched) : link(watched)
    {
        std::lock_guard<std::mutex> lock(link.mutex);
        link.armed = true;
        restartClock(link);
        link.changed.notify_all();
    }
    ~Armed()
    {
        std::lock_guard<std::mutex> lock(link.mutex);
        link.armed = false;
    }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    SpoolerLink& link;
};

// The spooler took or gave bytes of the exchange.
void noteProgress(SpoolerLink& link)
{
    std::lock_guard<std::mutex> lock(link.mutex);
    restartClock(link);
}

bool overran(SpoolerLink& link)
{
    std::lock_guard<std::mutex> lock(link.mutex);
    return stalled(link);
}

int connectMilliseconds(double seconds)
{
    return static_cast<int>(std::clamp(seconds, 0.001, kConnectSeconds) * 1000.0);
}

std::string unreachableText(const CupsLibrary& cups)
{
    return std::string("cannot reach the print spooler at ") + cups.cupsServer();
}

std::string overrunText(const SpoolerLink& link)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", link.stallSeconds);
    return std::string("the spooler made no progress for ") + seconds + " seconds";
}

// Why the connection failed: a stall, the server's hanging up, or the system's error.
std::string connectionText(SpoolerLink& link)
{
    if (overran(link))
        return overrunText(link);
    const int error = link.cups.httpError(link.http);
    if (error == 0 || error == EPIPE || error == ECONNRESET)
        return "the spooler closed the connection";
    return std::string("the connection to the spooler failed: ") + std::strerror(error);
}

// An HTTP status as a status line gives it: the number and its reason phrase.
std::string statusText(http_status_t status)
{
    static const struct {
        int code;
        const char* reason;
    } kReasons[] = {
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {413, "Content Too Large"},
        {417, "Expectation Failed"},
        {426, "Upgrade Required"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {503, "Service Unavailable"},
    };
    std::string text = "the spooler answered HTTP " + std::to_string(static_cast<int>(status));
    for (const auto& known : kReasons)
        if (known.code == status)
            text = text + " " + known.reason;
    return text;
}

// The spooler's own words for a refusal (its status message, else the status's name), with
// no control byte that could steer the terminal.
std::string refusalText(const CupsLibrary& cups, ipp_t* answer)
{
    ipp_attribute_t* message = cups.ippFindAttribute(answer, "status-message", IPP_TAG_TEXT);
    const char* text = message != nullptr ? cups.ippGetString(message, 0, nullptr) : nullptr;
    return shownName(text != nullptr && *text != '\0'
                         ? text
                         : cups.ippErrorString(cups.ippGetStatusCode(answer)));
}

// The connection is made anew when the last one was left in an unknown state.
bool prepareConnection(SpoolerLink& link, std::string& error)
{
    if (overran(link)) {
        error = overrunText(link);
        return false;
    }
    if (!link.stale)
        return true;
    double left = 0.0;
    {
        std::lock_guard<std::mutex> lock(link.mutex);
        left = std::chrono::duration<double>(link.deadline - Clock::now()).count();
    }
    if (link.cups.httpReconnect2(link.http, connectMilliseconds(left), nullptr) != 0) {
        error = unreachableText(link.cups);
        return false;
    }
    link.stale = false;
    return true;
}

enum class Step { Answered, Retry, Failed };

Step lostConnection(SpoolerLink& link, std::string& error)
{
    link.stale = true;
    error = connectionText(link);
    return overran(link) ? Step::Failed : Step::Retry;
}

struct AnswerReader {
    SpoolerLink* link;
    size_t total = 0;
    bool tooLong = false;
};

// ippReadIO's source: exactly the bytes asked for, unless the answer ends or grows too long.
ssize_t readAnswerBytes(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    AnswerReader& reader = *static_cast<AnswerReader*>(context);
    if (reader.total + bytes > kAnswerLimit) {
        reader.tooLong = true;
        return -1;
    }
    size_t got = 0;
    while (got < bytes) {
        const ssize_t read = reader.link->cups.httpRead2(
            reader.link->http, reinterpret_cast<char*>(buffer) + got, bytes - got);
        if (read <= 0)
            break;
        got += static_cast<size_t>(read);
        noteProgress(*reader.link);
    }
    reader.total += got;
    return static_cast<ssize_t>(got);
}

Step readIppAnswer(SpoolerLink& link, ipp_t*& answer, std::string& error)
{
    const CupsLibrary& cups = link.cups;
    AnswerReader reader{&link};
    ipp_t* response = cups.ippNew();
    ipp_state_t state = IPP_STATE_IDLE;
    do
        state = cups.ippReadIO(&reader, readAnswerBytes, 1, nullptr, response);
    while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
    if (state == IPP_STATE_ERROR) {
        cups.ippDelete(response);
        link.stale = true;
        error = overran(link)    ? overrunText(link)
                : reader.tooLong ? "the spooler's answer is too long"
                                 : "the spooler's answer is not a valid IPP message";
        return Step::Failed;
    }
    cups.httpFlush(link.http);  // the end of the message, if it is still to come
    if (cups.ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        error = refusalText(cups, response);
        cups.ippDelete(response);
        return Step::Failed;
    }
    answer = response;
    return Step::Answered;
}

// The library's request calls read no more of an answer that came before they return than
// its status line: the rest of its head is read here, so that its body is read from its
// start. (An answer that came after "100 Continue", or none, is read whole later.)
http_status_t completeHead(SpoolerLink& link, http_status_t status)
{
    return status == HTTP_STATUS_OK ? link.cups.httpUpdate(link.http) : status;
}

// Reads the answer to a request sent, from its HTTP status on (status: what sending it
// gave, HTTP_STATUS_CONTINUE when no answer has come yet).
Step readAnswer(SpoolerLink& link, const char* resource, http_status_t status, ipp_t*& answer,
                std::string& error)
{
    const CupsLibrary& cups = link.cups;
    while (status == HTTP_STATUS_CONTINUE && !overran(link))
        status = cups.httpUpdate(link.http);
    if (status != HTTP_STATUS_CONTINUE)
        noteProgress(link);  // a whole head has come
    if (status == HTTP_STATUS_OK)
        return readIppAnswer(link, answer, error);
    if (status == HTTP_STATUS_ERROR || overran(link)) {
        lostConnection(link, error);  // not tried again: the spooler may have acted on it
        return Step::Failed;
    }
    if (status == HTTP_STATUS_UNAUTHORIZED) {
        cups.httpFlush(link.http);
        if (cups.cupsDoAuthentication(link.http, "POST", resource) == 0) {
            error = "the spooler did not take the credentials given";
            return Step::Retry;
        }
    }
    link.stale = true;  // the answer's body is left unread
    error = status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED
                ? "the spooler asks for a password"
                : statusText(status);
    return Step::Failed;
}

// Sends request (and deletes it) within the current exchange, length bytes or a document to
// follow (CUPS_LENGTH_VARIABLE), and hands what sending gave to sent (its step: Retry to send
// again). A request that cannot be sent is sent again on a new connection, a few times.
template <typename Sent>
void sendWithTries(SpoolerLink& link, ipp_t* request, const char* resource, size_t length,
                   std::string& error, Sent sent)
{
    {
        Armed armed(link);
        Step step = Step::Retry;
        for (int attempt = 0; step == Step::Retry && attempt < kAttempts; ++attempt) {
            if (!prepareConnection(link, error))
                break;
            const http_status_t status =
                link.cups.cupsSendRequest(link.http, request, resource, length);
            step = status == HTTP_STATUS_ERROR ? lostConnection(link, error) : sent(status);
        }
    }
    link.cups.ippDelete(request);
}

// The spooler answered a request whose document has not been (wholly) sent: the reason it
// gives, or that it answered at all. The connection is made anew for the next request.
void readEarlyAnswer(SpoolerLink& link, const char* resource, http_status_t status,
                     std::string& error)
{
    ipp_t* answer = nullptr;
    if (readAnswer(link, resource, completeHead(link, status), answer, error) == Step::Answered)
        error = "the spooler answered before the document was sent";
    link.cups.ippDelete(answer);
    link.stale = true;
}

}  // namespace

SpoolerLink::~SpoolerLink()
{
    if (fuseRunning) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            changed.notify_all();
        }
        pthread_join(fuse, nullptr);
    }
    if (http != nullptr)
        cups.httpClose(http);
}

bool connectSpoolerLink(SpoolerLink& link, double stallSeconds, std::string& error)
{
    link.stallSeconds = stallSeconds;
    if (!loadCupsLibrary(link.cups, error))
        return false;
    const CupsLibrary& cups = link.cups;
    cups.cupsSetPasswordCB2(noPassword, nullptr);
    // The server's address only: the connection itself (and its encryption, if wanted) is
    // made under the stall limit and the fuse, as an exchange of its own.
    link.http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                  cups.cupsEncryption(), 1, 0, nullptr);
    if (link.http == nullptr) {
        error = unreachableText(cups);
        return false;
    }
    cups.httpSetTimeout(link.http, std::min(kWaitSeconds, stallSeconds), waitOn, &link);
    const int failed = pthread_create(&link.fuse, nullptr, runFuse, &link);
    link.fuseRunning = failed == 0;
    if (failed != 0) {
        error = std::string("cannot watch the print spooler: ") + std::strerror(failed);
        return false;
    }
    link.stale = true;
    beginExchange(link);
    Armed armed(link);
    return prepareConnection(link, error);
}

void beginExchange(SpoolerLink& link)
{
    std::lock_guard<std::mutex> lock(link.mutex);
    link.expired = false;
}

ipp_t* newQueueRequest(const SpoolerLink& link, ipp_op_t operation, const std::string& queue)
{
    const CupsLibrary& cups = link.cups;
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", queue.c_str());
    ipp_t* request = cups.ippNewRequest(operation);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                      cups.cupsUser());
    return request;
}

std::string queueResource(const std::string& queue) { return "/printers/" + queue; }

ipp_t* exchangeRequest(SpoolerLink& link, ipp_t* request, const char* resource, std::string& error)
{
    ipp_t* answer = nullptr;
    sendWithTries(link, request, resource, link.cups.ippLength(request), error,
                  [&](http_status_t status) {
                      return readAnswer(link, resource, completeHead(link, status), answer, error);
                  });
    return answer;
}

bool startDocumentRequest(SpoolerLink& link, ipp_t* request, const char* resource,
                          std::string& error)
{
    bool started = false;
    sendWithTries(link, request, resource, CUPS_LENGTH_VARIABLE, error, [&](http_status_t status) {
        started = status == HTTP_STATUS_CONTINUE;
        if (!started)
            readEarlyAnswer(link, resource, status, error);
        return Step::Answered;
    });
    return started;
}

bool writeDocumentData(SpoolerLink& link, const char* bytes, size_t count, std::string& error)
{
    Armed armed(link);
    while (count > 0) {
        const size_t piece = std::min(count, kDocumentPiece);
        const http_status_t status = link.cups.cupsWriteRequestData(link.http, bytes, piece);
        if (status != HTTP_STATUS_CONTINUE) {
            if (status == HTTP_STATUS_ERROR)
                lostConnection(link, error);
            else
                readEarlyAnswer(link, "/", status, error);
            link.stale = true;
            return false;
        }
        noteProgress(link);
        bytes += piece;
        count -= piece;
    }
    return true;
}

ipp_t* finishDocumentRequest(SpoolerLink& link, const char* resource, std::string& error)
{
    const CupsLibrary& cups = link.cups;
    Armed armed(link);
    if (cups.httpWrite2(link.http, "", 0) < 0) {
        lostConnection(link, error);
        return nullptr;
    }
    ipp_t* answer = nullptr;
    if (readAnswer(link, resource, HTTP_STATUS_CONTINUE, answer, error) != Step::Answered)
        link.stale = true;
    return answer;
}
