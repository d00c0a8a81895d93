// Listing formatter: reads one file in the DOS text manner and lists it onto the page
// layout's current stream, then writes the trailer, the console line and the index line.
#include "listing/formatter.h"

#include "host/drives.h"
#include "listing/listing_run.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Underlining on and off around a code value.
constexpr std::string_view kUnderlineOn = "\x1b&dD";
constexpr std::string_view kUnderlineOff = "\x1b&d@";
constexpr std::string_view kContinuation = " =>  ";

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

// The wrap exemption set: backspace, LF, CR, form feed and NUL never start a
// continuation line.
inline bool wrapExempt(int c) { return c == 8 || c == 10 || c == 13 || c == 12 || c == 0; }

// Length of the run of plain printable bytes at the start of bytes, at most limit:
// bytes that the mask leaves as they are, that arrive unchanged through the text reading
// and that are not the extra line end. Such a run can be copied to the output in one piece.
inline size_t printableRun(std::string_view bytes, size_t limit, int charMask, int extraNewline)
{
    if (limit > bytes.size())
        limit = bytes.size();
    size_t count = 0;
    while (count < limit) {
        int b = static_cast<unsigned char>(bytes[count]);
        if (b < 32 || b > 126 || (b & charMask) != b || b == extraNewline)
            break;
        ++count;
    }
    return count;
}

void putCodeValue(OutStream& stream, int c, unsigned base, int width)
{
    streamWrite(stream, kUnderlineOn);
    putUnsigned(stream, static_cast<unsigned>(c), width, false, base);
    streamWrite(stream, kUnderlineOff);
    streamPutRaw(stream, ' ');
}

void advanceColumn(PageState& page, int by)
{
    page.column = static_cast<int16_t>(page.column + by);
}

// Copies the run of plain printable bytes at the read position, up to the end of the
// line, to the output in one piece. False when there is none.
inline bool copyPrintableRun(ListingRun& run, InStream& in, int64_t& characterCount)
{
    PageState& page = run.page;
    const ListingSettings& settings = run.settings;
    if (page.column > settings.lineWidth)
        return false;
    std::string_view waiting = streamPeek(in);
    size_t room = static_cast<size_t>(settings.lineWidth - page.column + 1);
    size_t plain = printableRun(waiting, room, settings.charMask, settings.extraNewline);
    if (plain == 0)
        return false;
    streamWriteUntranslated(*page.currentStream, waiting.data(), plain);
    streamSkip(in, plain);
    characterCount += static_cast<int64_t>(plain);
    advanceColumn(page, static_cast<int>(plain));
    return true;
}

// A character that does not fit behind the line width continues on a marked row of
// its own; the line number stays.
inline void wrapWhenFull(ListingRun& run, const FileEntry& entry, int c)
{
    PageState& page = run.page;
    if (page.column <= run.settings.lineWidth || wrapExempt(c))
        return;
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    if (page.halfLine > run.settings.pageHeight)
        newPageHalf(run, entry);
    else
        streamPut(*page.currentStream, '\n');
    if (run.settings.rawPrinter == 0)
        streamWrite(*page.currentStream, kContinuation);
    page.column = 1;
}

// Spaces up to the next tab stop (columns 1, 1 + tabWidth, ...), at most to the line width.
void putTab(ListingRun& run)
{
    PageState& page = run.page;
    const int tabWidth = run.settings.tabWidth > 0 ? run.settings.tabWidth : 1;
    const int lineWidth = run.settings.lineWidth;
    int column = page.column;
    do {
        streamPutRaw(*page.currentStream, ' ');
        ++column;
    } while (column % tabWidth != 1 && column < lineWidth);
    page.column = static_cast<int16_t>(column);
}

// A character that cannot be printed, as its underlined value (or nothing).
void putNonPrinting(ListingRun& run, int c)
{
    PageState& page = run.page;
    if (run.settings.rawPrinter != 0)
        return;
    OutStream& out = *page.currentStream;
    switch (run.settings.codesMode) {
    case 'h': putCodeValue(out, c, 16, 2); advanceColumn(page, 4); break;
    case 'd': putCodeValue(out, c, 10, 3); advanceColumn(page, 5); break;
    case 'o': putCodeValue(out, c, 8, 3); advanceColumn(page, 5); break;
    default: break;
    }
}

