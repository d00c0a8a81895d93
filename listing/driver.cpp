// Run driver of tarnel: options, confirmation, job set-up, announcement, the directory
// search with one listing per file found, the index listing, the job's end and totals.
#include "listing/driver.h"

#include "common/ascii.h"
#include "host/dos/process.h"
#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/listing_text.h"
#include "listing/page_layout.h"
#include "listing/path_prefix.h"
#include "listing/settings.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

constexpr std::string_view kUtf8Hint =
    "UTF-8 text was listed byte by byte: TARNEL_CHARSET=utf-8 lists its characters\n";
constexpr std::string_view kEightBitHint =
    "bytes from 128 up were listed as code values: TARNEL_CHARSET=cp1252, latin1, cp1250 or "
    "cp437 lists them as characters\n";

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

// Closes the index file and puts it in place; false after reporting an index that was
// not written whole (the file of that name then stays as it was).
bool closeIndex(ListingSettings& settings, OutStream& index, StagedFile& file, OutStream& console)
{
    if (!settings.indexOpen)
        return true;
    settings.indexOpen = false;
    int error = 0;
    if (!streamClose(index)) {
        error = streamErrorNumber(index);
        discardStagedFile(file);
    } else if (!commitStagedFile(file)) {
        error = file.commitError;
    } else {
        return true;
    }
    streamWrite(console, "\n");
    streamWrite(console, writeFailureText("index file " + settings.indexName, errorText(error)));
    return false;
}

bool isRegularFile(const std::string& hostPath)
{
    FileIdentity identity;
    return regularFileIdentity(hostPath, identity);
}

// True, after saying so, when the file found is the one that OUTPUT= or INDEX= writes
// (as it was before the run): it is not listed.
bool isJobOutput(ListingRun& run, const FileIdentity& file)
{
    const bool output = isPrinterOutputFile(run.printer, file);
    if (!output && !(run.settings.indexOpen && stagedTargetIs(run.indexFile, file)))
        return false;
    say(run, output ? "\noutput file " : "\nindex file ");
    say(run, output ? run.printer.outputName : run.settings.indexName);
    say(run, " is not listed\n");
    return true;
}

// Ends a run that stops before the job: files named by INDEX= and OUTPUT= stay as they
// were.
int endEarly(ListingRun& run, int status)
{
    if (run.settings.indexOpen) {
        streamClose(run.index);
        run.settings.indexOpen = false;
    }
    discardStagedFile(run.indexFile);
    abandonPrinter(run.printer);
    releaseStandardInputCopy(run.standardInput);
    streamFlush(run.console);
    return status;
}

bool namesStandardInput(const ListingSettings& settings)
{
    const std::vector<bool>& named = settings.standardInputMasks;
    return std::find(named.begin(), named.end(), true) != named.end();
}

// The confirmation asked for by QUERY= or an unknown option. True to go on. While a mask
// names standard input, the answer comes from the terminal.
bool confirm(ListingRun& run)
{
    const ListingSettings& settings = run.settings;
    if (settings.query == 0)
        return true;
    say(run, "\nlist ");
    say(run, settings.fileMask);
    say(run, "\nOK to continue (Y or N)?");
    streamFlush(run.console);
    const ListingHost& host = run.host;
    const int answer = host.readAnswer(host.context, namesStandardInput(settings));
    return answer == 'Y' || answer == 'y';
}

CalendarTime hostCalendarNow(const ListingHost& host)
{
    return host.calendar(host.context, host.now(host.context));
}

// The job's announcement on the console and the index file's header lines.
void announce(const ListingRun& run, OutStream& console, OutStream& index)
{
    const ListingSettings& settings = run.settings;
    const CalendarTime now = hostCalendarNow(run.host);
    streamWrite(console, "\nprint 2 up listings");
    if (settings.rawPrinter == 0)
        streamWrite(console, " to HPLJ II compatible");
    streamWrite(console, " ");
    putTimeText(console, now);
    if (settings.indexOpen) {
        streamWrite(index, "\nlisting printed: ");
        putTimeText(index, now);
        streamWrite(index, "\n");
        streamWrite(index, "\n  file      on page lines (pages) listed\n");
    }
    streamFlush(console);
}

// The entry of a file found; under an encoding its name's letters from 128 up in capitals,
// as DOS gives the others.
void fillEntry(FileEntry& entry, const FoundFile& found, TextEncoding encoding)
{
    entry.standardInput = false;
    entry.size = found.size;
    splitFoundName(inCapitals(shownName(found.name), encoding), entry);
    entry.hostPath = found.hostPath;
    entry.hour = static_cast<int16_t>(bitField(found.time, 11, 5));
    entry.minute = static_cast<int16_t>(bitField(found.time, 5, 6));
    entry.month = static_cast<int16_t>(bitField(found.date, 5, 4));
    entry.day = static_cast<int16_t>(bitField(found.date, 0, 5));
    entry.year = static_cast<int16_t>(bitField(found.date, 9, 7));
}

