// The printer device: the destination chosen by OUTPUT= (or the queue), the job's form
// resolved once when the job opens (TARNEL_FORMAT and the queue's answer, on the one
// spooler connection that then carries the job), and its close into one outcome.
#include "host/printer/printer_device.h"

#include "host/pdf/system_paper.h"

#include "common/ascii.h"
#include "host/dos/drives.h"
#include "host/dos/process.h"
#include "host/pdf/pdf_module.h"
#include "host/printer/printer_formats.h"
#include "host/printer/printer_spool.h"

#include <cstdlib>
#include <string_view>

struct PrinterJob {
    SpoolJob spool;         // the spooler's job, while spooling
    bool spooling = false;  // the queue is found; its job is open or opens with the first page
    std::string title;      // the job's name on the queue
    std::string held;       // PDF bytes made before the spooler's job was opened
    OutStream file;         // the file or standard output that a rendering writes to
    const PdfRenderOperations* pdf = nullptr;  // the back end, once the job is drawn as PDF
    PdfRender* render = nullptr;               // the rendering, until it is finished
    PdfRenderOutcome rendered;                 // what the rendering came to
    PdfPaper paper = PdfPaper::Letter;         // the sheets' paper: the queue's or the system's
    PaperMargins margins;                      // the queue's: its content is kept inside them
    std::string paperNotice;  // said when the first sheet begins: Letter for another paper
    OutStream* console = nullptr;
};

void PrinterJobDeleter::operator()(PrinterJob* job) const
{
    if (job->render != nullptr)
        job->pdf->discard(job->render);
    delete job;
}

