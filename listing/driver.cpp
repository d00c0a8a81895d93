// Run driver of tarnel: options, confirmation, job set-up, announcement, the directory
// search with one listing per file found, the index listing, the job's end and totals.
#include "listing/driver.h"

#include "common/ascii.h"
#include "host/dos/clock.h"
#include "host/dos/console.h"
#include "host/dos/dir_search.h"
#include "host/pdf/pdf_render.h"
#include "host/printer/printer_formats.h"
#include "host/printer/printer_spool.h"
#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/listing_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace {

constexpr std::string_view kUtf8Hint =
    "UTF-8 text was listed byte by byte: TARNEL_CHARSET=utf-8 lists its characters\n";

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Www Mmm dd hh:mm:ss yyyy\n" in English names.
void putTimeText(OutStream& stream, const CalendarTime& when)
{
    streamWrite(stream, kDayNames[(when.weekday % 7 + 7) % 7]);
    streamPut(stream, ' ');
    streamWrite(stream, kMonthNames[((when.month - 1) % 12 + 12) % 12]);
    streamPut(stream, ' ');
    putTwoDigitFields(stream, {when.day, when.hour, when.minute, when.second}, " ::");
    streamPut(stream, ' ');
    putSigned(stream, when.year, 4, false, true);
    streamPut(stream, '\n');
}

// A found name as it is shown: control bytes (0 to 31 and 127) as '?', so that a name
// cannot steer the printer or the terminal. Other bytes stay.
std::string shownName(std::string_view found)
{
    std::string shown(found);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return shown;
}

// "name" up to the first '.', "extension" all after it; neither is cut.
void splitFoundName(std::string_view found, FileEntry& entry)
{
    size_t dot = found.find('.');
    entry.name.assign(found.substr(0, dot));
    if (dot == std::string_view::npos)
        entry.extension.clear();
    else
        entry.extension.assign(found.substr(dot + 1));
}

void sayWriteFailure(ListingRun& run, std::string_view what, std::string_view name, int error)
{
    say(run, what);
    say(run, name);
    say(run, ": ");
    say(run, std::strerror(error != 0 ? error : EIO));
}

// Ends the PDF rendering, if there is one: its last bytes reach its file or job. Says how
// many sequences it skipped as unknown. Returns the rendering's status (kRenderOk without).
int finishRendering(ListingRun& run)
{
    if (run.pdf == nullptr)
        return kRenderOk;
    const int status = finishPdfRender(*run.pdf);
    const int64_t skipped = run.pdf->skippedSequences;
    if (skipped > 0) {
        say(run, "\nPDF rendering: ");
        putSigned(run.console, skipped);
        say(run, skipped == 1 ? " unknown PCL sequence skipped" : " unknown PCL sequences skipped");
    }
    return status;
}

// Completes the spool job. A job that lost bytes is withdrawn rather than printed
// incomplete, and so is a PDF job without a page. False after reporting a failure.
bool closeSpoolJob(ListingRun& run, SpoolJob& job, bool written, int error, int rendered)
{
    const bool noPage = run.pdf != nullptr && rendered == kRenderOk && run.pdf->pagesWritten == 0;
    bool finished = false;
    if (written && rendered == kRenderOk && !noPage)
        finished = finishSpoolJob(job);
    else
        cancelSpoolJob(job);
    if (noPage) {
        say(run, "\nnothing was printed: the job has no page");
        return true;
    }
    if (finished)
        return true;
    say(run, "\ncannot print on queue ");
    say(run, job.queue);
    say(run, ": ");
    if (rendered != kRenderOk && rendered != kRenderWriteFailed)
        say(run, run.pdf->error);
    else
        say(run, !job.error.empty() ? std::string_view(job.error)
                                    : std::string_view(std::strerror(error != 0 ? error : EIO)));
    return false;
}

