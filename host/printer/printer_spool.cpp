// The printer device as one job on the print spooler. The queue is the one lp would
// choose: LPDEST, then PRINTER, else the user's or the server's default. The job's bytes
// are streamed to the server as they come; its creation, its document and its
// cancellation are exchanges that may not stall, so that no server can hang a run. A stop
// signal withdraws a job that is open, over a connection of its own. The spooler library
// is loaded by the first job.
#include "host/printer/printer_spool.h"

#include "common/ascii.h"

#include "host/dos/stop_signals.h"
#include "host/printer/cups_library.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The stall limit of a stop signal's withdrawal, and the longest it waits for the answer
// to a job's creation: the signal ends the run within about it.
constexpr double kWithdrawSeconds = 1.0;
// How often the withdrawal looks whether that answer has come.
constexpr auto kCreationPoll = std::chrono::milliseconds(2);

// The last "Default name[/instance]" line of an lpoptions file; empty without one.
std::string lpoptionsDefault(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream file(path);
    std::string line, found;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        if (words >> keyword >> name && equalsIgnoringCase(keyword, "Default"))
            found = name;
    }
    return found;
}

// The default queue that lpoptions -d set: the user's, else the system's.
std::string userDefaultQueue()
{
    const char* home = std::getenv("HOME");
    std::string found;
    if (home != nullptr && *home != '\0')
        found = lpoptionsDefault(std::filesystem::path(home) / ".cups" / "lpoptions");
    if (found.empty()) {
        const char* root = std::getenv("CUPS_SERVERROOT");
        found = lpoptionsDefault(
            std::filesystem::path(root != nullptr && *root != '\0' ? root : "/etc/cups") /
            "lpoptions");
    }
    return found;
}

// The server's default queue (CUPS-Get-Default), in an exchange of its own.
bool askDefaultQueue(SpoolerLink& link, std::string& queue, std::string& error)
{
    const CupsLibrary& cups = link.cups;
    beginExchange(link);
    static const char* const kAttributes[] = {"printer-name"};
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                       nullptr, kAttributes);
    ipp_t* answer = exchangeRequest(link, request, "/", error);
    ipp_attribute_t* name =
        answer != nullptr ? cups.ippFindAttribute(answer, "printer-name", IPP_TAG_NAME) : nullptr;
    const char* text = name != nullptr ? cups.ippGetString(name, 0, nullptr) : nullptr;
    if (text != nullptr)
        queue = text;
    if (queue.empty())
        error = answer != nullptr ? "no default print queue" : "no default print queue: " + error;
    cups.ippDelete(answer);
    return !queue.empty();
}

// Creates the job on the chosen queue: its number (0 when it has none).
bool createJob(SpoolJob& job, const char* title)
{
    SpoolerLink& link = *job.link;
    const CupsLibrary& cups = link.cups;
    beginExchange(link);
    ipp_t* request = newQueueRequest(link, IPP_OP_CREATE_JOB, job.target);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title);
    std::string reason;
    ipp_t* answer = exchangeRequest(link, request, queueResource(job.target).c_str(), reason);
    ipp_attribute_t* id =
        answer != nullptr ? cups.ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER) : nullptr;
    const int number = id != nullptr ? cups.ippGetInteger(id, 0) : 0;
    job.jobId = number > 0 ? number : 0;
    if (answer == nullptr)
        job.error = reason;
    else if (job.jobId <= 0)
        job.error = "the spooler gave the job no number";
    cups.ippDelete(answer);
    return job.jobId > 0;
}

// Asks the spooler to cancel the job, on link, in an exchange of its own.
void sendCancel(SpoolerLink& link, const SpoolJob& job)
{
    beginExchange(link);
    ipp_t* request = newQueueRequest(link, IPP_OP_CANCEL_JOB, job.target);
    link.cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
    std::string ignored;
    link.cups.ippDelete(exchangeRequest(link, request, "/jobs/", ignored));
}

// A stop signal's action for a job from the moment its creation is asked for: withdrawn on
// a connection of its own, since the job's own may be in the middle of the document. While
// the creation's answer is still to come (the spooler may list the job already), the run's
// thread goes on reading it, and the withdrawal waits for the number it brings.
void withdrawOnStop(void* context)
{
    const SpoolJob& job = *static_cast<const SpoolJob*>(context);
    const auto givenUp = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(kWithdrawSeconds));
    while (job.jobId == kJobBeingCreated && std::chrono::steady_clock::now() < givenUp)
        std::this_thread::sleep_for(kCreationPoll);
    if (job.jobId <= 0)
        return;
    SpoolerLink link;
    std::string ignored;
    if (connectSpoolerLink(link, kWithdrawSeconds, ignored))
        sendCancel(link, job);
}

// Starts the job's one document, in an exchange of its own that lasts until it is ended.
bool startDocument(SpoolJob& job, const char* title, SpoolFormat format)
{
    SpoolerLink& link = *job.link;
    const CupsLibrary& cups = link.cups;
    beginExchange(link);
    ipp_t* request = newQueueRequest(link, IPP_OP_SEND_DOCUMENT, job.target);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      format == SpoolFormat::Pdf ? "application/pdf" : CUPS_FORMAT_RAW);
    cups.ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    std::string reason;
    if (startDocumentRequest(link, request, queueResource(job.target).c_str(), reason))
        return true;
    job.error = "the spooler refused the document: " + reason;
    return false;
}