namespace {

std::string unreachableText(std::string_view queue, std::string_view error)
{
    std::string text = "\ncannot print: queue ";
    text += queue;
    text += " cannot be reached (";
    text += error;
    text += ")\n";
    return text;
}

// The console's line for an output that did not take all of the job.
std::string outputFailureText(const PrinterDevice& device, std::string_view reason)
{
    std::string text = "\n";
    text += writeFailureText("output file " + device.outputName, reason);
    return text;
}

// The job's form as TARNEL_FORMAT=pcl or pdf (any case) forces it, for every destination.
// False with error set for another TARNEL_FORMAT value.
bool forcedFormat(bool& forced, SpoolFormat& format, std::string& error)
{
    const char* value = std::getenv("TARNEL_FORMAT");
    forced = value != nullptr && *value != '\0';
    if (!forced)
        return true;
    const bool pcl = equalsIgnoringCase(value, "pcl");
    if (pcl || equalsIgnoringCase(value, "pdf")) {
        format = pcl ? SpoolFormat::Raw : SpoolFormat::Pdf;
        return true;
    }
    error = "\ncannot print: TARNEL_FORMAT must be pcl or pdf, not " + shownName(value) + "\n";
    return false;
}

// What the queue takes, and the paper it holds and its margins, asked on the connection
// that the job then takes; a form that TARNEL_FORMAT forces stays. False with error set.
bool askedFormat(SpoolerConnection& spooler, const std::string& wanted, bool forced,
                 SpoolFormat& format, PrinterJob& job, std::string& error)
{
    QueueFormats formats;
    std::string reason;
    if (!askQueueFormats(spooler, wanted, formats, reason)) {
        error = unreachableText(shownWantedQueue(wanted), reason);
        return false;
    }
    if (!forced)
        format = queueTakesPcl(formats) ? SpoolFormat::Raw : SpoolFormat::Pdf;
    job.paper = formats.paper;
    job.margins = queueMargins(formats);
    job.paperNotice = paperFallbackText(formats.mediaDefault);
    return true;
}

// TARNEL_PDF_THREADS, read by the PDF back end, refused here for any value but a number
// of threads it takes, whatever the destination, as TARNEL_FORMAT is. False with error set.
bool pdfThreadsKnown(std::string& error)
{
    const char* value = std::getenv("TARNEL_PDF_THREADS");
    int threads = 0;
    if (askedPdfThreads(value, threads))
        return true;
    error = "\ncannot print: TARNEL_PDF_THREADS must be a number from 1 to " +
            std::to_string(kMostPdfThreads) + ", not " + shownName(value) + "\n";
    return false;
}

// The rendering takes bytes; the console hears of a paper that is not the one named
// when the first sheet begins.
bool drawOnPdf(PrinterJob& job, const char* bytes, size_t count)
{
    const bool drawn = job.pdf->write(job.render, bytes, count);
    if (!job.paperNotice.empty() && job.pdf->sheetBegun(job.render)) {
        if (job.console != nullptr) {
            streamWrite(*job.console, job.paperNotice);
            streamFlush(*job.console);
        }
        job.paperNotice.clear();
    }
    return drawn;
}

// StreamSinkFn of the printer stream while its rendering goes to a file.
bool renderForFile(void* context, const char* bytes, size_t count)
{
    return drawOnPdf(*static_cast<PrinterJob*>(context), bytes, count);
}

// StreamSinkFn that hands the PDF to its file stream, as it is.
bool writeToFile(void* stream, const char* bytes, size_t count)
{
    OutStream& file = *static_cast<OutStream*>(stream);
    streamWriteUntranslated(file, bytes, count);
    return !streamFailed(file);
}

// Makes the printer stream feed the PDF rendering, which writes to sink. False with
// error set when the rendering cannot start.
bool startRendering(PrinterDevice& device, StreamSinkFn sink, void* context, std::string& error)
{
    PrinterJob& job = *device.job;
    std::string reason;
    const PdfRenderOperations* pdf = loadedPdfRenderOperations(reason);
    if (pdf != nullptr) {
        job.render = pdf->open(sink, context, job.paper, job.margins, job.rendered);
        reason = job.rendered.error;
    }
    if (job.render == nullptr) {
        error = "\ncannot draw the listing as PDF: " + reason + "\n";
        return false;
    }
    job.pdf = pdf;
    attachSink(device.stream, renderForFile, &job, true);
    return true;
}

// Opens the spooler's job of a PDF rendering, now that it has a page, and sends it the
// bytes held until then. False (error set) when the spooler refuses it; its connection is
// closed then, and the job is not tried again.
bool openPdfSpoolJob(PrinterJob& job)
{
    if (job.spool.open)
        return true;
    if (job.spool.link == nullptr || !startSpoolJob(job.spool, job.title.c_str(), SpoolFormat::Pdf))
        return false;
    const bool sent = job.held.empty() || spoolWrite(&job.spool, job.held.data(), job.held.size());
    std::string().swap(job.held);
    return sent;
}

// StreamSinkFn of the rendering for a queue: the PDF goes to the spooler's job once it is
// open, and is held until then.
bool spoolPdf(void* context, const char* bytes, size_t count)
{
    PrinterJob& job = *static_cast<PrinterJob*>(context);
    if (job.spool.open || job.spool.link == nullptr)
        return spoolWrite(&job.spool, bytes, count);
    job.held.append(bytes, count);
    return true;
}

// StreamSinkFn of the printer stream while its rendering goes to a queue: the PCL bytes
// are drawn, and the spooler's job is opened when the first page is done, so that a job
// without a page never reaches the queue's list.
bool renderForQueue(void* context, const char* bytes, size_t count)
{
    PrinterJob& job = *static_cast<PrinterJob*>(context);
    const bool drawn = drawOnPdf(job, bytes, count);
    if (job.spool.open || job.pdf->pagesDone(job.render) == 0)
        return drawn;
    return openPdfSpoolJob(job) && drawn;
}

// The queue's job, as PCL or as its PDF rendering, on one spooler connection. A PCL job
// opens now; a PDF job when its first page is done.
bool openQueueJob(PrinterDevice& device, const std::string& title, bool forced, SpoolFormat format,
                  std::string& error)
{
    const std::string wanted = wantedSpoolQueue();
    SpoolerConnection spooler;
    std::string reason;
    if (!connectSpooler(spooler, reason)) {
        error = unreachableText(shownWantedQueue(wanted), reason);
        return false;
    }
    // A forced PCL job needs no answer; a PDF's sheets are the queue's paper.
    const bool ask = !forced || format == SpoolFormat::Pdf;
    if (ask && !askedFormat(spooler, wanted, forced, format, *device.job, error))
        return false;
    SpoolJob& spool = device.job->spool;
    const bool pcl = format == SpoolFormat::Raw;
    if (!prepareSpoolJob(spooler, spool, wanted) ||
        (pcl && !startSpoolJob(spool, title.c_str(), format))) {
        error = unreachableText(spool.queue, spool.error);
        return false;
    }
    PrinterJob& job = *device.job;
    job.spooling = true;
    job.title = title;
    if (pcl) {
        attachSink(device.stream, spoolWrite, &spool, true);
    } else if (startRendering(device, spoolPdf, &job, error)) {
        attachSink(device.stream, renderForQueue, &job, true);
    } else {
        cancelSpoolJob(spool);
        job.spooling = false;
        return false;
    }
    return true;
}

// True for a name ending in ".pdf" in any case: that file receives the PDF rendering.
bool namesPdf(std::string_view name)
{
    constexpr std::string_view kSuffix = ".pdf";
    return name.size() >= kSuffix.size() &&
           equalsIgnoringCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

// The rendering of an OUTPUT= file or standard output: the printer stream feeds it, and
// the file's own stream takes the PDF's bytes as they are.
bool openFileRendering(PrinterDevice& device, std::string& error)
{
    OutStream& file = device.job->file;
    const std::string paper = systemPaperName();
    device.job->paper = paperNamed(paper);
    device.job->paperNotice = paperFallbackText(paper);
    file = std::move(device.stream);
    streamSetTextMode(file, false);
    openNullStream(device.stream);
    return startRendering(device, writeToFile, &file, error);
}

// The console's line of a count of the rendering's, when it is not 0: "PDF rendering: ",
// the count and what one or many of it are.
void noteRenderingCount(std::string& message, int64_t count, const char* one, const char* many)
{
    if (count <= 0)
        return;
    message += "\nPDF rendering: ";
    appendSigned(message, count);
    message += count == 1 ? one : many;
}

// Ends the rendering, if there is one: its last bytes reach its file or job, and the
// console's lines say how many sequences it skipped as unknown and how many marks it
// could not draw. Returns the rendering's status.
int finishRendering(PrinterJob& job, PrinterOutcome& outcome)
{
    if (job.render == nullptr)
        return kRenderOk;
    job.rendered = job.pdf->finish(job.render);
    job.render = nullptr;
    // A PDF without a page holds a blank sheet, of that paper too; a queue is sent none.
    if (!job.spooling && job.rendered.status == kRenderOk)
        outcome.message += job.paperNotice;
    noteRenderingCount(outcome.message, job.rendered.skippedSequences,
                       " unknown PCL sequence skipped", " unknown PCL sequences skipped");
    noteRenderingCount(outcome.message, job.rendered.droppedMarks,
                       " mark not drawn, past what a page holds",
                       " marks not drawn, past what a page holds");
    return job.rendered.status;
}

// Completes the spooler's job. A job that lost bytes is withdrawn rather than printed
// incomplete; a PDF job without a page was never opened, so the queue has no trace of it.
void closeSpoolJob(PrinterJob& job, bool written, int error, int rendered, PrinterOutcome& outcome)
{
    SpoolJob& spool = job.spool;
    const bool noPage =
        job.pdf != nullptr && rendered == kRenderOk && job.rendered.pagesWritten == 0;
    bool finished = false;
    if (written && rendered == kRenderOk && !noPage)
        finished = (job.pdf == nullptr || openPdfSpoolJob(job)) && finishSpoolJob(spool);
    else
        cancelSpoolJob(spool);
    if (noPage) {
        outcome.message += "\nnothing was printed: the job has no page";
        return;
    }
    if (finished) {
        outcome.queue = shownQueueName(spool.target);
        outcome.jobId = spool.jobId;
        outcome.pdf = job.pdf != nullptr;
        return;
    }
    outcome.written = false;
    outcome.message += "\ncannot print on queue ";
    outcome.message += spool.queue;
    outcome.message += ": ";
    if (rendered != kRenderOk && rendered != kRenderWriteFailed)
        outcome.message += job.rendered.error;
    else if (!spool.error.empty())
        outcome.message += spool.error;
    else
        outcome.message += errorText(error);
}

// Closes the file that a rendering wrote, and reports a file or standard output that
// did not take all of the job.
void closeOutput(PrinterDevice& device, bool written, int error, int rendered,
                 PrinterOutcome& outcome)
{
    PrinterJob* job = device.job.get();
    if (job != nullptr && job->pdf != nullptr) {
        written = streamClose(job->file);
        error = streamErrorNumber(job->file);
        if (written && rendered != kRenderOk) {
            outcome.written = false;
            outcome.message += outputFailureText(device, job->rendered.error);
            return;
        }
    }
    if (!written) {
        outcome.written = false;
        outcome.message += outputFailureText(device, errorText(error));
    }
}

}  // namespace

bool openPrinterOutput(PrinterDevice& device, const std::string& name,
                       const OutStream& standardOutput)
{
    streamClose(device.stream);
    discardStagedFile(device.outputFile);  // an earlier OUTPUT= file stays as it was
    device.outputName = name;
    if (name == "-") {
        device.destination = PrinterDestination::StandardOutput;
        attachAlongside(device.stream, standardOutput, true);
        return true;
    }
    device.destination = PrinterDestination::File;
    std::string hostPath;
    return resolveForCreate(name, hostPath) &&
           createStagedStream(device.stream, device.outputFile, hostPath, true);
}

bool openPrinter(PrinterDevice& device, const std::string& title, std::string& error)
{
    device.job.reset(new PrinterJob);
    device.job->console = device.console;
    bool forced = false;
    SpoolFormat format = SpoolFormat::Raw;
    if (device.destination == PrinterDestination::Attached) {
        streamSetTextMode(device.stream, true);
        return true;
    }
    if (!forcedFormat(forced, format, error) || !pdfThreadsKnown(error))
        return false;
    if (device.destination == PrinterDestination::Queue)
        return openQueueJob(device, title, forced, format, error);
    if (!forced && device.destination == PrinterDestination::File && namesPdf(device.outputName))
        format = SpoolFormat::Pdf;
    return format == SpoolFormat::Raw || openFileRendering(device, error);
}

bool printerRendersPdf(const PrinterDevice& device)
{
    return device.job != nullptr && device.job->pdf != nullptr;
}

PrinterOutcome closePrinter(PrinterDevice& device)
{
    PrinterOutcome outcome;
    const bool written = streamClose(device.stream);
    const int error = streamErrorNumber(device.stream);
    PrinterJob& job = *device.job;
    const int rendered = finishRendering(job, outcome);
    if (job.spooling)
        closeSpoolJob(job, written, error, rendered, outcome);
    else
        closeOutput(device, written, error, rendered, outcome);
    device.job.reset();
    return outcome;
}

bool commitPrinterOutput(PrinterDevice& device, const PrinterOutcome& outcome, std::string& error)
{
    if (!outcome.written) {
        discardStagedFile(device.outputFile);
        return true;
    }
    if (commitStagedFile(device.outputFile))
        return true;
    error = outputFailureText(device, errorText(errno));
    return false;
}

void abandonPrinter(PrinterDevice& device)
{
    streamClose(device.stream);
    discardStagedFile(device.outputFile);
    if (!device.job)
        return;
    streamClose(device.job->file);
    if (device.job->spooling)
        cancelSpoolJob(device.job->spool);
    device.job.reset();
}

bool isPrinterOutputFile(const PrinterDevice& device, const FileIdentity& identity)
{
    FileIdentity written;
    // A staged file's own identity is that of a file no search finds.
    return stagedTargetIs(device.outputFile, identity) ||
           (printerFileIdentity(device, written) && written == identity);
}

bool printerFileIdentity(const PrinterDevice& device, FileIdentity& identity)
{
    if (device.job && streamFileIdentity(device.job->file, identity))
        return true;
    return streamFileIdentity(device.stream, identity);
}

void attachPrinterMemory(PrinterDevice& device, std::string& target)
{
    device.destination = PrinterDestination::Attached;
    attachMemory(device.stream, target, true);
}