// Closes the OUTPUT= file (for a PDF, the file the rendering wrote). False after
// reporting a file that did not take all of the job.
bool closeOutputFile(ListingRun& run, bool written, int error, int rendered)
{
    if (run.pdf != nullptr) {
        written = streamClose(run.pdfFile);
        error = streamErrorNumber(run.pdfFile);
        if (written && rendered != kRenderOk) {
            say(run, "\ncannot write output file ");
            say(run, run.outputName);
            say(run, ": ");
            say(run, run.pdf->error);
            return false;
        }
    }
    if (!written && !run.printerIsDevice) {
        sayWriteFailure(run, "\ncannot write output file ", run.outputName, error);
        return false;
    }
    return true;
}

// Closes the printer stream, ends its rendering and completes the spool job or the
// output file. False after reporting an output that did not take all of the job.
bool closePrinter(ListingRun& run)
{
    const bool written = streamClose(run.printer);
    const int error = streamErrorNumber(run.printer);
    const int rendered = finishRendering(run);
    SpoolJob* job = run.spool;
    run.spool = nullptr;
    const bool closed = job != nullptr ? closeSpoolJob(run, *job, written, error, rendered)
                                       : closeOutputFile(run, written, error, rendered);
    run.pdf = nullptr;
    return closed;
}

bool closeIndex(ListingRun& run)
{
    if (!run.settings.indexOpen)
        return true;
    run.settings.indexOpen = false;
    if (streamClose(run.index))
        return true;
    sayWriteFailure(run, "\ncannot write index file ", run.settings.indexName,
                    streamErrorNumber(run.index));
    return false;
}

bool isRegularFile(const std::string& hostPath)
{
    FileIdentity identity;
    return regularFileIdentity(hostPath, identity);
}

// True when the file is the one that OUTPUT= writes the listing to: listing it would
// feed the file it reads without end.
bool isOutputFile(const ListingRun& run, const FileIdentity& file)
{
    FileIdentity output;
    const OutStream& stream = run.outputIsPdf ? run.pdfFile : run.printer;
    return streamFileIdentity(stream, output) && output == file;
}

// Ends a run that stops before the job: files named by INDEX= and OUTPUT= stay empty.
int endEarly(ListingRun& run, int status)
{
    if (run.settings.indexOpen) {
        streamClose(run.index);
        run.settings.indexOpen = false;
    }
    streamClose(run.printer);
    streamClose(run.pdfFile);
    streamFlush(run.console);
    return status;
}

// The confirmation asked for by QUERY= or an unknown option. True to go on.
bool confirm(ListingRun& run)
{
    if (run.settings.query == 0)
        return true;
    say(run, "\nlist ");
    say(run, run.settings.fileMask);
    say(run, "\nOK to continue (Y or N)?");
    streamFlush(run.console);
    int answer = readAnswerLine(run.answerFd);
    return answer == 'Y' || answer == 'y';
}

void sayUnreachable(ListingRun& run, std::string_view queue, std::string_view error)
{
    say(run, "\ncannot print: queue ");
    say(run, queue);
    say(run, " cannot be reached (");
    say(run, error);
    say(run, ")\n");
}

// The job's form on the queue: TARNEL_FORMAT=pcl or pdf (any case) decides when it is
// set, else what the queue takes. False after reporting another TARNEL_FORMAT value or a
// queue that cannot be reached.
bool choosePrintFormat(ListingRun& run, SpoolFormat& format)
{
    const char* forced = std::getenv("TARNEL_FORMAT");
    if (forced != nullptr && *forced != '\0') {
        const bool pcl = equalsIgnoringCase(forced, "pcl");
        if (pcl || equalsIgnoringCase(forced, "pdf")) {
            format = pcl ? SpoolFormat::Raw : SpoolFormat::Pdf;
            return true;
        }
        say(run, "\ncannot print: TARNEL_FORMAT must be pcl or pdf, not ");
        say(run, shownName(forced));
        say(run, "\n");
        return false;
    }
    const std::string wanted = wantedSpoolQueue();
    QueueFormats formats;
    std::string error;
    if (!askQueueFormats(wanted, formats, error)) {
        sayUnreachable(run, wanted.empty() ? std::string_view("(default)") : wanted, error);
        return false;
    }
    format = queueTakesPcl(formats) ? SpoolFormat::Raw : SpoolFormat::Pdf;
    return true;
}

