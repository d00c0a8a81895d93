// Page layout and printer control: PCL job set-up and reset, sheet routing by PAGES=,
// START= and STOP=, the shaded frame and footer of each sheet, the margins and header
// line of each page half, and the line numbers.
#include "listing/page_layout.h"

#include "host/dos/streams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr char kEscape = '\033';

// Frame of a sheet: margins across the sheet, raster mode, the four 15 % gray bars
// (header, footer, left and middle number columns), then the print position to row 70.
constexpr std::string_view kFrame = "\033&a174m1L\r\033*t300R\033*r0A\r"
                                    "\033*c15g3132a33B\033*p0X\033*p0Y\033*c2P\r"
                                    "\033*p0x2245Y\033*c2P\r"
                                    "\033*c106a2250B\033*p0x0Y\033*c2P\r"
                                    "\033*p1522x0Y\033*c2P\r"
                                    "\033*rB\r"
                                    "\033&a70R\r";

constexpr std::string_view kLeftHalfMargins = "\033\x39\033&a87m1L\r";
constexpr std::string_view kRightHalfMargins = "\033\x39\033&a174m88L\r";
constexpr std::string_view kRowZero = "\033&a0R\r";

void putPrinterInit(const ListingSettings& settings, OutStream& stream)
{
    const char* init = settings.printerInit;
    streamWrite(stream, init, strnlen(init, sizeof settings.printerInit));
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
// size (their characters as shown) run over their fields, at least one, so that the
// page-half number stays on the row.
size_t blanksBeforeFilePage(size_t nameLength, size_t extensionLength, int64_t size)
{
    constexpr size_t kBlanks = 12;
    size_t over =
        overrun(nameLength, 8) + overrun(extensionLength, 3) + overrun(decimalLength(size), 6);
    return over < kBlanks ? kBlanks - over : 1;
}

SymbolSetInForce& setInForce(PageState& page)
{
    return page.currentStream == page.nullStream ? page.nullSet : page.printerSet;
}

// The footer of sheet sheetNumber (with the frame before it and the left-half margins
// after it), from the parts made for the label. A label over its 75 positions, and a
// sheet number over its 5, take their overrun from the banner's 78, down to the banner's
// own length; a label longer still is cut, so that the footer never runs over its 171
// characters and always ends with the banner. Shown in the texts' encoding.
void appendFooter(HalfTexts& texts, const std::string& label, int64_t sheetNumber)
{
    const TextEncoding encoding = texts.encoding;
    constexpr size_t kLabelField = 75;
    constexpr size_t kBannerField = 78;
    const size_t numberOver = overrun(decimalLength(sheetNumber), 5);
    if (!texts.footerMade || texts.footerLabel != label || texts.footerNumberOver != numberOver) {
        const size_t spare = kBannerField - std::strlen(kBannerText);
        const size_t given = std::min(numberOver, spare);
        const std::string shown = shownInEncoding(label, encoding, texts.everyCharacter);
        const size_t labelOver =
            std::min(overrun(shownLength(shown, encoding), kLabelField), spare - given);
        texts.footerLabel = label;
        texts.footerNumberOver = numberOver;
        texts.footerStart.assign(kFrame);
        texts.footerStart += "      ";
        appendShown(texts.footerStart, shownPrefix(shown, kLabelField + labelOver, encoding),
                    kLabelField, true, encoding);
        texts.footerStart += " page ";
        std::string end(1, ' ');
        appendText(end, kBannerText, static_cast<int>(kBannerField - labelOver - given));
        end += kLeftHalfMargins;
        texts.footerEnd = std::move(end);
        texts.footerMade = true;
    }
    texts.text += texts.footerStart;
    appendSigned(texts.text, sheetNumber, 5, true);
    texts.text += texts.footerEnd;
}

int stampOf(const FileEntry& entry)
{
    return (((entry.year * 16 + entry.month) * 32 + entry.day) * 32 + entry.hour) * 64 +
           entry.minute;
}

// Row 0 and the header line of the file's fileHalves-th half, from the part made for
// the file. Shown in the texts' encoding.
void appendHeader(HalfTexts& texts, const FileEntry& entry, int64_t fileHalves)
{
    const TextEncoding encoding = texts.encoding;
    const int stamp = stampOf(entry);
    if (!texts.headerMade || texts.headerStamp != stamp || texts.headerSize != entry.size ||
        texts.headerName != entry.name || texts.headerExtension != entry.extension) {
        texts.headerName = entry.name;
        texts.headerExtension = entry.extension;
        texts.headerSize = entry.size;
        texts.headerStamp = stamp;
        std::string& text = texts.headerStart;
        const std::string name = shownInEncoding(entry.name, encoding, texts.everyCharacter);
        const std::string extension =
            shownInEncoding(entry.extension, encoding, texts.everyCharacter);
        text.assign(kRowZero);
        text += "      ";
        appendShown(text, name, 8, false, encoding);
        text += '.';
        appendShown(text, extension, 3, true, encoding);
        text += " last modified ";
        // The year in its two positions: 1980 + year, modulo 100 (2000 shows as 00).
        const int year = ((entry.year + 80) % 100 + 100) % 100;
        const int fields[] = {entry.hour, entry.minute, entry.month, entry.day, year};
        const char separators[] = ": //";
        for (size_t at = 0; at < 5; ++at) {
            if (at > 0)
                text += separators[at - 1];
            appendSigned(text, fields[at], 2, false, true);
        }
        text += ' ';
        appendSigned(text, entry.size, 6);
        text += " bytes";
        const size_t blanks = blanksBeforeFilePage(shownLength(name, encoding),
                                                   shownLength(extension, encoding), entry.size);
        appendText(text, "file page ", static_cast<int>(blanks + 10));
        texts.headerMade = true;
    }
    texts.text += texts.headerStart;
    appendSigned(texts.text, fileHalves);
    texts.text += '\n';
}

}  // namespace

