// Placeholder until the spooler connection lands: no spooler can be reached.
#include "host/printer_spool.h"

bool openSpoolJob(SpoolJob& job, const char*)
{
    job.queue = "(default)";
    job.error = "no print spooler";
    return false;
}

bool spoolWrite(void*, const char*, size_t) { return false; }

bool finishSpoolJob(SpoolJob& job)
{
    job.open = false;
    return false;
}

void cancelSpoolJob(SpoolJob& job) { job.open = false; }
