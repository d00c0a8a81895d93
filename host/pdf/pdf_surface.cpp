// Page content in PDF operators over a transformation to printer dots with y downward,
// so that the interpreter's coordinates are written as they come: "x y w h re f" for a
// box, "(codes)Tj" for a run ("(codes)'" for one that begins the next row), with
// "[(codes) n (codes)]TJ" where a glyph's own width does not bring it to its cell.
#include "host/pdf/pdf_surface.h"

#include "host/dos/clock.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;
constexpr int kPlaces = 3;       // decimals of boxes' corners and colours, in points
constexpr int kScalePlaces = 6;  // decimals of text positions and scales
constexpr double kScaleUnits = 1e6;
constexpr size_t kTreePiece = 1 << 16;
constexpr int kContentLevel = 1;  // the deflate level of the pages' content: the fastest

void appendNumbers(std::string& out, std::initializer_list<double> values, int places)
{
    for (double value : values) {
        pdfAppendNumber(out, value, places);
        out += ' ';
    }
}

void endText(PdfSurface& surface)
{
    if (!surface.inText)
        return;
    surface.content += "ET\n";
    surface.inText = false;
    surface.penAfterVisible = false;
}

void setBlend(PdfSurface& surface, bool darken)
{
    if (surface.darken == darken)
        return;
    surface.content += darken ? "/Gd gs\n" : "/Gn gs\n";
    surface.darken = darken;
}

void setGray(PdfSurface& surface, double gray)
{
    if (surface.gray == gray)
        return;
    pdfAppendNumber(surface.content, gray, kPlaces);
    surface.content += " g\n";
    surface.gray = gray;
}

void openString(PdfSurface& surface)
{
    if (!surface.stringOpen)
        surface.shown += '(';
    surface.stringOpen = true;
}

void closeString(PdfSurface& surface)
{
    if (surface.stringOpen)
        surface.shown += ')';
    surface.stringOpen = false;
}

// A box's corner or side at 1/256 point, the precision of the earlier back end's paths,
// so that its edges fall on the same pixels.
double boxEdge(double dots) { return std::round(dots * kPointsPerDot * 256) / 256; }

// Writes the string being shown, as Tj, or as TJ when it holds adjustments; on the next
// line (T*) as ' when it holds none. Nothing while nothing is shown.
void flushShown(PdfSurface& surface)
{
    closeString(surface);
    if (surface.shown.empty())
        return;
    std::string& out = surface.content;
    if (surface.adjusted) {
        if (surface.nextLine)
            out += "T*\n";
        out += '[';
        out += surface.shown;
        out += "]TJ\n";
    } else {
        out += surface.shown;
        out += surface.nextLine ? "'\n" : "Tj\n";
    }
    surface.nextLine = false;
    surface.shown.clear();
    surface.adjusted = false;
}

void setFont(PdfSurface& surface, uint32_t page)
{
    if (surface.fontPage == page)
        return;
    flushShown(surface);
    surface.content += "/F";
    pdfAppendInteger(surface.content, page);
    surface.content += " 1 Tf\n";
    surface.fontPage = page;
}

// Moves the text line to (x, y) in points: relative to the last line when the font's
// scale is the same (the next line, T*, where the leading that the last move set brings
// it there; else a move that sets the leading, TD), else a new text matrix that holds the
// scale (the font's size is 1).
void placeLine(PdfSurface& surface, double x, double y, double across, double up)
{
    std::string& out = surface.content;
    if (surface.lineSet && surface.lineAcross == across && surface.lineUp == up) {
        const double right = (x - surface.lineX) / across;
        const double down = (surface.lineY - y) / up;
        const int64_t rightUnits = std::llround(right * kScaleUnits);
        const int64_t downUnits = std::llround(down * kScaleUnits);
        if (rightUnits == 0 && surface.leadingSet && downUnits == -surface.leading) {
            surface.nextLine = true;
        } else {
            appendNumbers(out, {right, down}, kScalePlaces);
            out += "TD\n";
            surface.leading = -downUnits;
            surface.leadingSet = true;
        }
    } else {
        pdfAppendNumber(out, across, kScalePlaces);
        out += " 0 0 ";
        pdfAppendNumber(out, -up, kScalePlaces);
        out += ' ';
        appendNumbers(out, {x, y}, kScalePlaces);
        out += "Tm\n";
    }
    surface.lineSet = true;
    surface.lineAcross = across;
    surface.lineUp = up;
    surface.lineX = x;
    surface.lineY = y;
}