void startJob(PageState& page, const ListingSettings& settings, OutStream& nullSink)
{
    page.printerStream = page.currentStream;
    openNullStream(nullSink);
    page.nullStream = &nullSink;
    page.oddSheetStream = page.printerStream;
    page.evenSheetStream = page.printerStream;
    if (settings.pagesMode == 'o')
        page.evenSheetStream = page.nullStream;
    else if (settings.pagesMode == 'e')
        page.oddSheetStream = page.nullStream;
    page.jobHalves = 0;
    page.sheetNumber = 0;
    page.printerSet = {};  // the reset leaves none in force
    page.nullSet = {};
    page.emphasis = Emphasis::None;

    OutStream& printer = *page.printerStream;
    if (settings.rawPrinter) {
        putPrinterInit(settings, printer);
        return;
    }
    // Reset, landscape, 17 pitch, 5.14/48 inch rows, top margin, 71 rows of text,
    // light strokes, 7/120 inch columns.
    streamWrite(printer, "\033E\033&l1O\033(s17H\033&l5.14c");
    putSigned(printer, settings.topMargin);
    streamWrite(printer, "e71F\033(s-3B\033&k7H\r");
    if (settings.copies > 1) {
        streamWrite(printer, "\033&l");
        putUnsigned(printer, static_cast<uint16_t>(settings.copies));
        streamPut(printer, 'X');
    }
    if (settings.feedMode == 'm')
        streamWrite(printer, "\033&l2H");
}

void endJob(const PageState& page, const ListingSettings& settings)
{
    OutStream& printer = *page.printerStream;
    if (settings.rawPrinter) {
        putPrinterInit(settings, printer);
        return;
    }
    streamPut(printer, kEscape);
    streamPut(printer, 'E');
}

void newPageHalf(PageState& page, const ListingSettings& settings, const FileEntry& entry)
{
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
    }
    if (streamDiscards(*page.currentStream))
        return;
    // The half's frame (on a left half), margins, row and header line in one write.
    HalfTexts& texts = page.halfTexts;
    if (texts.encoding != settings.encoding || texts.everyCharacter != page.everyCharacter) {
        texts.encoding = settings.encoding;
        texts.everyCharacter = page.everyCharacter;
        texts.footerMade = texts.headerMade = false;
    }
    texts.text.clear();
    if ((page.jobHalves & 1) == 0)
        texts.text += kRightHalfMargins;
    else
        appendFooter(texts, settings.label, page.sheetNumber);
    appendHeader(texts, entry, page.fileHalves);
    writeInSymbolSets(page, texts.text, settings.encoding);
}