void sayListingError(OutStream& console, const FileEntry& entry, int16_t result)
{
    streamWrite(console, "\n error ");
    putSigned(console, result);
    streamWrite(console, " reading file ");
    streamWrite(console, entry.drive);
    streamWrite(console, entry.directory);
    streamWrite(console, entry.name);
    streamWrite(console, ".");
    streamWrite(console, entry.extension);
}

// The files found and their bytes (shown counters are wide), and the masks (by number)
// whose search found no file.
struct ListingTotals {
    int64_t fileCount = 0;
    int64_t byteTotal = 0;
    std::vector<size_t> emptyMasks;
};

// Lists the file of the entry, counting it.
void listCounted(ListingRun& run, ListingTotals& totals)
{
    ++totals.fileCount;
    totals.byteTotal += run.entry.size;
    int16_t result = listFile(run, run.entry);
    if (result != kListed)
        sayListingError(run.console, run.entry, result);
    streamFlush(run.console);
}

// Lists one file found by the search, counting it.
void listFound(ListingRun& run, const FoundFile& found, ListingTotals& totals)
{
    fillEntry(run.entry, found, run.settings.encoding);
    listCounted(run, totals);
}

// The moment as a file's time and date, held to the DOS range as file times are.
void setEntryTime(FileEntry& entry, const CalendarTime& when)
{
    CalendarTime held = when;
    if (when.year < 1980)
        held = CalendarTime{1980, 1, 1, 0, 0, 0};
    else if (when.year > 2107)
        held = CalendarTime{2107, 12, 31, 23, 59, 58};
    entry.hour = static_cast<int16_t>(held.hour);
    entry.minute = static_cast<int16_t>(held.minute);
    entry.month = static_cast<int16_t>(held.month);
    entry.day = static_cast<int16_t>(held.day);
    entry.year = static_cast<int16_t>(held.year - 1980);
}

