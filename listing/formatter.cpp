// Listing formatter: reads one file in the DOS text manner and lists it onto the page
// layout's current stream, then writes the trailer, the console line and the index line.
#include "listing/formatter.h"

#include "host/dos/drives.h"
#include "listing/byte_classes.h"
#include "listing/listing_run.h"
#include "listing/page_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Underlining on and off around a code value.
constexpr std::string_view kUnderlineOn = "\033&dD";
constexpr std::string_view kUnderlineOff = "\033&d@";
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

// The underlined value of every byte in one base, "\e&dD%2X\e&d@ " and the like: made
// when the program is built, so a value costs one copy.
struct CodeTexts {
    static constexpr size_t kMost = 12;
    char text[256][kMost] = {};
    size_t length = 0;
};

constexpr CodeTexts makeCodeTexts(unsigned base, size_t width)
{
    CodeTexts texts;
    texts.length = kUnderlineOn.size() + width + kUnderlineOff.size() + 1;
    for (unsigned value = 0; value < 256; ++value) {
        char* text = texts.text[value];
        size_t at = 0;
        for (char c : kUnderlineOn)
            text[at++] = c;
        for (size_t digit = 0; digit < width; ++digit)
            text[at + digit] = ' ';
        unsigned rest = value;
        size_t place = at + width;
        do {
            text[--place] = "0123456789ABCDEF"[rest % base];
            rest /= base;
        } while (rest != 0);
        at += width;
        for (char c : kUnderlineOff)
            text[at++] = c;
        text[at] = ' ';
    }
    return texts;
}

constexpr CodeTexts kHexCodes = makeCodeTexts(16, 2);
constexpr CodeTexts kDecimalCodes = makeCodeTexts(10, 3);
constexpr CodeTexts kOctalCodes = makeCodeTexts(8, 3);

void putCodeValue(OutStream& stream, int c, const CodeTexts& texts)
{
    streamWriteUntranslated(stream, texts.text[c], texts.length);
}

void advanceColumn(PageState& page, int by)
{
    page.column = static_cast<int16_t>(page.column + by);
}

// Copies the run of plain printable bytes at the read position, up to the end of the
// line, to the output in one piece. False when there is none.
inline bool copyPrintableRun(ListingRun& run, const PlainBytes& classes, InStream& in,
                             int64_t& characterCount)
{
    PageState& page = run.page;
    const ListingSettings& settings = run.settings;
    if (page.column > settings.lineWidth)
        return false;
    std::string_view waiting = streamPeek(in);
    size_t room = static_cast<size_t>(settings.lineWidth - page.column + 1);
    size_t plain = plainRun(classes, waiting.data(), waiting.size(), room);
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
    const std::string_view marker = run.settings.rawPrinter == 0 ? kContinuation : "";
    if (page.halfLine > run.settings.pageHeight) {
        newPageHalf(run, entry);
        streamWriteUntranslated(*page.currentStream, marker);
    } else {
        streamLineEndThen(*page.currentStream, marker);
    }
    page.column = 1;
}

// The column after a tab at column: the next tab stop (columns 1, 1 + tabWidth, ...), or
// the line width if that comes first, and at least one column on. A column of 0 or less
// meets no stop before column 1 (the remainder of a division truncated toward zero).
int columnAfterTab(int column, int tabWidth, int lineWidth)
{
    const int atLeast = column + 1 > lineWidth ? column + 1 : lineWidth;
    if (tabWidth <= 1)
        return atLeast;
    const int stop = column < 1 ? 1 : column + tabWidth - (column - 1) % tabWidth;
    return stop < atLeast ? stop : atLeast;
}

// The column after a tab at each column of a line, worked out once per file so that a
// tab costs no division.
struct TabStops {
    static constexpr int kMostWidth = 80;
    static constexpr int kMostLeading = 16;
    int16_t after[kMostWidth + 1] = {};
    // The column after k tabs at the start of a line, for k up to leadingFit: the tabs that
    // each start within the width (no wrap among them).
    int16_t afterLeading[kMostLeading + 1] = {};
    int leadingFit = 0;
    int tabWidth = 1;
    int lineWidth = 0;  // 0: no table (a width beyond the table's), worked out per tab
};

