// Every script in the PDF: tarnel's PDF of a UTF-8 file (Cyrillic, all of Greek, Czech,
// CJK, Hebrew, Arabic, an emoji, a combining accent) gives each character back as text,
// a wide character takes two cells, each character the installed fonts hold is drawn as
// itself and not as the hollow box of one that no font holds, the PDF works with DejaVu
// alone, and poppler, MuPDF and Ghostscript draw a line of box drawing, block elements and
// text after them in the same columns.
#include "host/pdf/pdf_module.h"
#include "host/pdf/pdf_render.h"
#include "render_fixture.h"

#include <algorithm>

namespace {

using namespace render_test;

// A binary PGM image, its pixels held.
struct Pgm {
    int width = 0, height = 0;
    std::string pixels;
    int at(int x, int y) const
    {
        return static_cast<uint8_t>(
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
    }
    // Dark: text and lines, and the dark shade, not the medium (half gray) and light ones.
    bool ink(int x, int y) const { return at(x, y) < 96; }
};

bool parsePgm(const std::string& file, Pgm& image)
{
    size_t start = 0;
    if (!readPgmHeader(file, image.width, image.height, start))
        return false;
    image.pixels =
        file.substr(start, static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    return true;
}

constexpr const char* kRenderers[] = {"poppler", "MuPDF", "Ghostscript"};

// A word's box as pdftotext -bbox gives it, in points.
struct WordBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

class PdfScripts : public TarnelJob {
protected:
    // tarnel's PDF of the file name, listed as UTF-8, in the folder as pdf.
    std::string listedPdf(const std::string& name, const std::string& pdf = "scripts.pdf")
    {
        const testsupport::ScopedVariable charset{"TARNEL_CHARSET", "utf-8"};
        const testsupport::ScopedVariable format{"TARNEL_FORMAT", "pdf"};
        job({name}, pdf);
        EXPECT_EQ(status, 0) << console;
        const std::string path = (folder / pdf).string();
        expectValid(path);
        return path;
    }
    // The first page of pdf at 300 dots per inch, without smoothing, in gray.
    Pgm rendered(const std::string& pdf, const std::string& renderer)
    {
        const std::string out = (folder / (renderer + ".pgm")).string();
        if (renderer == "poppler")
            tool({"pdftoppm", "-r", "300", "-gray", "-aa", "no", "-aaVector", "no", "-f", "1", "-l",
                  "1", "-singlefile", pdf, (folder / renderer).string()});
        else if (renderer == "MuPDF")
            tool({"mutool", "draw", "-q", "-r", "300", "-c", "gray", "-A", "0", "-o", out, pdf,
                  "1"});
        else
            tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r300",
                  "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-dFirstPage=1", "-dLastPage=1",
                  "-sOutputFile=" + out, pdf});
        Pgm image;
        EXPECT_TRUE(parsePgm(testsupport::readBytes(out), image)) << renderer;
        return image;
    }
};

// The line of the page's text (pdftotext -layout) that holds marker.
std::string lineWith(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return "";
    const size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

TEST_F(PdfScripts, EveryScriptComesBackAsText)
{
    const struct {
        const char* marker;
        std::string text;
        bool inOrder;  // right-to-left scripts come back with their letters reordered
    } lines[] = {
        {"cyrillic", "Съешь же ещё этих мягких французских булок", true},
        {"greek", "αβγδεζηθικλμνξοπρσςτυφχψω ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ άέήίόύώϊϋΐΰ", true},
        {"czech", "Příliš žluťoučký kůň úpěl ďábelské ódy", true},
        {"cjk", "日本語の文章 中文 한국어", true},
        {"emoji", "\U0001F600 \u2603", true},
        {"combining", "e\u0301 a\u0308 n\u0303", true},
        {"hebrew", "שלום עולם", false},
        {"arabic", "مرحبا بالعالم", false},
    };
    std::string file;
    for (const auto& line : lines)
        file += std::string(line.marker) + ": " + line.text + "\n";
    write("S.TXT", file);
    const std::string text = tool({"pdftotext", "-layout", listedPdf("S.TXT"), "-"});
    for (const auto& line : lines) {
        SCOPED_TRACE(line.marker);
        const std::string shown = lineWith(text, std::string(line.marker) + ":");
        if (line.inOrder) {
            EXPECT_NE(shown.find(line.text), std::string::npos) << shown;
            continue;
        }
        // Each character is there.
        for (size_t at = 0; at < line.text.size();) {
            size_t length = 1;
            while (at + length < line.text.size() && (line.text[at + length] & 0xC0) == 0x80)
                ++length;
            EXPECT_NE(shown.find(line.text.substr(at, length)), std::string::npos) << shown;
            at += length;
        }
    }
    EXPECT_EQ(text.find("\033"), std::string::npos);
}

// MuPDF's structured text gives each character's origin: the character after a wide one
// begins two cells (17.5 dots, 4.2 points a cell) after it.
TEST_F(PdfScripts, AWideCharacterTakesTwoCells)
{
    write("W.TXT", "a\u4E2D\u6587b\n");
    const std::string stext =
        tool({"mutool", "draw", "-q", "-F", "stext", "-o", "-", listedPdf("W.TXT"), "1"});
    struct Origin {
        std::string character;
        double x;
    };
    std::vector<Origin> line;  // the characters of the listing's line, in order
    for (size_t at = stext.find("<char "); at != std::string::npos;
         at = stext.find("<char ", at + 1)) {
        const size_t x = stext.find(" x=\"", at);
        const size_t c = stext.find(" c=\"", at);
        if (x == std::string::npos || c == std::string::npos)
            continue;
        // MuPDF writes the characters beyond ASCII as character references, and puts a
        // blank of its own where a glyph ends before the next cell.
        const std::string character = stext.substr(c + 4, stext.find('"', c + 4) - c - 4);
        if ((character == "&#x4e2d;" || !line.empty()) && character != " ")
            line.push_back({character, std::stod(stext.substr(x + 4))});
    }
    ASSERT_GE(line.size(), 3u) << stext.substr(0, 3000);
    EXPECT_EQ(line[1].character, "&#x6587;");
    EXPECT_EQ(line[2].character, "b");
    constexpr double kCell = 17.5 * 72 / 300;
    EXPECT_NEAR(line[1].x - line[0].x, 2 * kCell, 0.01);
    EXPECT_NEAR(line[2].x - line[1].x, 2 * kCell, 0.01);
}

// One character a row, each at the same place of its cells (rows of 50 dots, 300 dots per
// inch): each that the installed fonts hold differs from the hollow box that stands for a
// character no font holds (U+E0000, a code point with no character).
TEST_F(PdfScripts, EachCharacterTheFontsHoldIsDrawnAsItself)
{
    const std::vector<std::string> characters = {
        "\u0416", "\u03B2",     "\u0159", "\u4E2D", "\uD55C", "\u05E9",
        "\u0628", "\U0001F600", "\u2603", "\u00E9", "\u0301",
    };
    const std::string missing = "\U000E0000";
    std::string pcl = "\033E\033&l1O\033(s17H\033&l6D\033&k7H\033(18N\033&k7H\033&t83P";
    for (const std::string& character : characters)
        pcl += (character == "\u0301" ? "e\b" : "") + character + "\r\n";
    pcl += missing + "\f";
    std::string pdf;
    {
        PdfRenderOutcome outcome;
        const PdfRenderOperations& back = linkedPdfRenderOperations();
        PdfRender* render = back.open(
            [](void* context, const char* bytes, size_t count) {
                static_cast<std::string*>(context)->append(bytes, count);
                return true;
            },
            &pdf, PdfPaper::Letter, PaperMargins{}, outcome);
        ASSERT_NE(render, nullptr);
        back.write(render, pcl.data(), pcl.size());
        ASSERT_EQ(back.finish(render).status, kRenderOk);
    }
    std::ofstream(folder / "cells.pdf", std::ios::binary) << pdf;
    const Pgm image = rendered((folder / "cells.pdf").string(), "poppler");
    // A row's cells: two columns from the logical page's left edge (60 dots), and the row
    // from its top (150 dots of top margin, 50 a row).
    const auto cell = [&image](size_t row) {
        std::string pixels;
        for (int y = 150 + static_cast<int>(row) * 50; y < 200 + static_cast<int>(row) * 50; ++y)
            for (int x = 60; x < 60 + 35; ++x)
                pixels += static_cast<char>(image.ink(x, y));
        return pixels;
    };
    const std::string box = cell(characters.size());
    ASSERT_GT(std::count(box.begin(), box.end(), 1), 40) << "the hollow box";
    for (size_t row = 0; row < characters.size(); ++row) {
        SCOPED_TRACE(characters[row]);
        const std::string drawn = cell(row);
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), 1), 5);
        size_t differing = 0;
        for (size_t i = 0; i < box.size(); ++i)
            differing += drawn[i] != box[i];
        EXPECT_GT(differing, 40u);
    }
}