// How a code is written in a string: as it is, after a backslash, or as an escape.
struct CodeEscapes {
    char escape[256] = {};  // 0: as it is; '\\': after a backslash; else the escape's letter
};

constexpr CodeEscapes makeCodeEscapes()
{
    CodeEscapes escapes;
    escapes.escape[static_cast<unsigned char>('(')] = '\\';
    escapes.escape[static_cast<unsigned char>(')')] = '\\';
    escapes.escape[static_cast<unsigned char>('\\')] = '\\';
    escapes.escape[static_cast<unsigned char>('\r')] = 'r';
    escapes.escape[static_cast<unsigned char>('\n')] = 'n';
    return escapes;
}

constexpr CodeEscapes kCodeEscapes = makeCodeEscapes();

// Writes one byte of a code at out (two bytes at most); returns the end.
char* putCodeByte(char* out, uint8_t code)
{
    const char escape = kCodeEscapes.escape[code];
    if (escape == 0) {
        *out = static_cast<char>(code);
        return out + 1;
    }
    out[0] = '\\';
    out[1] = escape == '\\' ? static_cast<char>(code) : escape;
    return out + 2;
}

// Moves the pen by distance dots along the text (an adjustment of the TJ array).
void adjustPen(PdfSurface& surface, double distance, double width)
{
    closeString(surface);
    surface.shown += ' ';
    pdfAppendNumber(surface.shown, -distance * 1000 / width, kPlaces);
    surface.shown += ' ';
    surface.adjusted = true;
}

void startPage(PdfSurface& surface, double width, double height)
{
    surface.sheetWidth = width;
    surface.sheetHeight = height;
    surface.content.clear();
    surface.content += "1 0 0 -1 0 ";
    pdfAppendNumber(surface.content, height * kPointsPerDot, kScalePlaces);
    surface.content += " cm\n";
    // Content that would reach into the printer's margins is brought inside them.
    const PageFit fit = fitInsideMargins(width, height, surface.contentBox,
                                         sheetMargins(width, height, surface.margins));
    if (!(fit == PageFit{})) {
        appendNumbers(surface.content, {fit.scale, 0, 0, fit.scale}, kScalePlaces);
        appendNumbers(surface.content, {fit.dx * kPointsPerDot, fit.dy * kPointsPerDot},
                      kScalePlaces);
        surface.content += "cm\n";
    }
    surface.inText = false;
    surface.darken = false;
    surface.gray = 0;
    surface.fontPage = -1;
    surface.invisibleText = false;
    surface.lineSet = false;
    surface.leadingSet = false;
    surface.nextLine = false;
    surface.penAfterVisible = false;
}

void writeTail(PdfSurface& surface)
{
    std::string text = "<< /Font << ";
    appendPdfFontResources(text, surface.fonts);
    text += ">> /ExtGState << /Gd << /BM /Darken >> /Gn << /BM /Normal >> >> >>";
    putPdfObject(surface.file, surface.resources, text);
    // The page tree, written in pieces: it names every page.
    beginPdfObject(surface.file, surface.pageTree);
    text = "<< /Type /Pages /Count ";
    pdfAppendInteger(text, surface.pageCount);
    text += " /Kids [";
    for (const auto& [first, count] : surface.pageRuns) {
        for (int page = first; page < first + count; ++page) {
            pdfAppendReference(text, page);
            text += " ";
        }
        if (text.size() >= kTreePiece) {
            pdfPutText(surface.file, text);
            text.clear();
        }
    }
    text += "] >>";
    pdfPutText(surface.file, text);
    endPdfObject(surface.file);
    text = "<< /Type /Catalog /Pages ";
    pdfAppendReference(text, surface.pageTree);
    text += " >>";
    putPdfObject(surface.file, surface.catalog, text);
}

// The document's information: its producer and creation date (the host clock's, so that
// a run with SOURCE_DATE_EPOCH set repeats byte for byte).
void writeInfo(PdfSurface& surface)
{
    const time_t now = static_cast<time_t>(hostTime());
    struct tm when {};
    char date[32] = "";
    if (gmtime_r(&now, &when) == nullptr ||
        std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &when) == 0)
        date[0] = '\0';
    std::string text = "<< /Producer (tarnel)";
    if (date[0] != '\0')
        text = text + " /CreationDate (" + date + ")";
    text += " >>";
    putPdfObject(surface.file, surface.info, text);
}

void beginPdfPage(void* state, double width, double height)
{
    startPage(*static_cast<PdfSurface*>(state), width, height);
}