TabStops buildTabStops(const ListingSettings& settings)
{
    TabStops stops;
    stops.tabWidth = settings.tabWidth > 0 ? settings.tabWidth : 1;
    if (settings.lineWidth < 1 || settings.lineWidth > TabStops::kMostWidth)
        return stops;
    stops.lineWidth = settings.lineWidth;
    for (int column = 1; column <= stops.lineWidth; ++column)
        stops.after[column] =
            static_cast<int16_t>(columnAfterTab(column, stops.tabWidth, stops.lineWidth));
    // Under a mask that makes byte 9 something else (a backspace under 0xFE) a line
    // begins with no tabs: none are counted at its start.
    int column = 1;
    stops.afterLeading[0] = 1;
    const bool tabKept = (settings.charMask & '\t') == '\t';
    while (tabKept && stops.leadingFit < TabStops::kMostLeading && column <= stops.lineWidth) {
        column = stops.after[column];
        stops.afterLeading[++stops.leadingFit] = static_cast<int16_t>(column);
    }
    return stops;
}

// Spaces up to the next tab stop, at most to the line width.
void putTab(ListingRun& run, const TabStops& stops)
{
    PageState& page = run.page;
    const int column = page.column;
    const int after = column >= 1 && column <= stops.lineWidth
                          ? stops.after[column]
                          : columnAfterTab(column, stops.tabWidth, run.settings.lineWidth);
    streamFill(*page.currentStream, ' ', static_cast<size_t>(after - column));
    page.column = static_cast<int16_t>(after);
}

// A character that cannot be printed, as its underlined value (or nothing).
void putNonPrinting(ListingRun& run, int c)
{
    PageState& page = run.page;
    if (run.settings.rawPrinter != 0)
        return;
    OutStream& out = *page.currentStream;
    switch (run.settings.codesMode) {
    case 'h':
        putCodeValue(out, c, kHexCodes);
        advanceColumn(page, 4);
        break;
    case 'd':
        putCodeValue(out, c, kDecimalCodes);
        advanceColumn(page, 5);
        break;
    case 'o':
        putCodeValue(out, c, kOctalCodes);
        advanceColumn(page, 5);
        break;
    default: break;
    }
}

// What the fast path does with a byte as it stands in the read buffer.
enum class Action : uint8_t {
    Full,   // the byte needs the full treatment (text reading, page halves, backspaces...)
    Plain,  // copied as it stands
    Tab,
    LineFeed,
    CodeValue,  // shown as its underlined value (or dropped with CODES=none)
};

// What the fast path needs, made once per file from the settings.
struct FastTables {
    PlainBytes classes;
    TabStops stops;
    Action action[256] = {};
    const CodeTexts* codes = nullptr;  // nullptr: code values are dropped
    int codeAdvance = 0;
    bool usable = false;  // false: every byte takes the full treatment
};

Action actionOf(const ListingSettings& settings, const PlainBytes& classes, int b)
{
    if (b == '\r' || b == 26)
        return Action::Full;  // the text reading's own bytes
    if (classes.plain[b])
        return Action::Plain;
    const int c = b & settings.charMask;
    if (c == '\t')
        return Action::Tab;
    if (c == '\n')
        return Action::LineFeed;
    if (c == 8 || c == 12 || c == 13 || c == settings.extraNewline || (c >= 32 && c <= 126))
        return Action::Full;
    return Action::CodeValue;
}

FastTables buildFastTables(const ListingSettings& settings)
{
    FastTables tables;
    tables.classes = buildPlainBytes(settings.charMask, settings.extraNewline);
    tables.stops = buildTabStops(settings);
    for (int b = 0; b < 256; ++b)
        tables.action[b] = actionOf(settings, tables.classes, b);
    switch (settings.codesMode) {
    case 'h':
        tables.codes = &kHexCodes;
        tables.codeAdvance = 4;
        break;
    case 'd':
        tables.codes = &kDecimalCodes;
        tables.codeAdvance = 5;
        break;
    case 'o':
        tables.codes = &kOctalCodes;
        tables.codeAdvance = 5;
        break;
    default: break;
    }
    // Raw printer mode has no numbers, markers or codes; a line width beyond the tab
    // table's takes the full path too.
    tables.usable = settings.rawPrinter == 0 && tables.stops.lineWidth != 0;
    return tables;
}

// The positions the fast path works with, held in locals and written back at the end.
struct Stretch {
    const char* in;
    const char* inEnd;
    char* out;
    int column;
    int halfLine;
    int64_t characters;
};

inline char* lineEndAt(char* out, bool textMode)
{
    if (textMode)
        *out++ = '\r';
    *out++ = '\n';
    return out;
}