void newLine(PageState& page, const ListingSettings& settings, const FileEntry& entry)
{
    page.halfLine = static_cast<int16_t>(page.halfLine + 1);
    page.lineNumber += 1;
    const bool numbered = settings.rawPrinter == 0;
    if (page.halfLine > settings.pageHeight) {
        newPageHalf(page, settings, entry);
        if (numbered)
            streamWriteUntranslated(*page.currentStream,
                                    decimalField(page.lineNumberText, page.lineNumber));
    } else if (numbered) {
        // The line end and the number in one piece.
        streamLineEndThen(*page.currentStream, decimalField(page.lineNumberText, page.lineNumber));
    } else {
        streamPut(*page.currentStream, '\n');
    }
    page.column = 1;
}

void appendShown(std::string& out, std::string_view shown, size_t width, bool leftAlign,
                 TextEncoding encoding)
{
    const size_t bytesOver = shown.size() - shownLength(shown, encoding);
    appendText(out, shown, static_cast<int>(width + bytesOver), leftAlign);
}

void putEmphasis(PageState& page, Emphasis wanted)
{
    if (page.emphasis == wanted)
        return;
    OutStream& out = *page.currentStream;
    // Each change selects a font, and the column width follows it.
    const auto change = [&out](std::string_view command) {
        streamWriteUntranslated(out, command);
        streamWriteUntranslated(out, kColumnWidth);
    };
    if (page.emphasis == Emphasis::Bold)
        change("\033(s-3B");
    else if (page.emphasis == Emphasis::Italic)
        change("\033(s0S");
    if (wanted == Emphasis::Bold)
        change("\033(s3B");
    else if (wanted == Emphasis::Italic)
        change("\033(s1S");
    page.emphasis = wanted;
}

void putInSymbolSet(PageState& page, const PrinterCharacter& character)
{
    OutStream& out = *page.currentStream;
    char* const place = streamReserve(out, kMostSymbolSetCharacter);
    streamCommit(out, static_cast<size_t>(putInSymbolSetAt(page, character, place) - place));
}

char* putInSymbolSetAt(PageState& page, const PrinterCharacter& character, char* out,
                       std::string_view utf8)
{
    SymbolSetInForce& inForce = setInForce(page);
    const bool unicode = character.set == SymbolSet::Unicode;
    const auto put = [&out](std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    };
    if (!inForce.selected || inForce.set != character.set) {
        // Text parsing changes only between the Unicode set and the others.
        const bool parsingChanges =
            inForce.selected && (inForce.set == SymbolSet::Unicode) != unicode;
        put(symbolSetSelection(character.set));
        put(kColumnWidth);
        if (unicode)
            put("\033&t83P");
        else if (parsingChanges)
            put("\033&t0P");
        inForce = {true, character.set};
    }
    if (!unicode) {
        *out++ = static_cast<char>(character.byte);
        return out;
    }
    if (character.columns == 0)
        *out++ = '\b';
    if (!utf8.empty())
        put(utf8);
    else
        out += encodeUtf8(character.codePoint, out);
    if (character.columns == 2)
        *out++ = ' ';
    return out;
}

void writeInSymbolSets(PageState& page, std::string_view text, TextEncoding encoding)
{
    OutStream& out = *page.currentStream;
    if (encoding == TextEncoding::None) {
        streamWrite(out, text);
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        size_t ascii = at;
        while (ascii < text.size() && bytes[ascii] < 0x80)
            ++ascii;
        streamWrite(out, text.substr(at, ascii - at));
        if (ascii == text.size())
            return;
        const DecodedCharacter character =
            decodeCharacter(TextEncoding::Utf8, bytes + ascii, text.size() - ascii);
        const PrinterCharacter printed = printerCharacter(character, page.everyCharacter);
        if (printed.printable)
            putInSymbolSet(page, printed);
        else
            streamPut(out, '?');
        at = ascii + character.length;
    }
}
