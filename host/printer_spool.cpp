// The printer device as one raw job on the print spooler. The queue is the one lp
// would choose: LPDEST, then PRINTER, else the user's or the server's default. The
// job's bytes are streamed to the server as they come, and every wait on the server
// is bounded so that a dead spooler cannot hang a run.
#include "host/printer_spool.h"

#include <cups/cups.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr double kIoTimeoutSeconds = 60.0;

// No terminal prompt for a password: a run must not wait for an answer nobody gives.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Called when a wait on the server times out: give up instead of waiting again.
int giveUp(http_t*, void*) { return 0; }

http_t* connectToSpooler()
{
    cupsSetPasswordCB2(noPassword, nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                1, kConnectTimeoutMs, nullptr);
    if (http)
        httpSetTimeout(http, kIoTimeoutSeconds, giveUp, nullptr);
    return http;
}

const char* environmentQueue()
{
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return nullptr;
}

std::string lastError()
{
    const char* text = cupsLastErrorString();
    return text && *text ? text : "unknown error";
}

// The queue's name without a "/instance" suffix, as IPP requests want it.
std::string queueName(const std::string& queue) { return queue.substr(0, queue.find('/')); }

void disconnect(SpoolJob& job)
{
    if (job.connection)
        httpClose(static_cast<http_t*>(job.connection));
    job.connection = nullptr;
    job.open = false;
}

}  // namespace

bool openSpoolJob(SpoolJob& job, const char* title)
{
    job = SpoolJob{};
    const char* wanted = environmentQueue();
    job.queue = wanted ? wanted : "(default)";

    http_t* http = connectToSpooler();
    if (!http) {
        job.error = std::string("cannot reach the print spooler at ") + cupsServer();
        return false;
    }
    job.connection = http;

    cups_dest_t* dest = nullptr;
    if (wanted) {
        std::string name = queueName(job.queue);
        size_t slash = job.queue.find('/');
        std::string instance = slash == std::string::npos ? "" : job.queue.substr(slash + 1);
        dest = cupsGetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str());
    } else {
        dest = cupsGetNamedDest(http, nullptr, nullptr);
    }
    if (!dest) {
        job.error = wanted ? "no such print queue" : "no default print queue";
        if (cupsLastError() > IPP_STATUS_OK_CONFLICTING)
            job.error += ": " + lastError();
        disconnect(job);
        return false;
    }
    job.queue = dest->name;
    cupsFreeDests(1, dest);

    const std::string name = queueName(job.queue);
    const char* jobTitle = title && *title ? title : "listing";
    job.jobId = cupsCreateJob(http, name.c_str(), jobTitle, 0, nullptr);
    if (job.jobId == 0) {
        job.error = "the spooler refused the job: " + lastError();
        disconnect(job);
        return false;
    }
    if (cupsStartDocument(http, name.c_str(), job.jobId, jobTitle, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        job.error = "the spooler refused the document: " + lastError();
        cancelSpoolJob(job);
        return false;
    }
    job.open = true;
    return true;
}

bool spoolWrite(void* context, const char* bytes, size_t count)
{
    auto* job = static_cast<SpoolJob*>(context);
    if (!job || !job->open || !job->connection)
        return false;
    if (cupsWriteRequestData(static_cast<http_t*>(job->connection), bytes, count) !=
        HTTP_STATUS_CONTINUE) {
        job->error = "the spooler stopped taking the job: " + lastError();
        return false;
    }
    return true;
}

bool finishSpoolJob(SpoolJob& job)
{
    if (!job.open || !job.connection) {
        if (job.error.empty())
            job.error = "no spool job is open";
        disconnect(job);
        return false;
    }
    ipp_status_t status =
        cupsFinishDocument(static_cast<http_t*>(job.connection), queueName(job.queue).c_str());
    bool ok = status <= IPP_STATUS_OK_CONFLICTING;
    if (!ok)
        job.error = "the spooler did not accept the job: " + lastError();
    disconnect(job);
    return ok;
}

void cancelSpoolJob(SpoolJob& job)
{
    // A document still being sent holds the connection, so the cancel goes on a new one.
    disconnect(job);
    if (job.jobId == 0)
        return;
    if (http_t* http = connectToSpooler()) {
        cupsCancelJob2(http, queueName(job.queue).c_str(), job.jobId, 0);
        httpClose(http);
    }
    job.jobId = 0;
}