// The line wrap of a character that does not fit, when the continuation stays on the
// half. False when it needs a new page half (the full path does that).
inline bool wrapInStretch(Stretch& at, int lineWidth, int pageHeight, bool textMode)
{
    if (at.column <= lineWidth)
        return true;
    if (at.halfLine + 1 > pageHeight)
        return false;
    ++at.halfLine;
    at.out = lineEndAt(at.out, textMode);
    std::memcpy(at.out, kContinuation.data(), kContinuation.size());
    at.out += kContinuation.size();
    at.column = 1;
    return true;
}

// newLine, for a line that stays on the half.
inline void newLineInStretch(Stretch& at, PageState& page, bool textMode)
{
    ++at.halfLine;
    page.lineNumber += 1;
    std::string_view number = decimalField(page.lineNumberText, page.lineNumber);
    at.out = lineEndAt(at.out, textMode);
    if (number.size() <= DecimalCounter::kShortField)
        std::memcpy(at.out, number.data(), DecimalCounter::kShortField);
    else
        std::memcpy(at.out, number.data(), number.size());
    at.out += number.size();
    at.column = 1;
}

inline void putCodeValueInStretch(Stretch& at, const FastTables& tables, int c)
{
    if (tables.codes == nullptr)
        return;
    std::memcpy(at.out, tables.codes->text[c], CodeTexts::kMost);
    at.out += tables.codes->length;
    at.column += tables.codeAdvance;
}

// A tab of the fast path: spaces up to the next stop. False when it needs the full path.
inline bool tabInStretch(Stretch& at, const FastTables& tables, int lineWidth, int pageHeight,
                         bool textMode)
{
    if (!wrapInStretch(at, lineWidth, pageHeight, textMode))
        return false;
    const int after = tables.stops.after[at.column];
    std::memset(at.out, ' ', 16);  // one store covers the usual tab
    if (after - at.column > 16)
        std::memset(at.out + 16, ' ', static_cast<size_t>(after - at.column - 16));
    at.out += after - at.column;
    at.column = after;
    ++at.in;
    ++at.characters;
    return true;
}

// The run of plain bytes at the read position, copied (after a wrap if the line is full).
// False when the wrap needs the full path.
inline bool plainInStretch(Stretch& at, const FastTables& tables, int lineWidth, int pageHeight,
                           bool textMode)
{
    if (!wrapInStretch(at, lineWidth, pageHeight, textMode))
        return false;
    size_t room = static_cast<size_t>(lineWidth - at.column + 1);
    size_t plain =
        plainRun(tables.classes, at.in, static_cast<size_t>(at.inEnd - at.in), room, at.out);
    at.out += plain;
    at.in += plain;
    at.column += static_cast<int>(plain);
    at.characters += static_cast<int64_t>(plain);
    return true;
}

// The LF of the fast path when the next line stays on the half, and the tabs that
// indent the next line while they fit. False when the LF needs the full path.
inline bool lineFeedInStretch(Stretch& at, const FastTables& tables, PageState& page, int lineWidth,
                              int pageHeight, bool textMode)
{
    if (at.halfLine + 1 > pageHeight)
        return false;
    newLineInStretch(at, page, textMode);
    ++at.in;
    ++at.characters;
    // The usual indentation, tabs only, in one step: counted 16 bytes at a time and
    // written as a line's width of blanks, of which the indentation's are kept.
    if (at.inEnd - at.in >= 16) {
        const int tabs = std::min(leadingTabs(at.in), tables.stops.leadingFit);
        std::memset(at.out, ' ', TabStops::kMostWidth);
        at.column = tables.stops.afterLeading[tabs];
        at.out += at.column - 1;
        at.in += tabs;
        at.characters += tabs;
    }
    while (at.in < at.inEnd && tables.action[static_cast<unsigned char>(*at.in)] == Action::Tab &&
           at.column <= lineWidth)
        tabInStretch(at, tables, lineWidth, pageHeight, textMode);
    return true;
}