// The mask "-": standard input, read to its end now, as one file named "-" dated with the
// run's start, listed the first time a mask names it. True when standard input is open.
bool listStandardInput(ListingRun& run, ListingTotals& totals)
{
    const ListingHost& host = run.host;
    host.copyStandardInput(host.context, run.standardInput);
    if (!run.standardInput.open)
        return false;
    if (run.standardInputListed)
        return true;
    run.standardInputListed = true;
    FileEntry& entry = run.entry;
    entry.standardInput = true;
    entry.name.assign(1, '-');  // not from a literal, which g++ 12 -O3 falsely warns about
    entry.extension.clear();
    entry.hostPath.clear();
    entry.size = run.standardInput.size;
    setEntryTime(entry, run.started);
    listCounted(run, totals);
    return true;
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
bool listMask(ListingRun& run, size_t mask, FilesFound* files, ListingTotals& totals)
{
    std::string& text = run.settings.fileMasks[mask];
    MaskParts parts = splitMask(text);
    run.entry.directory = std::move(parts.directory);
    run.entry.drive = std::move(parts.drive);
    if (run.labelFromMask)
        run.settings.label = shownName(text);
    if (run.settings.standardInputMasks[mask])
        return listStandardInput(run, totals);
    const ListingHost& host = run.host;
    DirSearch search;
    FoundFile found;
    bool foundAny = false;
    for (bool more = host.findFirst(host.context, run.folders, search, text,
                                    run.settings.searchAttributes, found);
         more; more = host.findNext(host.context, search, found)) {
        foundAny = true;
        if (isJobOutput(run, found.identity))
            continue;
        if (files == nullptr || !foundByEarlierMask(*files, found.identity, mask))
            listFound(run, found, totals);
    }
    return foundAny;
}

// The files of every mask in turn, in the order the masks were given.
ListingTotals listMatchingFiles(ListingRun& run)
{
    ListingTotals totals;
    run.utf8Listed = false;
    run.eightBitListed = false;
    if (run.printer.destination != PrinterDestination::StandardOutput)
        streamPut(run.standardOutput, '\n');  // it would land inside the job
    const size_t masks = run.settings.fileMasks.size();
    FilesFound files;  // needed only where masks can overlap
    for (size_t mask = 0; mask < masks; ++mask)
        if (!listMask(run, mask, masks > 1 ? &files : nullptr, totals))
            totals.emptyMasks.push_back(mask);
    if (run.labelFromMask)
        run.settings.label = shownName(run.settings.fileMask);
    return totals;
}

// Closes the index and lists it as the job's last listing. False when it was not
// written whole. An index that is no regular file (a device such as /dev/zero would be
// read without end) is not listed; one that is the output file was refused with the options.
bool listIndexLast(ListingRun& run)
{
    if (!run.settings.indexOpen)
        return true;
    if (!closeIndex(run.settings, run.index, run.indexFile, run.console))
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

// The totals line, after a line for each mask that found no file, and the hints when a
// file listed byte by byte was UTF-8 text or other 8-bit text; or, when no file was
// listed, the no-files lines naming all masks. Then where the job went, when it reached a
// print queue, and the banner.
void reportTotals(ListingRun& run, const ListingTotals& totals, const PrinterOutcome& printed,
                  const std::string& programPath)
{
    OutStream& console = run.console;
    const ListingSettings& settings = run.settings;
    const std::vector<std::string>& masks = settings.fileMasks;
    if (totals.fileCount == 0) {
        streamWrite(console, "\nno files matching ");
        streamWrite(console, shownName(settings.fileMask));
        streamWrite(console, "\nusage: ");
        streamWrite(console, programPath);
        streamWrite(console, " optionlist filemask");
        streamWrite(console, "\nrun with no arguments for assistance\n");
    } else {
        for (size_t mask : totals.emptyMasks) {
            streamWrite(console, "\nno files matching ");
            streamWrite(console, shownName(masks[mask]));
        }
        streamWrite(console, "\n");
        putSigned(console, totals.fileCount);
        streamWrite(console, " files occupying ");
        putSigned(console, totals.byteTotal);
        streamWrite(console, " bytes\n");
        if (run.utf8Listed)
            streamWrite(console, kUtf8Hint);
        if (run.eightBitListed)
            streamWrite(console, kEightBitHint);
    }
    if (printed.jobId > 0) {
        streamWrite(console, "request id is ");
        streamWrite(console, printed.queue);
        streamWrite(console, "-");
        putSigned(console, printed.jobId);
        streamWrite(console, printed.pdf ? " (PDF)\n" : " (PCL)\n");
    }
    streamWrite(console, "\n");
    streamWrite(console, kBannerText);
    streamWrite(console, "\n");
    streamFlush(console);
}

}  // namespace

int runListing(ListingRun& run, std::vector<std::string>& arguments)
{
    ListingSettings& settings = run.settings;
    run.page.currentStream = &run.printer.stream;
    std::string refusal;
    if (!checkClockSetting(run.host.variable(run.host.context, "SOURCE_DATE_EPOCH"), refusal)) {
        say(run, "\ncannot print: ");
        say(run, refusal);
        return endEarly(run, 255);
    }
    run.started = hostCalendarNow(run.host);

    const ListingHost& host = run.host;
    int status = parseCommandLine(run, arguments, host.variable(host.context, "TARNEL_CHARSET"),
                                  host.variable(host.context, "TARNEL_HIGHLIGHT"));
    if (status != 0 || run.answered)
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
    std::string error;
    run.printer.console = &run.console;
    if (!openPrinter(run.printer, settings.label, error)) {
        say(run, error);
        return endEarly(run, 255);
    }

    run.page.everyCharacter = printerRendersPdf(run.printer);
    startJob(run.page, run.settings, run.nullSink);
    announce(run, run.console, run.index);
    const ListingTotals totals = listMatchingFiles(run);
    bool allWritten = listIndexLast(run);
    endJob(run.page, run.settings);
    const PrinterOutcome printed = closePrinter(run.printer);
    say(run, printed.message);
    if (!printed.written)
        allWritten = false;
    streamClose(run.nullSink);
    releaseStandardInputCopy(run.standardInput);
    reportTotals(run, totals, printed, programPath);
    // The job's file takes its name only now, whole, after the run's last console line.
    if (!commitPrinterOutput(run.printer, printed, error)) {
        say(run, error);
        say(run, "\n");
        allWritten = false;
    }
    streamFlush(run.console);
    return allWritten ? 0 : 255;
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
    // A '/' as typed is no separator here: it stays in the name.
    const size_t nameStart = pathPrefix(indexName, Separators::BackslashOnly).end;
    entry.directory.assign(indexName, 0, nameStart);
    entry.drive.clear();
    splitFoundName(std::string_view(indexName).substr(nameStart), entry);
    entry.size = 0;
    entry.hostPath = run.indexHostPath;
    entry.standardInput = false;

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
    // The index is the listing's own text: never highlighted.
    settings.highlight.mode = HighlightMode::Off;
    return listFile(run, entry);
}