// Readies job for the queue wanted: a stop signal no longer withdraws what it held, and
// it holds nothing but the queue's name as it is shown.
void clearSpoolJob(SpoolJob& job, const std::string& wanted)
{
    dropStopAction(withdrawOnStop, &job);
    job.link.reset();
    job.jobId = 0;
    job.open = false;
    job.queue = shownWantedQueue(wanted);
    job.target.clear();
    job.error.clear();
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

std::string shownQueueName(const std::string& name) { return shownName(name); }

std::string shownWantedQueue(const std::string& wanted)
{
    return wanted.empty() ? "(default)" : shownQueueName(wanted);
}

bool connectSpooler(SpoolerConnection& spooler, std::string& error, double stallSeconds)
{
    spooler = SpoolerConnection{};
    auto link = std::make_shared<SpoolerLink>();
    if (!connectSpoolerLink(*link, stallSeconds, error))
        return false;
    spooler.link = std::move(link);
    return true;
}

bool chooseSpoolQueue(SpoolerConnection& spooler, const std::string& wanted, std::string& queue,
                      std::string& error)
{
    if (!wanted.empty()) {
        queue = queueName(wanted);
        return true;
    }
    if (spooler.defaultQueue.empty()) {
        std::string found = queueName(userDefaultQueue());
        if (found.empty() &&
            (spooler.link == nullptr || !askDefaultQueue(*spooler.link, found, error)))
            return false;
        spooler.defaultQueue = found;
    }
    queue = spooler.defaultQueue;
    return true;
}

bool openSpoolJob(SpoolJob& job, const char* title, SpoolFormat format, double stallSeconds)
{
    const std::string wanted = wantedSpoolQueue();
    SpoolerConnection spooler;
    std::string error;
    if (!connectSpooler(spooler, error, stallSeconds)) {
        clearSpoolJob(job, wanted);
        job.error = error;
        return false;
    }
    return openSpoolJob(spooler, job, wanted, title, format);
}

bool openSpoolJob(SpoolerConnection& spooler, SpoolJob& job, const std::string& wanted,
                  const char* title, SpoolFormat format)
{
    return prepareSpoolJob(spooler, job, wanted) && startSpoolJob(job, title, format);
}

bool prepareSpoolJob(SpoolerConnection& spooler, SpoolJob& job, const std::string& wanted)
{
    clearSpoolJob(job, wanted);
    if (spooler.link == nullptr) {
        job.error = "not connected to the print spooler";
        return false;
    }
    if (!chooseSpoolQueue(spooler, wanted, job.target, job.error))
        return false;
    if (wanted.empty())
        job.queue = shownQueueName(job.target);
    job.link = spooler.link;
    return true;
}

bool startSpoolJob(SpoolJob& job, const char* title, SpoolFormat format)
{
    if (job.link == nullptr) {
        if (job.error.empty())
            job.error = "not connected to the print spooler";
        return false;
    }
    const char* jobTitle = title && *title ? title : "listing";
    // Withdrawn from before the spooler is asked: it holds the job before its answer comes.
    job.jobId = kJobBeingCreated;
    if (!addStopAction(withdrawOnStop, &job)) {
        job.jobId = 0;
        job.error = "cannot watch for stop signals";
        job.link.reset();
        return false;
    }
    if (!createJob(job, jobTitle)) {
        dropStopAction(withdrawOnStop, &job);
        job.link.reset();
        return false;
    }
    if (!startDocument(job, jobTitle, format)) {
        cancelSpoolJob(job);
        return false;
    }
    job.open = true;
    return true;
}

bool spoolWrite(void* context, const char* bytes, size_t count)
{
    auto* job = static_cast<SpoolJob*>(context);
    if (!job || !job->open || !job->link)
        return false;
    std::string reason;
    if (writeDocumentData(*job->link, bytes, count, reason))
        return true;
    job->error = "the spooler stopped taking the job: " + reason;
    return false;
}

bool finishSpoolJob(SpoolJob& job)
{
    if (!job.open || !job.link) {
        if (job.error.empty())
            job.error = "no spool job is open";
        job.open = false;
        job.link.reset();
        return false;
    }
    std::string reason;
    ipp_t* answer = finishDocumentRequest(*job.link, queueResource(job.target).c_str(), reason);
    job.open = false;
    if (answer == nullptr) {
        job.error = "the spooler did not accept the job: " + reason;
        cancelSpoolJob(job);  // what it holds of the job is not printed
        return false;
    }
    job.link->cups.ippDelete(answer);
    job.link.reset();
    dropStopAction(withdrawOnStop, &job);
    return true;
}

void cancelSpoolJob(SpoolJob& job)
{
    if (job.link == nullptr) {
        dropStopAction(withdrawOnStop, &job);
        job.open = false;
        return;
    }
    // A document still being sent holds the connection: it is made anew for the cancel.
    if (job.open)
        job.link->stale = true;
    job.open = false;
    if (job.jobId != 0) {
        sendCancel(*job.link, job);
        dropStopAction(withdrawOnStop, &job);
        job.jobId = 0;
    }
    job.link.reset();
}