// One step of the fast path: a plain run and the LF that usually ends it, a tab, an LF
// or a code value. False when the byte needs the full path.
inline bool stepStretch(Stretch& at, const FastTables& tables, ListingRun& run, bool textMode)
{
    const ListingSettings& settings = run.settings;
    const int lineWidth = settings.lineWidth;
    const int pageHeight = settings.pageHeight;
    const auto b = static_cast<unsigned char>(*at.in);
    const Action action = tables.action[b];
    if (action == Action::Plain) {
        if (!plainInStretch(at, tables, lineWidth, pageHeight, textMode))
            return false;
        if (at.in < at.inEnd &&
            tables.action[static_cast<unsigned char>(*at.in)] == Action::LineFeed)
            lineFeedInStretch(at, tables, run.page, lineWidth, pageHeight, textMode);
        return true;
    }
    if (action == Action::Tab)
        return tabInStretch(at, tables, lineWidth, pageHeight, textMode);
    if (action == Action::LineFeed)
        return lineFeedInStretch(at, tables, run.page, lineWidth, pageHeight, textMode);
    if (action == Action::CodeValue) {
        // A NUL beyond the width does not wrap and moves the column on: the full path
        // keeps the column's 16 bits.
        if (at.column > lineWidth &&
            ((b & settings.charMask) == 0 || !wrapInStretch(at, lineWidth, pageHeight, textMode)))
            return false;
        putCodeValueInStretch(at, tables, b & settings.charMask);
        ++at.in;
        ++at.characters;
        return true;
    }
    return false;
}

// The fast path: plain runs, tabs, LFs, code values and wraps that stay on the page half,
// straight from the read buffer into the output buffer. Stops at a byte that needs the
// full path, at the end of the read buffer, or when the output buffer is nearly full.
void listStretch(ListingRun& run, const FastTables& tables, InStream& in, int64_t& characterCount)
{
    PageState& page = run.page;
    OutStream& out = *page.currentStream;
    if (!tables.usable || streamDiscards(out) || page.column < 1 ||
        page.column > run.settings.lineWidth + 1)
        return;
    // The most one step writes: a wrap and a line's width of text (and the scan's 64
    // bytes behind it), then an LF, a line number and a line's width of tabs.
    constexpr size_t kMostStep = 2 + kContinuation.size() + TabStops::kMostWidth + 64 + 2 +
                                 DecimalCounter::kSize + TabStops::kMostWidth + 16;
    constexpr size_t kSlack = 4 * kMostStep;
    std::string_view waiting = streamPeek(in);
    Stretch at{waiting.data(),
               waiting.data() + waiting.size(),
               streamReserve(out, kSlack),
               page.column,
               page.halfLine,
               0};
    char* const outStart = at.out;
    char* const outLimit = out.buffer.get() + out.capacity - kSlack;
    while (at.in < at.inEnd && at.out <= outLimit && stepStretch(at, tables, run, out.textMode)) {
    }
    streamCommit(out, static_cast<size_t>(at.out - outStart));
    streamSkip(in, static_cast<size_t>(at.in - waiting.data()));
    page.column = static_cast<int16_t>(at.column);
    page.halfLine = static_cast<int16_t>(at.halfLine);
    characterCount += at.characters;
}

// One character (after the mask) by its class.
inline void putCharacter(ListingRun& run, const FileEntry& entry, const TabStops& stops, int c)
{
    PageState& page = run.page;
    switch (c) {
    case 8:
        streamPutRaw(*page.currentStream, '\b');
        advanceColumn(page, -1);
        return;
    case 9: putTab(run, stops); return;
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
    const FastTables tables = buildFastTables(run.settings);
    const PlainBytes& classes = tables.classes;
    const TabStops& stops = tables.stops;
    const bool tabKept = (charMask & '\t') == '\t';
    const bool lineFeedKept = (charMask & '\n') == '\n';
    for (;;) {
        listStretch(run, tables, in, characterCount);
        if (copyPrintableRun(run, classes, in, characterCount))
            continue;
        // The common tab and LF straight from the buffer; they need no text translation.
        std::string_view waiting = streamPeek(in);
        if (!waiting.empty()) {
            if (waiting[0] == '\n' && lineFeedKept) {
                streamSkip(in, 1);
                ++characterCount;
                newLine(run, entry);
                continue;
            }
            if (waiting[0] == '\t' && tabKept) {
                streamSkip(in, 1);
                wrapWhenFull(run, entry, '\t');
                ++characterCount;
                putTab(run, stops);
                continue;
            }
        }
        int c = textGet(in);
        if (streamReadFailed(in))
            return false;
        if (c == kEndOfInput)
            return true;
        c &= charMask;
        wrapWhenFull(run, entry, c);
        ++characterCount;
        putCharacter(run, entry, stops, c);
    }
}

void writeTrailer(ListingRun& run, const FileEntry& entry, int64_t characterCount)
{
    OutStream& stream = *run.page.currentStream;
    streamWrite(stream, "\n EOF:   \033&d3D");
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
    InStream& in = run.input;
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