// The glyphs of run as filled paths of their outlines, each at its cell.
void drawPdfOutlines(PdfSurface& surface, const GlyphRun& run)
{
    endText(surface);
    setBlend(surface, false);
    setGray(surface, 0);
    const FontFace& face = *surface.fonts.faces->faces[run.face];
    std::string& out = surface.content;
    for (size_t i = 0; i < run.count; ++i) {
        const double x = run.x + static_cast<double>(i) * run.advance;
        const auto point = [&](const OutlinePiece& piece, size_t at) {
            appendNumbers(out,
                          {(x + piece.x[at] * run.width) * kPointsPerDot,
                           (run.y - piece.y[at] * run.height) * kPointsPerDot},
                          kPlaces);
        };
        const std::vector<OutlinePiece> pieces = glyphOutline(face, glyphAt(run, i).glyph);
        for (const OutlinePiece& piece : pieces) {
            static constexpr const char* kOperators[] = {"m\n", "l\n", "c\n", "h\n"};
            const size_t points = piece.kind == OutlinePiece::Curve   ? 3
                                  : piece.kind == OutlinePiece::Close ? 0
                                                                      : 1;
            for (size_t at = 0; at < points; ++at)
                point(piece, at);
            out += kOperators[piece.kind];
        }
        if (!pieces.empty())
            out += "f\n";
    }
}

// The codes of a run gathered before they join the string being shown.
struct ShownCodes {
    static constexpr size_t kRoom = 1024;
    char bytes[kRoom];
    size_t used = 0;
};

void spillCodes(PdfSurface& surface, ShownCodes& codes)
{
    if (codes.used == 0)
        return;
    openString(surface);
    surface.shown.append(codes.bytes, codes.used);
    codes.used = 0;
}

// The one-byte code that the glyph has already in the run's face; false for none yet or one
// of two bytes.
bool knownCode(const PdfSurface& surface, const PageGlyph& glyph, size_t face, PdfCode& code)
{
    const PdfFaceCodes& codes = surface.fonts.byFace[face];
    if (glyph.advance >= 0 || glyph.character >= 0x10000 || codes.twoBytes)
        return false;
    const uint32_t entry = codes.basic[glyph.character];
    if (entry == 0)
        return false;
    code = oneBytePdfCode(entry);
    return true;
}

// A one-byte code's page and width in one key (never 0).
uint64_t tableKey(uint32_t page, int width)
{
    return (uint64_t{page} + 1) << 32 | static_cast<uint32_t>(width);
}

// The key of byte in a run's table, learnt when its glyph has a code (0: it has none yet).
uint64_t learnTableCode(PdfSurface& surface, const GlyphRun& run, TableCodes& codes, uint8_t byte)
{
    PdfCode code;
    if (!knownCode(surface, run.table[byte], run.face, code))
        return 0;
    const auto byteCode = static_cast<uint8_t>(code.code);
    codes.keys[byte] = tableKey(code.page, surface.fonts.pages[code.page].widths[byteCode]);
    codes.shownLength[byte] =
        static_cast<uint8_t>(putCodeByte(codes.shown[byte], byteCode) - codes.shown[byte]);
    return codes.keys[byte];
}

// The codes of a run given by bytes, as a string, at out; false (out as it was) where a
// glyph has no code yet or one of another page or width than key's.
bool tableRunCodes(PdfSurface& surface, const GlyphRun& run, uint64_t key, char*& out)
{
    TableCodes& codes = surface.tableCodes[run.tableId];
    char* at = out;
    for (size_t i = 0; i < run.count; ++i) {
        const uint8_t byte = run.bytes[i];
        if (codes.keys[byte] != key &&
            (codes.keys[byte] != 0 || learnTableCode(surface, run, codes, byte) != key))
            return false;
        std::memcpy(at, codes.shown[byte], 2);
        at += codes.shownLength[byte];
    }
    out = at;
    return true;
}

// The same for a run of glyphs.
bool glyphRunCodes(const PdfSurface& surface, const GlyphRun& run, uint64_t key, char*& out)
{
    char* at = out;
    for (size_t i = 0; i < run.count; ++i) {
        PdfCode code;
        if (!knownCode(surface, run.glyphs[i], run.face, code))
            return false;
        const auto byteCode = static_cast<uint8_t>(code.code);
        if (tableKey(code.page, surface.fonts.pages[code.page].widths[byteCode]) != key)
            return false;
        at = putCodeByte(at, byteCode);
    }
    out = at;
    return true;
}

