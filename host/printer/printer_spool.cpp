// The printer device as one job on the print spooler. The queue is the one lp would
// choose: LPDEST, then PRINTER, else the user's or the server's default. The job's bytes
// are streamed to the server as they come, and every wait on the server is bounded so
// that a dead spooler cannot hang a run. The spooler library is loaded by the first job.
#include "host/printer/printer_spool.h"

#include "host/printer/cups_library.h"

#include <cstdlib>
#include <string>

namespace {

void disconnect(SpoolJob& job)
{
    if (job.connection)
        job.cups->httpClose(static_cast<http_t*>(job.connection));
    job.connection = nullptr;
    job.open = false;
}

bool loadLibrary(SpoolJob& job)
{
    auto cups = std::make_shared<CupsLibrary>();
    if (!loadCupsLibrary(*cups, job.error))
        return false;
    job.cups = std::move(cups);
    return true;
}

// The destination of the wanted queue (or the default one); its name becomes the job's
// queue. False (error set) when the server does not know it.
bool findQueue(SpoolJob& job, http_t* http, const std::string& wanted)
{
    const CupsLibrary& cups = *job.cups;
    cups_dest_t* dest = nullptr;
    if (!wanted.empty()) {
        const size_t slash = wanted.find('/');
        const std::string instance = slash == std::string::npos ? "" : wanted.substr(slash + 1);
        dest = cups.cupsGetNamedDest(http, queueName(wanted).c_str(),
                                     instance.empty() ? nullptr : instance.c_str());
    } else {
        dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
    }
    if (!dest) {
        job.error = !wanted.empty() ? "no such print queue" : "no default print queue";
        if (cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING)
            job.error += ": " + lastSpoolerError(cups);
        return false;
    }
    job.queue = dest->name;
    cups.cupsFreeDests(1, dest);
    return true;
}

// Creates the job on the chosen queue and starts its one document.
bool startDocument(SpoolJob& job, http_t* http, const char* title, SpoolFormat format)
{
    const CupsLibrary& cups = *job.cups;
    const std::string name = queueName(job.queue);
    const char* jobTitle = title && *title ? title : "listing";
    job.jobId = cups.cupsCreateJob(http, name.c_str(), jobTitle, 0, nullptr);
    if (job.jobId == 0) {
        job.error = "the spooler refused the job: " + lastSpoolerError(cups);
        return false;
    }
    const char* mime = format == SpoolFormat::Pdf ? "application/pdf" : CUPS_FORMAT_RAW;
    if (cups.cupsStartDocument(http, name.c_str(), job.jobId, jobTitle, mime, 1) !=
        HTTP_STATUS_CONTINUE) {
        job.error = "the spooler refused the document: " + lastSpoolerError(cups);
        cancelSpoolJob(job);
        return false;
    }
    return true;
}

}  // namespace

std::string wantedSpoolQueue()
{
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

bool connectSpoolJob(SpoolJob& job)
{
    job = SpoolJob{};
    const std::string wanted = wantedSpoolQueue();
    job.queue = !wanted.empty() ? wanted : "(default)";
    if (!loadLibrary(job))
        return false;
    http_t* http = connectToSpooler(*job.cups);
    if (!http) {
        job.error = std::string("cannot reach the print spooler at ") + job.cups->cupsServer();
        return false;
    }
    job.connection = http;
    return true;
}

bool findSpoolQueue(SpoolJob& job)
{
    if (findQueue(job, static_cast<http_t*>(job.connection), wantedSpoolQueue()))
        return true;
    disconnect(job);
    return false;
}

bool startSpoolDocument(SpoolJob& job, const char* title, SpoolFormat format)
{
    if (!startDocument(job, static_cast<http_t*>(job.connection), title, format)) {
        disconnect(job);
        return false;
    }
    job.open = true;
    return true;
}

bool openSpoolJob(SpoolJob& job, const char* title, SpoolFormat format)
{
    return connectSpoolJob(job) && findSpoolQueue(job) && startSpoolDocument(job, title, format);
}

bool spoolWrite(void* context, const char* bytes, size_t count)
{
    auto* job = static_cast<SpoolJob*>(context);
    if (!job || !job->open || !job->connection)
        return false;
    const CupsLibrary& cups = *job->cups;
    if (cups.cupsWriteRequestData(static_cast<http_t*>(job->connection), bytes, count) !=
        HTTP_STATUS_CONTINUE) {
        job->error = "the spooler stopped taking the job: " + lastSpoolerError(cups);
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
    const CupsLibrary& cups = *job.cups;
    ipp_status_t status =
        cups.cupsFinishDocument(static_cast<http_t*>(job.connection), queueName(job.queue).c_str());
    bool ok = status <= IPP_STATUS_OK_CONFLICTING;
    if (!ok)
        job.error = "the spooler did not accept the job: " + lastSpoolerError(cups);
    disconnect(job);
    return ok;
}

void cancelSpoolJob(SpoolJob& job)
{
    // A document still being sent holds the connection, so the cancel goes on a new one.
    disconnect(job);
    if (job.jobId == 0 || !job.cups)
        return;
    if (http_t* http = connectToSpooler(*job.cups)) {
        job.cups->cupsCancelJob2(http, queueName(job.queue).c_str(), job.jobId, 0);
        job.cups->httpClose(http);
    }
    job.jobId = 0;
}