// One character (after the mask) by its class.
inline void putCharacter(ListingRun& run, const FileEntry& entry, int c)
{
    PageState& page = run.page;
    switch (c) {
    case 8:
        streamPutRaw(*page.currentStream, '\b');
        advanceColumn(page, -1);
        return;
    case 9: putTab(run); return;
    case 12:
        page.halfLine = run.settings.pageHeight;
        newLine(run, entry);
        return;
    case 10:
    case 13: newLine(run, entry); return;
    default: break;
    }
    if (c == run.settings.extraNewline) {
        newLine(run, entry);
    } else if (c >= 32 && c <= 126) {
        streamPutRaw(*page.currentStream, static_cast<char>(c));
        advanceColumn(page, 1);
    } else {
        putNonPrinting(run, c);
    }
}

// The file's lines, character by character to the end of the file. False when a read
// failed before the end.
bool listLines(ListingRun& run, const FileEntry& entry, InStream& in, int64_t& characterCount)
{
    const int charMask = run.settings.charMask;
    for (;;) {
        if (copyPrintableRun(run, in, characterCount))
            continue;
        int c = textGet(in);
        if (streamReadFailed(in))
            return false;
        if (c == kEndOfInput)
            return true;
        c &= charMask;
        wrapWhenFull(run, entry, c);
        ++characterCount;
        putCharacter(run, entry, c);
    }
}

void writeTrailer(ListingRun& run, const FileEntry& entry, int64_t characterCount)
{
    OutStream& stream = *run.page.currentStream;
    streamWrite(stream, "\n EOF:   \x1b&d3D");
    putText(stream, entry.name, 8);
    streamPut(stream, '.');
    putText(stream, entry.extension, 3);
    streamWrite(stream, "  ");
    putSigned(stream, run.page.lineNumber, 5);
    streamWrite(stream, " lines, ");
    putSigned(stream, characterCount);
    streamWrite(stream, " characters");
    switch (run.settings.codesMode) {
    case 'n': streamWrite(stream, " (codes ignored)"); break;
    case 'h': streamWrite(stream, " (codes values hexadecimal)"); break;
    case 'o': streamWrite(stream, " (codes values octal)"); break;
    default: break;
    }
    streamWrite(stream, kUnderlineOff);
}

// The texts between the fields of a report line: the console's
// "%8s.%-3s p %4d; %5d lines (%d page halves) \n" and the index's "%8s.%-3s %4d; %5d (%d)\n".
struct ReportTexts {
    std::string_view beforeSheet;
    std::string_view beforeHalves;
    std::string_view end;
};

constexpr ReportTexts kConsoleReport = {" p ", " lines (", " page halves) \n"};
constexpr ReportTexts kIndexReport = {" ", " (", ")\n"};

void putReportLine(OutStream& stream, const ReportTexts& texts, const ListingRun& run,
                   const FileEntry& entry, int64_t startSheet)
{
    putText(stream, entry.name, 8);
    streamPut(stream, '.');
    putText(stream, entry.extension, 3, true);
    streamWrite(stream, texts.beforeSheet);
    putSigned(stream, startSheet, 4);
    streamWrite(stream, "; ");
    putSigned(stream, run.page.lineNumber, 5);
    streamWrite(stream, texts.beforeHalves);
    putSigned(stream, run.page.fileHalves);
    streamWrite(stream, texts.end);
}

// The file's line on the console and, while the index is open, in the index.
void writeReportLines(ListingRun& run, const FileEntry& entry, int64_t startSheet)
{
    putReportLine(run.console, kConsoleReport, run, entry, startSheet);
    if (run.settings.indexOpen)
        putReportLine(run.index, kIndexReport, run, entry, startSheet);
}

}  // namespace

int16_t listFile(ListingRun& run, const FileEntry& entry)
{
    const std::string dosPath = dosPathOf(entry);
    InStream in;
    if (!openListed(entry, dosPath, in)) {
        streamWrite(run.console, "\ncannot open file ");
        streamWrite(run.console, dosPath);
        return kCannotOpen;
    }
    PageState& page = run.page;
    page.fileHalves = 0;
    page.lineNumber = 0;
    page.halfLine = run.settings.pageHeight;
    newLine(run, entry);
    const int64_t startSheet = page.sheetNumber;

    int64_t characterCount = 0;
    bool readToEnd = listLines(run, entry, in, characterCount);
    if (!readToEnd) {
        // A failed read is not the end of the file: the listing stops unfinished.
        closeInStream(in);
        return kReadFailed;
    }
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    if (page.halfLine < kTrailerRowLimit && run.settings.rawPrinter == 0)
        writeTrailer(run, entry, characterCount);
    closeInStream(in);
    writeReportLines(run, entry, startSheet);
    return kListed;
}
