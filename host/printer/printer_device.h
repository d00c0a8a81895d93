// The printer device of a listing run: where the job goes (the print spooler's queue, an
// OUTPUT= file, standard output, or a stream that the caller attached), in which form (its
// PCL bytes or their PDF rendering), both resolved once here, and the job's one outcome.
// Operations: openPrinterOutput (OUTPUT=, when the option is read), openPrinter (the job,
// when it starts), closePrinter (its outcome), abandonPrinter (a run that ends before its
// job), printerFileIdentity, attachPrinterMemory (in-process runs).
#pragma once

#include "host/dos/staged_file.h"
#include "host/dos/streams.h"

#include <cstdint>
#include <memory>
#include <string>

enum class PrinterDestination : uint8_t {
    Queue,           // PRN: the spooler's queue that lp would choose
    File,            // the file that OUTPUT= names
    StandardOutput,  // OUTPUT=-
    Attached,        // a stream the caller attached (in-process runs and tests)
};

struct PrinterJob;  // the open job: its spooler job or file, its rendering
struct PrinterJobDeleter {
    void operator()(PrinterJob* job) const;
};

struct PrinterDevice {
    OutStream stream;  // the printer stream: the job's PCL bytes, in text mode
    PrinterDestination destination = PrinterDestination::Queue;
    std::string outputName;  // the OUTPUT= name as typed, for messages
    StagedFile outputFile;   // the OUTPUT= file, put in place by commitPrinterOutput
    std::unique_ptr<PrinterJob, PrinterJobDeleter> job;
    OutStream* console = nullptr;  // where the rendering says what it must say at once
};

// What became of the job.
struct PrinterOutcome {
    bool written = true;  // the destination took the whole job
    std::string message;  // the console's lines about it (each begins with LF): the
                          // rendering's counts among them
    // The job that reached a print queue: the queue (shown as names are), the spooler's
    // number of the job (0: none reached a queue), and its form.
    std::string queue;
    int jobId = 0;
    bool pdf = false;
};

// Re-targets the device to the OUTPUT= name: "-" is standard output (written alongside
// standardOutput), any other name the file that it names, created or emptied now. False
// (errno set) when the file cannot be created.
bool openPrinterOutput(PrinterDevice& device, const std::string& name,
                       const OutStream& standardOutput);

// Opens the job titled title on the device. The form is the one TARNEL_FORMAT (pcl or
// pdf) forces for every destination, else the queue's answer, a PDF for an OUTPUT= name
// ending in ".pdf", the PCL bytes for the rest (and always for an attached stream). A
// queue's PCL job opens now, its PDF job when the first page is done; a PDF for a queue
// fits inside the margins the queue reports. A PDF whose paper is not the one named
// (Letter for another) says so on console when its first sheet begins. True when stream
// takes the job; false with error set to the console's text (beginning with LF).
bool openPrinter(PrinterDevice& device, const std::string& title, std::string& error);

// Ends the job: the stream is closed, a rendering finished, the spooler's job completed
// (or withdrawn when it lost bytes or has no page), the file closed.
PrinterOutcome closePrinter(PrinterDevice& device);

// Puts the OUTPUT= file of a job that closePrinter found written in place of the file
// of that name; any other outcome leaves that file as it was. False with error set to the
// console's text when it cannot be put in place. True for every other destination.
bool commitPrinterOutput(PrinterDevice& device, const PrinterOutcome& outcome, std::string& error);

// Ends the device of a run that stops before its job is complete: nothing is sent, and
// the file that OUTPUT= names stays as it was.
void abandonPrinter(PrinterDevice& device);

// True when the open job is rendered as PDF (not sent as its PCL bytes).
bool printerRendersPdf(const PrinterDevice& device);

// True when the job's OUTPUT= file is the file identity (as it was before the run).
bool isPrinterOutputFile(const PrinterDevice& device, const FileIdentity& identity);

// True when the job goes to a regular file, whose identity is then set.
bool printerFileIdentity(const PrinterDevice& device, FileIdentity& identity);

// The device writes the job to target, as it stands (in-process runs and tests).
void attachPrinterMemory(PrinterDevice& device, std::string& target);
