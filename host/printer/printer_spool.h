// The DOS printer device on the host: one job on the system's print spooler, sent to the
// queue that lp would choose (LPDEST, then PRINTER, else the default), either as raw
// bytes or as a PDF document for the spooler to convert. The spooler library is loaded
// when the first job opens, not at start-up.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct CupsLibrary;

enum class SpoolFormat { Raw, Pdf };

struct SpoolJob {
    std::shared_ptr<const CupsLibrary> cups;  // the loaded spooler library
    void* connection = nullptr;               // the spooler connection while the job is open
    int jobId = 0;
    bool open = false;
    std::string queue;  // the queue chosen (or tried)
    std::string error;  // why the job could not be opened or finished
};

// The queue named by LPDEST, else by PRINTER; empty for the spooler's default queue.
std::string wantedSpoolQueue();

// Chooses the queue and opens a job of format on it. False (queue and error set) when
// the spooler library cannot be loaded or no spooler or queue can be reached. The three
// steps it takes, for a caller that asks the spooler more on the same connection or
// starts the job later: connectSpoolJob, findSpoolQueue, startSpoolDocument.
bool openSpoolJob(SpoolJob& job, const char* title, SpoolFormat format = SpoolFormat::Raw);

// Loads the spooler library and connects to the spooler; queue is the wanted one as
// named, or "(default)". False (error set) when either fails.
bool connectSpoolJob(SpoolJob& job);

// Finds the wanted queue (or the default one) on the connection; queue becomes its name.
// False (error set, the connection closed) when the server does not know it.
bool findSpoolQueue(SpoolJob& job);

// Creates the job on the queue found and starts its one document of format. False
// (error set, the connection closed) when the spooler refuses it.
bool startSpoolDocument(SpoolJob& job, const char* title, SpoolFormat format);

// StreamSinkFn for an open job: passes bytes to the spooler.
bool spoolWrite(void* job, const char* bytes, size_t count);

// Completes the job. False (error set) when the spooler did not accept it.
bool finishSpoolJob(SpoolJob& job);

// Abandons an open job without printing it.
void cancelSpoolJob(SpoolJob& job);
