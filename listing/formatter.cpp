// Listing formatter: reads one file in the DOS text manner and lists it onto the page
// layout's current stream, then writes the trailer, the console line and the index line.
// The fast path (fast_path) lists what it can straight from the read buffer; the plain
// path here takes every character it hands back, one at a time.
#include "listing/formatter.h"

#include "host/dos/drives.h"
#include "listing/fast_path.h"
#include "listing/listing_run.h"
#include "listing/listing_style.h"
#include "listing/page_layout.h"

#include <string>

namespace {

constexpr std::string_view kUnderlineOff = "\033&d@";

// Rows a half can hold with the trailer below its last line (fixed, whatever the height).
constexpr int kTrailerRowLimit = 69;

std::string dosPathOf(const FileEntry& entry)
{
    std::string path;
    path.reserve(entry.drive.size() + entry.directory.size() + entry.name.size() +
                 entry.extension.size() + 1);
    path += entry.drive;
    path += entry.directory;
    path += entry.name;
    path += '.';
    path += entry.extension;
    return path;
}

bool openListed(const FileEntry& entry, const std::string& dosPath, InStream& in)
{
    if (!entry.hostPath.empty())
        return openInFile(in, entry.hostPath);
    std::string hostPath;
    return resolveExisting(dosPath, hostPath) && openInFile(in, hostPath);
}

// One step of the listing style's rules in room reserved on the page's current stream:
// step writes at most room bytes and moves the column and the row.
template <typename Step> void stepInPlace(PageState& page, size_t room, Step step)
{
    OutStream& out = *page.currentStream;
    char* const place = streamReserve(out, room);
    LinePlace at{page.column, page.halfLine};
    char* const end = step(place, at, streamLineEnd(out));
    streamCommit(out, static_cast<size_t>(end - place));
    page.column = static_cast<int16_t>(at.column);
    page.halfLine = static_cast<int16_t>(at.halfLine);
}

// A character c that does not fit behind the line width continues on a marked row of its
// own, on a new page half when the half is full; the line number stays.
void wrapWhenFull(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                  const FileEntry& entry, int c)
{
    if (!wrapsBefore(style, page.column, c))
        return;
    if (rowLeftOnHalf(style, page.halfLine)) {
        stepInPlace(page, kMostContinuation, [&](char* out, LinePlace& at, std::string_view end) {
            return continueRow(out, at, style, end);
        });
        return;
    }
    newPageHalf(page, settings, entry);
    streamWriteUntranslated(*page.currentStream, style.marker);
}

// One character (after the mask) by its class.
void putCharacter(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                  const FileEntry& entry, int c)
{
    OutStream& out = *page.currentStream;
    switch (style.classOf[c]) {
    case CharClass::Backspace:
        streamPutRaw(out, '\b');
        page.column = static_cast<int16_t>(page.column - 1);
        return;
    case CharClass::Tab:
        stepInPlace(
            page, tabRoom(style, page.column),
            [&](char* to, LinePlace& at, std::string_view) { return putTab(to, at, style); });
        return;
    case CharClass::FormFeed:
        page.halfLine = static_cast<int16_t>(style.pageHeight);
        newLine(page, settings, entry);
        return;
    case CharClass::LineEnd: newLine(page, settings, entry); return;
    case CharClass::Printable:
        streamPutRaw(out, static_cast<char>(c));
        page.column = static_cast<int16_t>(page.column + 1);
        return;
    case CharClass::NonPrinting:
        stepInPlace(page, kMostCodeValue, [&](char* to, LinePlace& at, std::string_view) {
            return putCodeValue(to, at, style, c);
        });
        return;
    }
}

// How the reading of a file ended, and the characters it listed.
struct LinesListed {
    bool toEnd;  // false: a read failed before the end
    int64_t characters;
};

// The file's lines to the end of the file: the fast path as far as it goes, then one
// character of the plain path, and so on.
LinesListed listLines(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                      const FileEntry& entry, InStream& in)
{
    int64_t characters = 0;
    for (;;) {
        characters += listFast(page, style, in);
        int c = textGet(in);
        if (streamReadFailed(in))
            return {false, characters};
        if (c == kEndOfInput)
            return {true, characters};
        c &= style.charMask;
        wrapWhenFull(page, settings, style, entry, c);
        ++characters;
        putCharacter(page, settings, style, entry, c);
    }
}

void writeTrailer(OutStream& stream, const FileEntry& entry, int64_t lines, int64_t characters,
                  std::string_view codesNote)
{
    streamWrite(stream, "\n EOF:   \033&d3D");
    putText(stream, entry.name, 8);
    streamPut(stream, '.');
    putText(stream, entry.extension, 3);
    streamWrite(stream, "  ");
    putSigned(stream, lines, 5);
    streamWrite(stream, " lines, ");
    putSigned(stream, characters);
    streamWrite(stream, " characters");
    streamWrite(stream, codesNote);
    streamWrite(stream, kUnderlineOff);
}

// The numbers of a file's report lines.
struct FileReport {
    int64_t startSheet;
    int64_t lines;
    int64_t halves;
};

// The texts between the fields of a report line: the console's
// "%8s.%-3s p %4d; %5d lines (%d page halves) \n" and the index's "%8s.%-3s %4d; %5d (%d)\n".
struct ReportTexts {
    std::string_view beforeSheet;
    std::string_view beforeHalves;
    std::string_view end;
};

constexpr ReportTexts kConsoleReport = {" p ", " lines (", " page halves) \n"};
constexpr ReportTexts kIndexReport = {" ", " (", ")\n"};

void putReportLine(OutStream& stream, const ReportTexts& texts, const FileEntry& entry,
                   const FileReport& report)
{
    putText(stream, entry.name, 8);
    streamPut(stream, '.');
    putText(stream, entry.extension, 3, true);
    streamWrite(stream, texts.beforeSheet);
    putSigned(stream, report.startSheet, 4);
    streamWrite(stream, "; ");
    putSigned(stream, report.lines, 5);
    streamWrite(stream, texts.beforeHalves);
    putSigned(stream, report.halves);
    streamWrite(stream, texts.end);
}

}  // namespace

int16_t listFile(ListingRun& run, const FileEntry& entry)
{
    return listFileInStyle(run, entry, buildListingStyle(run.settings));
}

int16_t listFileInStyle(ListingRun& run, const FileEntry& entry, const ListingStyle& style)
{
    const std::string dosPath = dosPathOf(entry);
    InStream& in = run.input;
    if (!openListed(entry, dosPath, in)) {
        streamWrite(run.console, "\ncannot open file ");
        streamWrite(run.console, dosPath);
        return kCannotOpen;
    }
    const ListingSettings& settings = run.settings;
    PageState& page = run.page;
    page.fileHalves = 0;
    page.lineNumber = 0;
    page.halfLine = settings.pageHeight;
    newLine(page, settings, entry);
    const int64_t startSheet = page.sheetNumber;

    const LinesListed listed = listLines(page, settings, style, entry, in);
    closeInStream(in);
    // A failed read is not the end of the file: the listing stops unfinished.
    if (!listed.toEnd)
        return kReadFailed;
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    if (page.halfLine < kTrailerRowLimit && settings.rawPrinter == 0)
        writeTrailer(*page.currentStream, entry, page.lineNumber, listed.characters,
                     codesModeOf(settings.codesMode).note);
    const FileReport report{startSheet, page.lineNumber, page.fileHalves};
    putReportLine(run.console, kConsoleReport, entry, report);
    if (settings.indexOpen)
        putReportLine(run.index, kIndexReport, entry, report);
    return kListed;
}