// The usual run: glyphs of one-byte codes that they have already, on the code page in
// force, all of one width, which keeps the pen within tolerance of every cell, so that
// the run is its string of codes alone (as the adjustments that the glyphs' widths would
// ask for would be none). False, showing nothing, for any other run.
bool showWhole(PdfSurface& surface, const GlyphRun& run, double x, double advance,
               double pointsPerUnit, double tolerance, double& pen)
{
    constexpr size_t kMostWhole = 256;
    if (run.count > kMostWhole || run.face >= surface.fonts.byFace.size() || surface.fontPage < 0 ||
        surface.fonts.byFace[run.face].basic == nullptr ||
        (run.bytes != nullptr && run.tableId >= kGlyphTables))
        return false;
    const auto page = static_cast<uint32_t>(surface.fontPage);
    PdfCode first;
    if (!knownCode(surface, glyphAt(run, 0), run.face, first) || first.page != page)
        return false;
    const int width = surface.fonts.pages[page].widths[first.code];
    // The pen strays from the cells by the same distance at every glyph, from where it
    // begins (x, or where the last run left it): at the last one it has strayed the most.
    const double step = width * pointsPerUnit;
    const double count = static_cast<double>(run.count);
    const double stray = std::fabs(pen - x) + std::fabs(step - advance) * count;
    if (!(stray < tolerance * (1 - 1e-9)))
        return false;
    ShownCodes shown;
    char* out = shown.bytes;
    const uint64_t key = tableKey(page, width);
    if (!(run.bytes != nullptr ? tableRunCodes(surface, run, key, out)
                               : glyphRunCodes(surface, run, key, out)))
        return false;
    shown.used = static_cast<size_t>(out - shown.bytes);
    spillCodes(surface, shown);
    flushShown(surface);
    pen += step * count;
    return true;
}

void drawPdfGlyphs(void* state, const GlyphRun& run)
{
    PdfSurface& surface = *static_cast<PdfSurface*>(state);
    if (run.count == 0 || !(run.width > 0) || !(run.height > 0))
        return;
    if (run.outline) {
        drawPdfOutlines(surface, run);
        return;
    }
    if (!surface.inText) {
        surface.content += "BT\n";
        surface.inText = true;
        surface.lineSet = false;
    }
    setGray(surface, 0);
    setBlend(surface, false);
    if (surface.invisibleText != run.invisible) {
        surface.content += run.invisible ? "3 Tr\n" : "0 Tr\n";
        surface.invisibleText = run.invisible;
    }
    const double across = run.width * kPointsPerDot;
    const double up = run.height * kPointsPerDot;
    const double advance = run.advance * kPointsPerDot;
    const double x = run.x * kPointsPerDot;
    const double y = run.y * kPointsPerDot;
    // Glyphs whose width carries the pen to the next cell within this need no adjustment.
    // A run begins at a position of its own, never where a renderer takes invisible text
    // to have ended (renderers differ in how they advance over it); one of visible text
    // that begins where the last visible one ended, at its scale (a change of weight or
    // style on the line), goes on from the pen, as the glyphs within a run do.
    const double tolerance = std::max(1e-4, std::min(0.12, 0.02 * std::fabs(advance)));
    const bool goesOn = !run.invisible && surface.penAfterVisible && surface.penY == y &&
                        surface.lineAcross == across && surface.lineUp == up &&
                        std::fabs(surface.penX - x) <= tolerance;
    double pen = goesOn ? surface.penX : x;
    if (!goesOn)
        placeLine(surface, x, y, across, up);
    const double pointsPerUnit = across / 1000;  // of a glyph width
    ShownCodes codes;
    const bool whole = showWhole(surface, run, x, advance, pointsPerUnit, tolerance, pen);
    for (size_t i = 0; i < run.count && !whole; ++i) {
        const PageGlyph& glyph = glyphAt(run, i);
        const int width =
            glyph.advance < 0 ? -1 : static_cast<int>(std::lround(glyph.advance * 1000));
        const PdfCode code =
            pdfCodeOf(surface.file, surface.fonts, run.face, glyph.glyph, glyph.character, width);
        if (surface.fontPage != code.page) {
            spillCodes(surface, codes);
            setFont(surface, code.page);
        }
        const double target = x + static_cast<double>(i) * advance;
        if (std::fabs(pen - target) > tolerance) {
            spillCodes(surface, codes);
            adjustPen(surface, target - pen, across);
            pen = target;
        }
        if (codes.used + 4 > ShownCodes::kRoom)
            spillCodes(surface, codes);
        char* out = codes.bytes + codes.used;
        if (code.twoBytes)
            out = putCodeByte(out, static_cast<uint8_t>(code.code >> 8));
        out = putCodeByte(out, static_cast<uint8_t>(code.code));
        codes.used = static_cast<size_t>(out - codes.bytes);
        pen += pdfCodeWidth(surface.fonts, code) * pointsPerUnit;
    }
    spillCodes(surface, codes);
    flushShown(surface);
    surface.penAfterVisible = !run.invisible;
    surface.penX = pen;
    surface.penY = y;
}