// StreamSinkFn that hands the PDF to its file stream, as it is.
bool writeToFile(void* stream, const char* bytes, size_t count)
{
    OutStream& file = *static_cast<OutStream*>(stream);
    streamWriteUntranslated(file, bytes, count);
    return !streamFailed(file);
}

// Makes the printer stream feed the PDF rendering, which writes to sink. False after
// reporting a rendering that cannot start (no font).
bool startRendering(ListingRun& run, PdfRender& render, StreamSinkFn sink, void* context)
{
    if (openPdfRender(render, sink, context) != kRenderOk) {
        say(run, "\ncannot draw the listing as PDF: ");
        say(run, render.error);
        say(run, "\n");
        return false;
    }
    run.pdf = &render;
    attachSink(run.printer, pdfRenderWrite, &render, true);
    return true;
}

// An OUTPUT= file named .pdf receives the rendering: the printer stream feeds it, and the
// file's own stream takes the PDF's bytes as they are.
bool openPdfOutput(ListingRun& run, PdfRender& render)
{
    run.pdfFile = std::move(run.printer);
    streamSetTextMode(run.pdfFile, false);
    openNullStream(run.printer);
    return startRendering(run, render, writeToFile, &run.pdfFile);
}

// Opens the spool job when the printer stream is still the printer device, as PCL or as
// its PDF rendering, and sets up the rendering of an OUTPUT= .pdf file. False after
// reporting a queue that cannot be reached or a rendering that cannot start.
bool openPrinterJob(ListingRun& run, SpoolJob& job, PdfRender& render)
{
    if (run.outputIsPdf)
        return openPdfOutput(run, render);
    if (!run.printerIsDevice)
        return true;
    SpoolFormat format = SpoolFormat::Raw;
    if (!choosePrintFormat(run, format))
        return false;
    if (!openSpoolJob(job, run.settings.label.c_str(), format)) {
        sayUnreachable(run, job.queue, job.error);
        return false;
    }
    run.spool = &job;
    if (format == SpoolFormat::Raw) {
        attachSink(run.printer, spoolWrite, &job, true);
    } else if (!startRendering(run, render, spoolWrite, &job)) {
        cancelSpoolJob(job);
        run.spool = nullptr;
        return false;
    }
    return true;
}

// The job's announcement on the console and the index file's header lines.
void announce(ListingRun& run)
{
    CalendarTime now = localCalendar(hostTime());
    say(run, "\nprint 2 up listings");
    if (run.settings.rawPrinter == 0)
        say(run, " to HPLJ II compatible");
    say(run, " ");
    putTimeText(run.console, now);
    if (run.settings.indexOpen) {
        streamWrite(run.index, "\nlisting printed: ");
        putTimeText(run.index, now);
        streamWrite(run.index, "\n");
        streamWrite(run.index, "\n  file      on page lines (pages) listed\n");
    }
    streamFlush(run.console);
}

void fillEntry(FileEntry& entry, const FoundFile& found)
{
    entry.size = found.size;
    splitFoundName(shownName(found.name), entry);
    entry.hostPath = found.hostPath;
    entry.hour = static_cast<int16_t>(bitField(found.time, 11, 5));
    entry.minute = static_cast<int16_t>(bitField(found.time, 5, 6));
    entry.month = static_cast<int16_t>(bitField(found.date, 5, 4));
    entry.day = static_cast<int16_t>(bitField(found.date, 0, 5));
    entry.year = static_cast<int16_t>(bitField(found.date, 9, 7));
}

