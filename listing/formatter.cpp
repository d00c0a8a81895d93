// Listing formatter: reads one file in the DOS text manner and lists it onto the page
// layout's current stream, then writes the trailer, the console line and the index line.
// The fast path (fast_path) lists what it can straight from the read buffer; the plain
// path here takes every character it hands back, one at a time, and under an encoding
// decodes the characters from 128 up. Both show the UTF-8 check their bytes from 128 up.
// A highlighted file's emphasis changes before its characters on the plain path; the
// fast path lists the stretches that take none.
#include "listing/formatter.h"

#include "listing/fast_path.h"
#include "listing/highlighting.h"
#include "listing/listing_run.h"
#include "listing/listing_style.h"
#include "listing/page_layout.h"
#include "listing/utf8_watch.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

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

// The name of the listed file on disk, which tells its syntax.
std::string_view fileNameOf(const FileEntry& entry, std::string_view dosPath)
{
    return entry.hostPath.empty() ? dosPath : std::string_view(entry.hostPath);
}

// Opens the entry's file through the host: standard input's copy, the file the search
// found, or the file its DOS path names.
bool openListed(ListingRun& run, const FileEntry& entry, const std::string& dosPath, InStream& in)
{
    const ListingHost& host = run.host;
    if (entry.standardInput)
        return host.openStandardInput(host.context, run.standardInput, in);
    if (!entry.hostPath.empty())
        return host.openFile(host.context, entry.hostPath, in);
    std::string hostPath;
    return host.resolveFile(host.context, dosPath, hostPath) &&
           host.openFile(host.context, hostPath, in);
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

// A character c of span columns that does not fit behind the line width continues on a
// marked row of its own, on a new page half when the half is full; the line number stays.
void wrapWhenFull(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                  const FileEntry& entry, int c, int span = 1)
{
    if (wrapExempt(c) || !wrapsBeforeSpan(style, page.column, span))
        return;
    putEmphasis(page, Emphasis::None);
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

// The emphasis before a character c (after the mask) whose own is wanted: a printable
// character takes it, blanks keep the one in force (so a change waits for the next
// character that shows), and what the layout writes (a line end and the next line's
// number, a code value) is written without one.
void emphasiseCharacter(PageState& page, const ListingStyle& style, int c, Emphasis wanted)
{
    switch (style.classOf[c]) {
    case CharClass::Printable:
        if (c != ' ')
            putEmphasis(page, wanted);
        return;
    case CharClass::NonPrinting:
        if (style.codes != nullptr)
            putEmphasis(page, Emphasis::None);
        return;
    case CharClass::LineEnd:
    case CharClass::FormFeed: putEmphasis(page, Emphasis::None); return;
    case CharClass::Backspace:
    case CharClass::Tab: return;
    }
}

// A character from 128 up of an encoding: printable, in its columns, in its symbol set (on
// a raw printer, as the bytes it was read as); else its code point.
void putHighCharacter(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                      const DecodedCharacter& character, const PrinterCharacter& printed)
{
    if (!printed.printable) {
        stepInPlace(page, kMostWideCodeValue, [&](char* to, LinePlace& at, std::string_view) {
            return putWideCodeValue(to, at, style, character.codePoint);
        });
        return;
    }
    if (settings.rawPrinter != 0)
        streamWriteUntranslated(*page.currentStream, reinterpret_cast<const char*>(character.bytes),
                                character.length);
    else
        putInSymbolSet(page, printed);
    page.column = static_cast<int16_t>(page.column + printed.columns);
}

// How the reading of a file ended, and the characters it listed.
struct LinesListed {
    bool toEnd;  // false: a read failed before the end
    int64_t characters;
};

// The file's reading: the stream, the characters that its bytes make under the encoding,
// the UTF-8 check of a run with none, and the emphasis of a highlighted file.
struct FileReading {
    InStream& in;
    TextDecoder decoder;
    Utf8Watch watch;
    FileEmphasis* emphasis;  // nullptr: the file is not highlighted
};

// One character of an encoding, the file's character number number: those below 128 by
// their classes, the others by putHighCharacter, each after the wrap of a line it does not
// fit on (a code value and a character of two columns whole).
void putDecoded(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                const FileEntry& entry, FileReading& reading, const DecodedCharacter& character,
                int64_t number)
{
    const int c = static_cast<int>(character.codePoint);  // from 128 up never exempt
    const Emphasis wanted =
        reading.emphasis != nullptr ? emphasisAt(*reading.emphasis, number) : Emphasis::None;
    if (character.raw || character.codePoint >= 128) {
        // A raw printer takes the 8-bit sets' characters only.
        const PrinterCharacter printed =
            printerCharacter(character, page.everyCharacter && settings.rawPrinter == 0);
        const int span =
            printed.printable ? printed.columns : wideCodeValueSpan(style, character.codePoint);
        wrapWhenFull(page, settings, style, entry, c, span);
        if (reading.emphasis != nullptr && (printed.printable || style.codes != nullptr))
            putEmphasis(page, printed.printable ? wanted : Emphasis::None);
        putHighCharacter(page, settings, style, character, printed);
        return;
    }
    const int span = style.classOf[c] == CharClass::NonPrinting ? style.codeSpan : 1;
    wrapWhenFull(page, settings, style, entry, c, span);
    if (reading.emphasis != nullptr)
        emphasiseCharacter(page, style, c, wanted);
    putCharacter(page, settings, style, entry, c);
}

// A UTF-8 character whose first byte c the reading just took, read whole from the read
// buffer when its bytes are all there and the mask leaves them as they are: the usual
// case, without holding its bytes one by one. False when the decoder must take it.
bool takeWholeUtf8(const ListingStyle& style, FileReading& reading, int c,
                   DecodedCharacter& character)
{
    if (style.encoding != TextEncoding::Utf8 || c < 0x80 || (style.charMask & 0xFF) != 0xFF ||
        reading.decoder.heldCount != 0)
        return false;
    InStream& in = reading.in;
    const std::string_view bytes = streamFromTaken(in);
    character = decodeCharacter(TextEncoding::Utf8, reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size());
    if (character.raw)
        return false;
    streamSkip(in, character.length - 1u);
    return true;
}

// The characters that the byte c (after the mask) completes under the encoding, each
// listed, the first of them the file's character number first; their count.
int64_t listDecoded(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                    const FileEntry& entry, FileReading& reading, int c, int64_t first)
{
    DecodedCharacter character;
    if (takeWholeUtf8(style, reading, c, character)) {
        putDecoded(page, settings, style, entry, reading, character, first);
        return 1;
    }
    const auto byte = static_cast<uint8_t>(c);
    size_t at = 0;
    int64_t characters = 0;
    while (nextCharacter(reading.decoder, &byte, 1, at, character)) {
        putDecoded(page, settings, style, entry, reading, character, first + characters);
        ++characters;
    }
    return characters;
}

// The fast path from the file's character number number on; in a highlighted file only
// while no emphasis is in force, up to the next character that takes one (at most as many
// bytes as there are characters before it: a byte is at most one character).
int64_t listFastWhilePlain(PageState& page, const ListingStyle& style, FileReading& reading,
                           int64_t number)
{
    if (reading.emphasis == nullptr)
        return listFast(page, style, reading.in, reading.watch);
    if (page.emphasis != Emphasis::None)
        return 0;
    const int64_t plain = plainAhead(*reading.emphasis, number);
    if (plain == 0)
        return 0;
    return listFast(page, style, reading.in, reading.watch,
                    static_cast<size_t>(std::min<int64_t>(plain, INT32_MAX)));
}

// The file's lines to the end of the file: the fast path as far as it goes, then one
// character of the plain path, and so on. Under an encoding the fast path waits while
// the start of a sequence is held.
LinesListed listLines(PageState& page, const ListingSettings& settings, const ListingStyle& style,
                      const FileEntry& entry, FileReading& reading)
{
    InStream& in = reading.in;
    const bool decoding = style.encoding != TextEncoding::None;
    int64_t characters = 0;
    for (;;) {
        if (reading.decoder.heldCount == 0)
            characters += listFastWhilePlain(page, style, reading, characters);
        int c = textGet(in);
        if (streamReadFailed(in))
            return {false, characters};
        if (c == kEndOfInput)
            break;
        if (c >= 0x80)
            watchHighByte(reading.watch, in, streamFromTaken(in).data());
        else if (c < 32)
            watchControlByte(reading.watch, c);
        c &= style.charMask;
        if (decoding) {
            characters += listDecoded(page, settings, style, entry, reading, c, characters);
            continue;
        }
        wrapWhenFull(page, settings, style, entry, c);
        if (reading.emphasis != nullptr)
            emphasiseCharacter(page, style, c, emphasisAt(*reading.emphasis, characters));
        ++characters;
        putCharacter(page, settings, style, entry, c);
    }
    // A sequence that the file ends inside: each of its bytes a character.
    DecodedCharacter character;
    while (finishCharacters(reading.decoder, character)) {
        putDecoded(page, settings, style, entry, reading, character, characters);
        ++characters;
    }
    return {true, characters};
}

void writeTrailer(PageState& page, const ListingSettings& settings, const FileEntry& entry,
                  int64_t lines, int64_t characters)
{
    const TextEncoding encoding = settings.encoding;
    std::string text = "\n EOF:   \033&d3D";
    appendShown(text, shownInEncoding(entry.name, encoding, page.everyCharacter), 8, false,
                encoding);
    text += '.';
    appendShown(text, shownInEncoding(entry.extension, encoding, page.everyCharacter), 3, false,
                encoding);
    text += "  ";
    appendSigned(text, lines, 5);
    text += " lines, ";
    appendSigned(text, characters);
    text += " characters";
    text += codesModeOf(settings.codesMode).note;
    text += kUnderlineOff;
    writeInSymbolSets(page, text, encoding);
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
    return listFileInStyle(run, entry, cachedListingStyle(run.style, run.settings));
}

int16_t listFileInStyle(ListingRun& run, const FileEntry& entry, const ListingStyle& style)
{
    const std::string dosPath = dosPathOf(entry);
    InStream& in = run.input;
    if (!openListed(run, entry, dosPath, in)) {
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

    // A raw printer takes no printer control, and so no emphasis.
    const bool highlighted =
        settings.rawPrinter == 0 &&
        startEmphasis(run.emphasis, settings.highlight, in, fileNameOf(entry, dosPath),
                      style.encoding, style.charMask);
    FileReading reading{in, TextDecoder{style.encoding}, Utf8Watch{},
                        highlighted ? &run.emphasis : nullptr};
    reading.watch.on = style.encoding == TextEncoding::None;
    const LinesListed listed = listLines(page, settings, style, entry, reading);
    stopEmphasis(run.emphasis);
    putEmphasis(page, Emphasis::None);
    closeInStream(in);
    // A failed read is not the end of the file: the listing stops unfinished. So with
    // standard input whose reading failed: its copy holds the bytes before the failure.
    if (!listed.toEnd || (entry.standardInput && run.standardInput.errorNumber != 0))
        return kReadFailed;
    if (watchedUtf8(reading.watch))
        run.utf8Listed = true;
    if (watchedEightBit(reading.watch))
        run.eightBitListed = true;
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    if (page.halfLine < kTrailerRowLimit && settings.rawPrinter == 0)
        writeTrailer(page, settings, entry, page.lineNumber, listed.characters);
    const FileReport report{startSheet, page.lineNumber, page.fileHalves};
    putReportLine(run.console, kConsoleReport, entry, report);
    if (settings.indexOpen)
        putReportLine(run.index, kIndexReport, entry, report);
    return kListed;
}