// With DejaVu Sans Mono alone the PDF is made all the same: the characters it lacks are
// hollow boxes, their text still there.
TEST_F(PdfScripts, WithTheMonospaceFontAloneTheRestAreBoxes)
{
    const ScopedFontConfig dejaVuAlone{folder, "/usr/share/fonts/truetype/dejavu"};
    write("D.TXT", "\u0416 \u4E2D\u6587 \U0001F600 end\n");
    const std::string pdf = listedPdf("D.TXT");
    const std::string fonts = tool({"pdffonts", pdf});
    EXPECT_EQ(fonts.find("Noto"), std::string::npos) << fonts;
    EXPECT_NE(tool({"pdftotext", pdf, "-"}).find("\u0416 \u4E2D\u6587 \U0001F600 end"),
              std::string::npos);
}

// A box-drawing line and text after it: each renderer's dark pixels on the line's row lie
// in the same columns (within a pixel of each other), and the text after the boxes where
// its cells are. Renderers advance differently over invisible text, so no character may
// be placed where the one before it ended.
TEST_F(PdfScripts, PopplerMupdfAndGhostscriptDrawEveryCharacterInItsColumn)
{
    const std::string line = "ab \u2500\u253C\u2500\u2550\u256C \u2580\u2584\u2588\u258C\u2590 "
                             "\u2591\u2592\u2593 x\u2502y \u4E2D\u6587 \u00E9\u0416 after";
    write("B.TXT", line + "\n");
    const std::string pdf = listedPdf("B.TXT");
    // The word "after": where poppler has it, in points, and where its cell is: the text
    // begins at column 7 of the left half (margin at column 1), 60 dots from the sheet's
    // left edge, 17.5 dots a column; "after" begins 31 columns on (the CJK characters
    // take two each).
    WordBox after;
    const std::string boxes = tool({"pdftotext", "-bbox", pdf, "-"});
    const size_t at = boxes.find(">after<");
    ASSERT_NE(at, std::string::npos) << boxes;
    const size_t word = boxes.rfind("<word ", at);
    ASSERT_EQ(std::sscanf(boxes.c_str() + word,
                          "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &after.xMin,
                          &after.yMin, &after.xMax, &after.yMax),
              4);
    EXPECT_NEAR(after.xMin, (60 + (1 + 6 + 31) * 17.5) * 72 / 300, 0.05);
    const int top = static_cast<int>(after.yMin * 300 / 72) + 2;
    const int bottom = static_cast<int>(after.yMax * 300 / 72) - 2;
    const int left = static_cast<int>((60 + 7 * 17.5));
    const int right = static_cast<int>(after.xMax * 300 / 72) + 2;
    std::vector<std::vector<bool>> columns;
    for (const char* renderer : kRenderers) {
        const Pgm image = rendered(pdf, renderer);
        ASSERT_GT(image.width, right);
        std::vector<bool> ink(static_cast<size_t>(right - left), false);
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom && !ink[static_cast<size_t>(x - left)]; ++y)
                ink[static_cast<size_t>(x - left)] = image.ink(x, y);
        EXPECT_GT(std::count(ink.begin(), ink.end(), true), 200) << renderer;
        columns.push_back(std::move(ink));
    }
    const auto near = [](const std::vector<bool>& ink, size_t x) {
        return ink[x] || (x > 0 && ink[x - 1]) || (x + 1 < ink.size() && ink[x + 1]);
    };
    for (size_t other = 1; other < columns.size(); ++other) {
        size_t apart = 0;
        for (size_t x = 0; x < columns[0].size(); ++x)
            apart += (columns[0][x] && !near(columns[other], x)) ||
                     (columns[other][x] && !near(columns[0], x));
        EXPECT_LE(apart, 4u) << kRenderers[0] << " and " << kRenderers[other];
    }
}

