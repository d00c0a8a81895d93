// What a print queue takes: asked of the spooler before a job starts, so that a queue that
// takes PCL gets the job's own bytes and any other queue gets its PDF rendering; and the
// paper it prints on and the margins it cannot print in, for that rendering's sheets.
// Operations: askQueueFormats (the spooler's answer), queueTakesPcl (the decision),
// queueMargins (the paper itself is paperNamed of host/pdf/paper.h).
#pragma once

#include "host/pdf/paper.h"
#include "host/printer/printer_spool.h"

#include <string>
#include <vector>

struct QueueFormats {
    std::string queue;                         // the queue asked (the default resolved)
    std::string makeAndModel;                  // "Local Raw Printer" for a raw queue
    std::vector<std::string> documentFormats;  // MIME types the queue accepts
    bool isClass = false;                      // a class of printers (lpadmin -c)
    std::vector<QueueFormats> members;         // a class's printers, each as asked
    std::string mediaDefault;                  // the queue's default medium, as named
    PdfPaper paper = PdfPaper::Letter;         // that medium as a paper
    PaperMargins margins;  // that medium's margins (media-col-default), none when not told
};

// Asks the spooler about queue (a name, optionally "/instance"; empty: the default queue,
// as lp would take it), and about each member of a class, in one exchange (its stall
// limit: stallSeconds), over a connection of its own. False, with error set, when the spooler
// or the queue cannot be reached.
bool askQueueFormats(const std::string& queue, QueueFormats& formats, std::string& error,
                     double stallSeconds = kSpoolerStallSeconds);

// The same over a connection already made (the job can follow on it).
bool askQueueFormats(SpoolerConnection& spooler, const std::string& queue, QueueFormats& formats,
                     std::string& error);

// True for a raw queue (its bytes reach the printer untouched), a queue that takes only raw
// data, a queue whose printer takes PCL itself, and a class whose members all take PCL;
// such a queue gets the PCL job as it is.
bool queueTakesPcl(const QueueFormats& formats);

// The margins a job on the queue must keep: the queue's own, and for a class, each the
// largest of those of the class and its members (any of them may print it).
PaperMargins queueMargins(const QueueFormats& formats);
