// Page layout and printer control: PCL job set-up and reset, sheet routing by PAGES=,
// START= and STOP=, the shaded frame and footer of each sheet, the margins and header
// line of each page half, and the line numbers.
#include "listing/page_layout.h"

#include "listing/listing_run.h"
#include "listing/listing_text.h"

#include <cstring>

namespace {

constexpr char kEscape = '\x1b';

// Frame of a sheet: margins across the sheet, raster mode, the four 15 % gray bars
// (header, footer, left and middle number columns), then the print position to row 70.
constexpr std::string_view kFrame =
    "\x1b&a174m1L\r\x1b*t300R\x1b*r0A\r"
    "\x1b*c15g3132a33B\x1b*p0X\x1b*p0Y\x1b*c2P\r"
    "\x1b*p0x2245Y\x1b*c2P\r"
    "\x1b*c106a2250B\x1b*p0x0Y\x1b*c2P\r"
    "\x1b*p1522x0Y\x1b*c2P\r"
    "\x1b*rB\r"
    "\x1b&a70R\r";

constexpr std::string_view kLeftHalfMargins = "\x1b\x39\x1b&a87m1L\r";
constexpr std::string_view kRightHalfMargins = "\x1b\x39\x1b&a174m88L\r";
constexpr std::string_view kRowZero = "\x1b&a0R\r";

// "%5d " for a line number: built in place and copied in one piece (no LF in it).
void putLineNumber(OutStream& stream, int64_t value)
{
    if (value < 0) {
        putSigned(stream, value, 5);
        streamPut(stream, ' ');
        return;
    }
    char text[24];
    size_t start = sizeof text - 1;
    text[start] = ' ';
    auto magnitude = static_cast<uint64_t>(value);
    do {
        text[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (sizeof text - 1 - start < 5)
        text[--start] = ' ';
    streamWrite(stream, text + start, sizeof text - start);
}

void putPrinterInit(const ListingRun& run, OutStream& stream)
{
    const char* init = run.settings.printerInit;
    streamWrite(stream, init, strnlen(init, sizeof run.settings.printerInit));
}

void writeFooter(ListingRun& run, OutStream& stream)
{
    streamWrite(stream, "      ");
    putText(stream, run.settings.label, 75, true);
    streamWrite(stream, " page ");
    putSigned(stream, run.page.sheetNumber, 5, true);
    streamPut(stream, ' ');
    putText(stream, kBannerText, 78);
}

// START= to STOP=; without a STOP= every sheet from START= on.
bool inPrintRange(const ListingSettings& settings, int64_t sheet)
{
    return sheet >= settings.startPage &&
           (settings.stopPage == kNoStopPage || sheet <= settings.stopPage);
}

// How far a text of length runs over a field of width.
size_t overrun(size_t length, size_t width) { return length > width ? length - width : 0; }

size_t decimalLength(int64_t value)
{
    size_t length = value < 0 ? 2 : 1;
    for (int64_t rest = value / 10; rest != 0; rest /= 10)
        ++length;
    return length;
}

// The blanks between "bytes" and "file page": twelve, less what the name, extension and
// size run over their fields, at least one, so that the page-half number stays on the row.
size_t blanksBeforeFilePage(const FileEntry& entry)
{
    constexpr size_t kBlanks = 12;
    size_t over = overrun(entry.name.size(), 8) + overrun(entry.extension.size(), 3) +
                  overrun(decimalLength(entry.size), 6);
    return over < kBlanks ? kBlanks - over : 1;
}

void writeHeader(OutStream& stream, const FileEntry& entry, int64_t fileHalves)
{
    streamWrite(stream, "      ");
    putText(stream, entry.name, 8);
    streamPut(stream, '.');
    putText(stream, entry.extension, 3, true);
    streamWrite(stream, " last modified ");
    putTwoDigitFields(stream, {entry.hour, entry.minute, entry.month, entry.day, entry.year + 80},
                      ": //");
    streamPut(stream, ' ');
    putSigned(stream, entry.size, 6);
    streamWrite(stream, " bytes");
    putText(stream, "file page ", static_cast<int>(blanksBeforeFilePage(entry) + 10));
    putSigned(stream, fileHalves);
    streamPut(stream, '\n');
}

}  // namespace

void startJob(ListingRun& run)
{
    PageState& page = run.page;
    const ListingSettings& settings = run.settings;
    page.printerStream = page.currentStream;
    openNullStream(run.nullSink);
    page.nullStream = &run.nullSink;
    page.oddSheetStream = page.printerStream;
    page.evenSheetStream = page.printerStream;
    if (settings.pagesMode == 'o')
        page.evenSheetStream = page.nullStream;
    else if (settings.pagesMode == 'e')
        page.oddSheetStream = page.nullStream;
    page.jobHalves = 0;
    page.sheetNumber = 0;

    OutStream& printer = *page.printerStream;
    if (settings.rawPrinter) {
        putPrinterInit(run, printer);
        return;
    }
    // Reset, landscape, 17 pitch, 5.14/48 inch rows, top margin, 71 rows of text,
    // light strokes, 7/120 inch columns.
    streamWrite(printer, "\x1b" "E\x1b&l1O\x1b(s17H\x1b&l5.14c");
    putSigned(printer, settings.topMargin);
    streamWrite(printer, "e71F\x1b(s-3B\x1b&k7H\r");
    if (settings.copies > 1) {
        streamWrite(printer, "\x1b&l");
        putUnsigned(printer, static_cast<uint16_t>(settings.copies));
        streamPut(printer, 'X');
    }
    if (settings.feedMode == 'm')
        streamWrite(printer, "\x1b&l2H");
}

void endJob(ListingRun& run)
{
    OutStream& printer = *run.page.printerStream;
    if (run.settings.rawPrinter) {
        putPrinterInit(run, printer);
        return;
    }
    streamPut(printer, kEscape);
    streamPut(printer, 'E');
}

void newPageHalf(ListingRun& run, const FileEntry& entry)
{
    PageState& page = run.page;
    const ListingSettings& settings = run.settings;
    page.fileHalves += 1;
    page.column = 1;
    page.halfLine = 1;
    page.jobHalves = static_cast<int16_t>(page.jobHalves + 1);

    if ((page.jobHalves & 1) == 0) {
        // Right half of the current sheet.
        if (settings.rawPrinter) {
            streamPut(*page.currentStream, '\f');
            return;
        }
        streamWrite(*page.currentStream, kRightHalfMargins);
    } else {
        // Left half of a new sheet: end the previous sheet on its own stream first.
        if (page.sheetNumber != 0)
            streamPut(*page.currentStream, '\f');
        page.sheetNumber += 1;
        if (!inPrintRange(settings, page.sheetNumber))
            page.currentStream = page.nullStream;
        else if ((page.sheetNumber & 1) == 0)
            page.currentStream = page.evenSheetStream;
        else
            page.currentStream = page.oddSheetStream;
        if (settings.rawPrinter)
            return;
        OutStream& stream = *page.currentStream;
        streamWrite(stream, kFrame);
        writeFooter(run, stream);
        streamWrite(stream, kLeftHalfMargins);
    }
    OutStream& stream = *page.currentStream;
    streamWrite(stream, kRowZero);
    writeHeader(stream, entry, page.fileHalves);
}

void newLine(ListingRun& run, const FileEntry& entry)
{
    PageState& page = run.page;
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    if (page.halfLine > run.settings.pageHeight)
        newPageHalf(run, entry);
    else
        streamPut(*page.currentStream, '\n');
    page.lineNumber += 1;
    if (!run.settings.rawPrinter) {
        putLineNumber(*page.currentStream, page.lineNumber);
    }
    page.column = 1;
}
