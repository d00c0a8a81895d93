// The DOS printer device on the host: one raw job on the system's print spooler,
// sent to the queue that lp would choose (LPDEST, then PRINTER, else the default).
#pragma once

#include <cstddef>
#include <string>

struct SpoolJob {
    void* connection = nullptr;  // the spooler connection while the job is open
    int jobId = 0;
    bool open = false;
    std::string queue;           // the queue chosen (or tried)
    std::string error;           // why the job could not be opened or finished
};

// Chooses the queue and opens a raw job on it. False (queue and error set) when no
// spooler or queue can be reached.
bool openSpoolJob(SpoolJob& job, const char* title);

// StreamSinkFn for an open job: passes bytes to the spooler.
bool spoolWrite(void* job, const char* bytes, size_t count);

// Completes the job. False (error set) when the spooler did not accept it.
bool finishSpoolJob(SpoolJob& job);

// Abandons an open job without printing it.
void cancelSpoolJob(SpoolJob& job);