// Rows one after another, the second behind box drawing characters (drawn as boxes, with
// their text invisible) and a wide character (fitted to its two cells), an empty row among
// them: each word is at the start of its row's text (column 7 of the left half, as above)
// and its row 5.14/48 inch (32.125 dots) below the row before, and the three renderers
// put the rows' ink on the same pixel rows.
TEST_F(PdfScripts, RowsAfterTheFirstLieInTheirRowsInEveryRenderer)
{
    write("R.TXT", "first\nsecond \u2500\u253C\u2500 \u4E2D x\nthird\nfourth\n\nsixth\n");
    const std::string pdf = listedPdf("R.TXT");
    const std::string boxes = tool({"pdftotext", "-bbox", pdf, "-"});
    const auto wordAt = [&boxes](const std::string& text) {
        WordBox box;
        const size_t at = boxes.find(">" + text + "<");
        EXPECT_NE(at, std::string::npos) << text << "\n" << boxes;
        if (at != std::string::npos)
            std::sscanf(boxes.c_str() + boxes.rfind("<word ", at),
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box.xMin,
                        &box.yMin, &box.xMax, &box.yMax);
        return box;
    };
    const double column7 = (60 + 7 * 17.5) * 72 / 300;
    const double row = 32.125 * 72 / 300;
    const WordBox first = wordAt("first");
    EXPECT_NEAR(first.xMin, column7, 0.05);
    const struct {
        const char* word;
        int rows;  // below "first"
    } words[] = {{"second", 1}, {"third", 2}, {"fourth", 3}, {"sixth", 5}};
    for (const auto& w : words) {
        const WordBox box = wordAt(w.word);
        EXPECT_NEAR(box.xMin, column7, 0.05) << w.word;
        EXPECT_NEAR(box.yMin - first.yMin, w.rows * row, 0.05) << w.word;
    }
    // Which pixel rows hold ink, from above "first" to below "sixth", across the left
    // half's text.
    const int top = static_cast<int>(first.yMin * 300 / 72) - 8;
    const int bottom = static_cast<int>((first.yMin + 7 * row) * 300 / 72);
    std::vector<std::vector<bool>> inkRows;
    for (const char* renderer : kRenderers) {
        const Pgm image = rendered(pdf, renderer);
        ASSERT_GT(image.height, bottom) << renderer;
        std::vector<bool> ink;
        for (int y = top; y < bottom; ++y) {
            bool dark = false;
            for (int x = static_cast<int>(column7 * 300 / 72); x < image.width / 2 && !dark; ++x)
                dark = image.ink(x, y);
            ink.push_back(dark);
        }
        EXPECT_GT(std::count(ink.begin(), ink.end(), true), 100) << renderer;
        inkRows.push_back(std::move(ink));
    }
    for (size_t other = 1; other < inkRows.size(); ++other) {
        size_t apart = 0;
        for (size_t y = 0; y < inkRows[0].size(); ++y)
            apart += inkRows[0][y] != inkRows[other][y] &&
                     !(y > 0 && inkRows[0][y - 1] == inkRows[other][y]) &&
                     !(y + 1 < inkRows[0].size() && inkRows[0][y + 1] == inkRows[other][y]);
        EXPECT_LE(apart, 4u) << kRenderers[0] << " and " << kRenderers[other];
    }
}

}  // namespace