void fillPdfBox(void* state, const FilledBox& box)
{
    PdfSurface& surface = *static_cast<PdfSurface*>(state);
    endText(surface);
    setBlend(surface, box.darken);
    setGray(surface, box.gray);
    appendNumbers(surface.content,
                  {boxEdge(box.x), boxEdge(box.y), boxEdge(box.width), boxEdge(box.height)},
                  kPlaces);
    surface.content += "re f\n";
}

// Writes the oldest page that waits, copies times, once its content is deflated.
void writeWaitingPage(PdfSurface& surface)
{
    const WaitingPage page = surface.waiting.front();
    surface.waiting.pop_front();
    surface.waitingBytes -= page.bytes;
    PdfFile& file = surface.file;
    std::string spare;
    if (!takeDeflated(surface.deflating, surface.packed, spare))
        file.failed = true;
    if (surface.content.capacity() < spare.capacity())
        surface.content.swap(spare);  // the next page is drawn in the room this one had
    const int content = newPdfObject(file);
    putPdfDeflatedStream(file, content, "", surface.packed);
    std::string text = "<< /Type /Page /Parent ";
    pdfAppendReference(text, surface.pageTree);
    text += " /MediaBox [0 0 ";
    appendNumbers(text, {page.width * kPointsPerDot, page.height * kPointsPerDot}, kPlaces);
    text += "] /Resources ";
    pdfAppendReference(text, surface.resources);
    text += " /Contents ";
    pdfAppendReference(text, content);
    text += " >>";
    const int first = putPdfObjectCopies(file, page.copies, text);
    if (first == 0)
        return;
    surface.pageRuns.emplace_back(first, page.copies);
    surface.pageCount += page.copies;
}

// Pages drawn wait for their deflate while the next ones are drawn: this many at most, and
// while their content is not larger than this (both counted alike whatever the threads).
constexpr size_t kPagesWaiting = 16;
constexpr size_t kBytesWaiting = 8 << 20;

// Hands the page's content to the deflate pool; it is written copies times, in turn.
void writePage(PdfSurface& surface, int copies)
{
    endText(surface);
    const size_t bytes = surface.content.size();
    surface.waiting.push_back({surface.sheetWidth, surface.sheetHeight, copies, bytes});
    surface.waitingBytes += bytes;
    giveDeflate(surface.deflating, surface.content);
    while (!surface.waiting.empty() &&
           (surface.waiting.size() > kPagesWaiting || surface.waitingBytes > kBytesWaiting))
        writeWaitingPage(surface);
}

void endPdfPage(void* state, int copies) { writePage(*static_cast<PdfSurface*>(state), copies); }

bool pdfFailed(const void* state) { return static_cast<const PdfSurface*>(state)->file.failed; }

constexpr PageSurfaceOperations kPdfOperations = {beginPdfPage, drawPdfGlyphs, fillPdfBox,
                                                  endPdfPage, pdfFailed};

}  // namespace

bool openPdfSurface(PdfSurface& surface, StreamSinkFn sink, void* sinkContext,
                    const FontFaces& faces, int threads, PageSurface& drawing)
{
    drawing = {&kPdfOperations, &surface};
    if (!startPdfFile(surface.file, sink, sinkContext) ||
        !startDeflatePool(surface.deflating, threads, kContentLevel))
        return false;
    surface.fonts.faces = &faces;
    surface.catalog = newPdfObject(surface.file);
    surface.info = newPdfObject(surface.file);
    surface.pageTree = newPdfObject(surface.file);
    surface.resources = newPdfObject(surface.file);
    return true;
}

bool finishPdfSurface(PdfSurface& surface)
{
    if (surface.pageCount == 0 && surface.waiting.empty()) {
        startPage(surface, surface.blankWidth, surface.blankHeight);
        writePage(surface, 1);
    }
    while (!surface.waiting.empty())
        writeWaitingPage(surface);
    stopDeflatePool(surface.deflating);
    const bool fonts = writePdfFonts(surface.file, surface.fonts);
    writeTail(surface);
    writeInfo(surface);
    return finishPdfFile(surface.file, surface.catalog, surface.info) && fonts;
}
