// Page content in PDF operators over a transformation to printer dots with y downward,
// so that the interpreter's coordinates are written as they come: "x y w h re f" for a
// box, "(codes)Tj" for a run, with "[(codes) n (codes)]TJ" where a glyph's own width
// does not bring it to its cell.
#include "host/pdf/pdf_surface.h"

#include "host/dos/clock.h"

#include <cmath>
#include <ctime>

namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;
constexpr int kPlaces = 3;       // decimals of boxes' corners and colours, in points
constexpr int kScalePlaces = 6;  // decimals of text positions and scales
constexpr size_t kTreePiece = 1 << 16;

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

// Writes the string being shown, as Tj, or as TJ when it holds adjustments.
void flushShown(PdfSurface& surface)
{
    closeString(surface);
    if (surface.shown.empty())
        return;
    if (surface.adjusted) {
        surface.content += '[';
        surface.content += surface.shown;
        surface.content += "]TJ\n";
    } else {
        surface.content += surface.shown;
        surface.content += "Tj\n";
    }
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
// scale is the same, else a new text matrix that holds the scale (the font's size is 1).
void placeLine(PdfSurface& surface, double x, double y, double across, double up)
{
    std::string& out = surface.content;
    if (surface.lineSet && surface.lineAcross == across && surface.lineUp == up) {
        appendNumbers(out, {(x - surface.lineX) / across, (surface.lineY - y) / up}, kScalePlaces);
        out += "Td\n";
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

void appendCode(std::string& out, uint8_t code)
{
    switch (code) {
    case '(':
    case ')':
    case '\\': out += '\\'; break;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
    }
    out += static_cast<char>(code);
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
        const std::vector<OutlinePiece> pieces = glyphOutline(face, run.glyphs[i].glyph);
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
    for (size_t i = 0; i < run.count; ++i) {
        const PageGlyph& glyph = run.glyphs[i];
        const int width =
            glyph.advance < 0 ? -1 : static_cast<int>(std::lround(glyph.advance * 1000));
        const PdfCode code =
            pdfCodeOf(surface.file, surface.fonts, run.face, glyph.glyph, glyph.character, width);
        setFont(surface, code.page);
        const double target = x + static_cast<double>(i) * advance;
        if (std::fabs(pen - target) > tolerance) {
            adjustPen(surface, target - pen, across);
            pen = target;
        }
        openString(surface);
        if (code.twoBytes)
            appendCode(surface.shown, static_cast<uint8_t>(code.code >> 8));
        appendCode(surface.shown, static_cast<uint8_t>(code.code));
        pen += pdfCodeWidth(surface.fonts, code) * pointsPerUnit;
    }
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

// Writes the page copies times.
void writePage(PdfSurface& surface, int copies)
{
    endText(surface);
    PdfFile& file = surface.file;
    const int content = newPdfObject(file);
    putPdfStream(file, content, "", surface.content, PdfPacking::Fast);
    std::string page = "<< /Type /Page /Parent ";
    pdfAppendReference(page, surface.pageTree);
    page += " /MediaBox [0 0 ";
    appendNumbers(page, {surface.sheetWidth * kPointsPerDot, surface.sheetHeight * kPointsPerDot},
                  kPlaces);
    page += "] /Resources ";
    pdfAppendReference(page, surface.resources);
    page += " /Contents ";
    pdfAppendReference(page, content);
    page += " >>";
    const int first = putPdfObjectCopies(file, copies, page);
    if (first == 0)
        return;
    surface.pageRuns.emplace_back(first, copies);
    surface.pageCount += copies;
}

void endPdfPage(void* state, int copies) { writePage(*static_cast<PdfSurface*>(state), copies); }

bool pdfFailed(const void* state) { return static_cast<const PdfSurface*>(state)->file.failed; }

constexpr PageSurfaceOperations kPdfOperations = {beginPdfPage, drawPdfGlyphs, fillPdfBox,
                                                  endPdfPage, pdfFailed};

}  // namespace

bool openPdfSurface(PdfSurface& surface, StreamSinkFn sink, void* sinkContext,
                    const FontFaces& faces, PageSurface& drawing)
{
    drawing = {&kPdfOperations, &surface};
    if (!startPdfFile(surface.file, sink, sinkContext))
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
    if (surface.pageCount == 0) {
        startPage(surface, surface.blankWidth, surface.blankHeight);
        writePage(surface, 1);
    }
    const bool fonts = writePdfFonts(surface.file, surface.fonts);
    writeTail(surface);
    writeInfo(surface);
    return finishPdfFile(surface.file, surface.catalog, surface.info) && fonts;
}