void sayListingError(ListingRun& run, const FileEntry& entry, int16_t result)
{
    say(run, "\n error ");
    putSigned(run.console, result);
    say(run, " reading file ");
    say(run, entry.drive);
    say(run, entry.directory);
    say(run, entry.name);
    say(run, ".");
    say(run, entry.extension);
}

// Lists one file found by the search, counting it.
void listFound(ListingRun& run, const FoundFile& found)
{
    if (isOutputFile(run, found.identity)) {
        say(run, "\noutput file ");
        say(run, run.outputName);
        say(run, " is not listed\n");
        return;
    }
    ++run.fileCount;
    run.byteTotal += found.size;
    fillEntry(run.entry, found);
    int16_t result = listFile(run, run.entry);
    if (result != kListed)
        sayListingError(run, run.entry, result);
    streamFlush(run.console);
}

// The files found by the masks so far, each with the number of the mask that found it
// first: a file that an earlier mask found is not listed again.
using FilesFound = std::map<FileIdentity, size_t>;

bool foundByEarlierMask(FilesFound& files, const FileIdentity& identity, size_t mask)
{
    auto [place, added] = files.try_emplace(identity, mask);
    return !added && place->second != mask;
}

// Every file that one mask matches, in the order the search returns them. True when the
// search found a file, also one that an earlier mask found or the output file.
bool listMask(ListingRun& run, size_t mask, FilesFound* files)
{
    std::string& text = run.settings.fileMasks[mask];
    splitMask(run, text);
    run.entry.directory = run.maskDirectory;
    run.entry.drive = run.maskDrive;
    if (run.labelFromMask)
        run.settings.label = shownName(text);
    DirSearch search;
    FoundFile found;
    bool foundAny = false;
    for (bool more = findFirst(search, run.folders, text, run.settings.searchAttributes, found);
         more; more = findNext(search, found)) {
        foundAny = true;
        if (files == nullptr || !foundByEarlierMask(*files, found.identity, mask))
            listFound(run, found);
    }
    return foundAny;
}

// The files of every mask in turn, in the order the masks were given.
void listMatchingFiles(ListingRun& run)
{
    run.fileCount = 0;
    run.byteTotal = 0;
    run.utf8Listed = false;
    run.emptyMasks.clear();
    if (!run.printerIsStandardOutput)
        streamPut(run.standardOutput, '\n');  // it would land inside the job
    const size_t masks = run.settings.fileMasks.size();
    FilesFound files;  // needed only where masks can overlap
    for (size_t mask = 0; mask < masks; ++mask)
        if (!listMask(run, mask, masks > 1 ? &files : nullptr))
            run.emptyMasks.push_back(mask);
    if (run.labelFromMask)
        run.settings.label = shownName(run.settings.fileMask);
}

// Closes the index and lists it as the job's last listing. False when it was not
// written whole. An index that is no regular file (a device such as /dev/zero would be
// read without end) is not listed; one that is the output file was refused with the options.
bool listIndexLast(ListingRun& run)
{
    if (!run.settings.indexOpen)
        return true;
    if (!closeIndex(run))
        return false;
    const std::string& indexName = run.settings.indexName;
    if (!isRegularFile(run.indexHostPath)) {
        say(run, "\nindex file ");
        say(run, indexName);
        say(run, " is not a regular file and is not listed");
    } else {
        listIndex(run, run.settings.indexName, kIndexNameCapacity, run.entry);
    }
    streamFlush(run.console);
    return true;
}

