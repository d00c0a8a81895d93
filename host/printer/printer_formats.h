// What a print queue takes: asked of the spooler before a job starts, so that a queue that
// takes PCL gets the job's own bytes and any other queue gets its PDF rendering.
// Operations: askQueueFormats (the spooler's answer), queueTakesPcl (the decision).
#pragma once

#include "host/printer/printer_spool.h"

#include <string>
#include <vector>

struct QueueFormats {
    std::string queue;                         // the queue asked (the default resolved)
    std::string makeAndModel;                  // "Local Raw Printer" for a raw queue
    std::vector<std::string> documentFormats;  // MIME types the queue accepts
};

// Asks the spooler, on the connection of job (connected, its job not yet started), about
// queue (a name, optionally "/instance"; empty: the default queue, as lp would take it).
// False, with error set, when the queue cannot be reached.
bool askQueueFormats(const SpoolJob& job, const std::string& queue, QueueFormats& formats,
                     std::string& error);

// True for a raw queue (its bytes reach the printer untouched), a queue that takes only raw
// data, and a queue whose printer takes PCL itself; such a queue gets the PCL job as it is.
bool queueTakesPcl(const QueueFormats& formats);