// The totals line, after a line for each mask that found no file, and the hint when a file
// listed byte by byte was UTF-8 text; or, when no mask found one, the no-files lines
// naming them all. Then the banner.
void reportTotals(ListingRun& run, const std::string& programPath)
{
    const std::vector<std::string>& masks = run.settings.fileMasks;
    if (run.emptyMasks.size() >= masks.size()) {
        say(run, "\nno files matching ");
        say(run, shownName(run.settings.fileMask));
        say(run, "\nusage: ");
        say(run, programPath);
        say(run, " optionlist filemask");
        say(run, "\nrun with no arguments for assistance\n");
    } else {
        for (size_t mask : run.emptyMasks) {
            say(run, "\nno files matching ");
            say(run, shownName(masks[mask]));
        }
        say(run, "\n");
        putSigned(run.console, run.fileCount);
        say(run, " files occupying ");
        putSigned(run.console, run.byteTotal);
        say(run, " bytes\n");
        if (run.utf8Listed)
            say(run, kUtf8Hint);
    }
    say(run, "\n");
    say(run, kBannerText);
    say(run, "\n");
    streamFlush(run.console);
}

}  // namespace

int runListing(ListingRun& run, std::vector<std::string>& arguments)
{
    ListingSettings& settings = run.settings;
    streamSetTextMode(run.printer, true);
    run.page.currentStream = &run.printer;

    int status = parseCommandLine(run, arguments, std::getenv("TARNEL_CHARSET"));
    if (status != 0)
        return endEarly(run, status);
    const std::string programPath = arguments.empty() ? std::string("tarnel") : arguments[0];
    if (!settings.maskGiven) {
        showUsage(run, programPath);
        return endEarly(run, 255);
    }
    if (!settings.labelSet) {
        settings.label = shownName(settings.fileMask);
        settings.labelSet = true;
        run.labelFromMask = true;
    }
    if (!confirm(run))
        return endEarly(run, 0);
    SpoolJob job;
    PdfRender render;
    if (!openPrinterJob(run, job, render))
        return endEarly(run, 255);

    startJob(run.page, run.settings, run.nullSink);
    announce(run);
    listMatchingFiles(run);
    bool allWritten = listIndexLast(run);
    endJob(run.page, run.settings);
    if (!closePrinter(run))
        allWritten = false;
    streamClose(run.nullSink);
    reportTotals(run, programPath);
    return allWritten ? 0 : 255;
}

void splitMask(ListingRun& run, std::string& mask)
{
    size_t lastColon = std::string::npos;
    size_t lastSlash = std::string::npos;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\')
            mask[i] = '/';
        if (mask[i] == ':')
            lastColon = i;
        else if (mask[i] == '/')
            lastSlash = i;
    }
    size_t driveEnd = lastColon == std::string::npos ? 0 : lastColon + 1;
    run.maskDrive.assign(mask, 0, driveEnd);
    if (lastSlash != std::string::npos && lastSlash >= driveEnd)
        run.maskDirectory.assign(mask, driveEnd, lastSlash + 1 - driveEnd);
    else
        run.maskDirectory.clear();
}

uint32_t bitField(uint32_t value, int first, int count)
{
    if (first < 0 || count <= 0 || first >= 32)
        return 0;
    uint32_t shifted = value >> first;
    return count >= 32 ? shifted : shifted & ((uint32_t{1} << count) - 1u);
}

int16_t listIndex(ListingRun& run, std::string& indexName, size_t capacity, FileEntry& entry)
{
    size_t noted = std::string::npos;
    for (size_t i = 0; i < indexName.size(); ++i) {
        if (indexName[i] == '\\') {
            indexName[i] = '/';
            noted = i;
        } else if (indexName[i] == ':') {
            noted = i;
        }
    }
    size_t nameStart = noted == std::string::npos ? 0 : noted + 1;
    entry.directory.assign(indexName, 0, nameStart);
    entry.drive.clear();
    splitFoundName(std::string_view(indexName).substr(nameStart), entry);
    entry.size = 0;
    entry.hostPath = run.indexHostPath;

    ListingSettings& settings = run.settings;
    if (settings.label.size() + indexName.size() + 5 < capacity) {
        indexName += " for ";
        indexName += settings.label;
        settings.label = indexName;
    }

    run.page.jobHalves = 0;
    run.page.sheetNumber = 0;
    if (run.page.currentStream != nullptr)
        streamPut(*run.page.currentStream, '\f');
    return listFile(run, entry);
}
