// The back end: PDFs of tarnel jobs and of hand-made jobs read back with poppler's tools
// (page count and size, the text of a page and where its words lie, the fonts, a
// low-resolution rendering whose shaded pixels lie where the interpreter put the bars)
// and checked by qpdf, the same bars on the image surface, and the failures: a sink that
// refuses the PDF, a missing font, bad input.
#include "host/pdf/page_fit.h"
#include "host/pdf/pdf_module.h"
#include "host/pdf/pdf_render.h"
#include "render_fixture.h"
#include "tests/support/page_images.h"

#include <cstdio>
#include <random>

namespace {

using namespace render_test;

constexpr double kDpi = 30;  // ten printer dots a pixel

struct PdfOutput {
    std::string bytes;
    bool refuse = false;            // the sink refuses everything
    size_t refuseAfter = SIZE_MAX;  // or everything past this many bytes
};

bool collect(void* context, const char* bytes, size_t count)
{
    PdfOutput& out = *static_cast<PdfOutput*>(context);
    if (out.refuse || out.bytes.size() + count > out.refuseAfter)
        return false;
    out.bytes.append(bytes, count);
    return true;
}

const PdfRenderOperations& kPdf = linkedPdfRenderOperations();

// Renders a PCL job to a PDF, fed in pieces as a printer stream would feed it.
PdfRenderOutcome renderPdf(std::string_view job, PdfOutput& out, const PaperMargins& margins = {})
{
    PdfRenderOutcome outcome;
    PdfRender* render = kPdf.open(collect, &out, PdfPaper::Letter, margins, outcome);
    if (render == nullptr)
        return outcome;
    for (size_t at = 0; at < job.size(); at += 4096)
        kPdf.write(render, job.data() + at, std::min<size_t>(4096, job.size() - at));
    return kPdf.finish(render);
}

struct Gray {
    int width = 0, height = 0;
    const uint8_t* data = nullptr;
    int at(int x, int y) const
    {
        return data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// A binary PGM as pdftoppm writes it, its pixels seen where they lie in file.
bool parsePgm(const std::string& file, Gray& gray)
{
    size_t start = 0;
    if (!readPgmHeader(file, gray.width, gray.height, start))
        return false;
    gray.data = reinterpret_cast<const uint8_t*>(file.data() + start);
    return true;
}

bool shaded(int level) { return level >= 190 && level <= 235; }  // 15 % gray is 217
bool white(int level) { return level >= 245; }

// Each bar of the page is shaded inside and bounded by white paper just outside, at the
// pixels that its dots give; probed where no text lies (rows 20 to 60 of the sheet's
// listing rows, and on the right half, which the short job leaves empty).
void expectBars(const Gray& image, const std::vector<RecordedOp>& bars)
{
    ASSERT_EQ(bars.size(), 4u);
    const auto px = [](double dots) { return static_cast<int>(dots * kDpi / 300); };
    for (size_t i = 2; i < 4; ++i) {  // the number bars, across a row without text
        const RecordedOp& bar = bars[i];
        const int y = px(1500);
        EXPECT_TRUE(white(image.at(px(bar.x) - 2, y))) << i;
        for (int x = px(bar.x) + 1; x < px(bar.x + bar.width) - 1; ++x)
            EXPECT_TRUE(shaded(image.at(x, y))) << i << " " << x << " " << image.at(x, y);
        EXPECT_TRUE(white(image.at(px(bar.x + bar.width) + 2, y))) << i;
    }
    for (size_t i = 0; i < 2; ++i) {  // header and footer bars, down a column without text
        const RecordedOp& bar = bars[i];
        const int x = px(2600);
        EXPECT_TRUE(white(image.at(x, px(bar.y) - 2))) << i;
        for (int y = px(bar.y) + 1; y < px(bar.y + bar.height) - 1; ++y)
            EXPECT_TRUE(shaded(image.at(x, y))) << i << " " << y << " " << image.at(x, y);
        EXPECT_TRUE(white(image.at(x, px(bar.y + bar.height) + 2))) << i;
    }
    // The header's letters are darker than the bar behind them.
    int darkest = 255;
    for (int x = px(bars[0].x + 7 * 17.5); x < px(bars[0].x + 30 * 17.5); ++x)
        for (int y = px(bars[0].y); y < px(bars[0].y + bars[0].height); ++y)
            darkest = std::min(darkest, image.at(x, y));
    EXPECT_LT(darkest, 150);
}

class PdfJob : public TarnelJob {
protected:
    std::string savePdf(const std::string& bytes, const std::string& name = "out.pdf")
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    // The first page of a saved PDF drawn by pdftoppm in gray at dotsPerInch: the bytes of a
    // PGM file named name.pgm.
    std::string pageImage(const std::string& path, int dotsPerInch,
                          const std::string& name = "page")
    {
        tool({"pdftoppm", "-r", std::to_string(dotsPerInch), "-gray", "-singlefile", path,
              (folder / name).string()});
        return testsupport::readBytes(folder / (name + ".pgm"));
    }
    // The PDF of a hand-made job, saved, after qpdf found its structure and streams sound.
    std::string checkedPdf(std::string_view pcl)
    {
        PdfOutput out;
        const PdfRenderOutcome render = renderPdf(pcl, out);
        EXPECT_EQ(render.status, kRenderOk) << render.error;
        const std::string path = savePdf(out.bytes);
        expectValid(path);
        return path;
    }
};

// A word of pdftotext -bbox: its text and its box in points.
struct Word {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

std::vector<Word> wordsOf(const std::string& html)
{
    std::vector<Word> words;
    for (size_t at = html.find("<word "); at != std::string::npos;
         at = html.find("<word ", at + 1)) {
        Word word;
        char text[256] = "";
        if (std::sscanf(html.c_str() + at,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
                        &word.xMin, &word.yMin, &word.xMax, &word.yMax, text) == 5) {
            word.text = text;
            words.push_back(word);
        }
    }
    return words;
}

TEST_F(PdfJob, PageCountSizeAndOrientationFollowTheJob)
{
    write("A.TXT", "abc\nsecond line\n");
    const struct {
        std::vector<std::string> arguments;
        int64_t pages;
        const char* size;
    } cases[] = {
        {{"A.TXT"}, 1, "Page size:       792 x 612 pts (letter)"},
        {{"COPIES=3", "A.TXT"}, 3, "Page size:       792 x 612 pts (letter)"},
        // Raw printer mode: the form feed that opens the job prints an empty sheet.
        {{"PRINTER=\\f", "A.TXT"}, 2, "Page size:       612 x 792 pts (letter)"},
    };
    for (const auto& c : cases) {
        PdfOutput out;
        const PdfRenderOutcome render = renderPdf(job(c.arguments), out);
        ASSERT_EQ(render.status, kRenderOk) << render.error;
        EXPECT_EQ(render.pagesWritten, c.pages);
        EXPECT_EQ(render.skippedSequences, 0);
        const std::string path = savePdf(out.bytes);
        expectValid(path);
        const std::string info = tool({"pdfinfo", path});
        EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
        EXPECT_NE(info.find("Page rot:        0"), std::string::npos) << info;
    }
}

TEST_F(PdfJob, TheTextOfAPageHoldsTheHeaderAndTheNumberedLines)
{
    write("A.TXT", "abc\nsecond line\n");
    PdfOutput out;
    const PdfRenderOutcome render = renderPdf(job({"A.TXT"}), out);
    ASSERT_EQ(render.status, kRenderOk) << render.error;
    const std::string text =
        tool({"pdftotext", "-layout", "-f", "1", "-l", "1", savePdf(out.bytes), "-"});
    for (const char* expected :
         {"A.TXT", "last modified 22:13 11/14/23", "16 bytes", "file page 1", "1 abc",
          "2 second line", "3\n", "EOF:", "3 lines, 16 characters", "page 1", "tarnel version C"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The header comes before the lines, the footer after them.
    EXPECT_LT(text.find("last modified"), text.find("1 abc"));
    EXPECT_LT(text.find("2 second line"), text.find("tarnel version C"));
    // The font is embedded as a subset.
    const std::string fonts = tool({"pdffonts", savePdf(out.bytes)});
    EXPECT_TRUE(fonts.find("DejaVuSansMono") != std::string::npos ||
                fonts.find("LiberationMono") != std::string::npos)
        << fonts;
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
}

TEST_F(PdfJob, RomanEightBytesAreDrawnAsTheirCharacters)
{
    PdfOutput out;
    const PdfRenderOutcome render = renderPdf("caf\xc5 \2735 \xcf\x62\x65r\f", out);
    ASSERT_EQ(render.status, kRenderOk);
    const std::string text = tool({"pdftotext", savePdf(out.bytes), "-"});
    EXPECT_NE(text.find("caf\u00e9 \u00a35 \u00fcber"), std::string::npos) << text;
}

// Where the words of hand-made jobs lie, in points (a dot is 0.24 point): a letter-size
// portrait page's logical page begins 75 dots from the sheet's left edge, the first
// baseline lies 187.5 dots down (top margin 150, three quarters of a 50-dot row), 10
// pitch is 30 dots a character and 12 pitch 25.
TEST_F(PdfJob, WordsLieInTheCellsOfTheirCharacters)
{
    const struct {
        const char* job;
        const char* word;
        double left, right, baseline;
    } cases[] = {
        {"\033Eabc\f", "abc", 18, 39.6, 45},
        {"\033E\033&a20Cdef\f", "def", 162, 183.6, 45},
        {"\033E\r\n\r\nthird\f", "third", 18, 54, 69},
        {"\033E\033(s12Htwelve\f", "twelve", 18, 54, 45},
        {"\033E\033(s3Bbold\033(s0B plain\f", "plain", 54, 90, 45},
        {"\033E\033&l1Olandscape\f", "landscape", 14.4, 79.2, 45},
        // Backspaces: the second word is drawn over the first one's last letters.
        {"\033Eover\b\b\b\bstrike\f", "strike", 18, 61.2, 45},
    };
    for (const auto& c : cases) {
        const std::vector<Word> words =
            wordsOf(tool({"pdftotext", "-bbox", checkedPdf(c.job), "-"}));
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&c](const Word& word) { return word.text == c.word; });
        ASSERT_NE(found, words.end()) << c.job;
        EXPECT_NEAR(found->xMin, c.left, 0.05) << c.job;
        EXPECT_NEAR(found->xMax, c.right, 0.05) << c.job;
        EXPECT_LT(found->yMin, c.baseline) << c.job;
        EXPECT_GT(found->yMax, c.baseline) << c.job;
    }
}

// With no column width (HMI 0) every character lands on the same cell.
TEST_F(PdfJob, CharactersWithoutAnAdvanceShareOneCell)
{
    const std::vector<Word> words =
        wordsOf(tool({"pdftotext", "-bbox", checkedPdf("\033E\033&k0Hxyz\f"), "-"}));
    ASSERT_EQ(words.size(), 3u);
    for (const Word& word : words)
        EXPECT_NEAR(word.xMin, 18, 0.05) << word.text;
}

// Characters that PDF strings must escape, and one-byte codes beyond ASCII, come back as
// the text of the page; the regular and the bold face are embedded, each as a subset.
TEST_F(PdfJob, TheTextComesBackFromItsCodesAndItsFonts)
{
    const std::string path = checkedPdf("\033E(a) \\b\\ \xc5t\xc5\r\n\033(0N\xe9t\xe9 \xa9\r\n"
                                        "\033(8U\033(s3Bbold (\xb8)\f");
    const std::string text = tool({"pdftotext", path, "-"});
    for (const char* expected :
         {"(a) \\b\\ \u00e9t\u00e9", "\u00e9t\u00e9 \u00a9", "bold (\u00a1)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const std::string fonts = tool({"pdffonts", path});
    EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
    size_t subsets = 0;
    for (size_t at = fonts.find("yes yes yes"); at != std::string::npos;
         at = fonts.find("yes yes yes", at + 1))
        ++subsets;
    EXPECT_EQ(subsets, 2u) << fonts;
    // A subset: the whole regular face alone is over 300 KB.
    EXPECT_LT(std::filesystem::file_size(path), 40000u);
}

// Bold (a heavy stroke weight), italics (an italic or alternate italic style) and both
// draw the family's Bold, Oblique and Bold Oblique faces, each embedded as a subset; the
// text comes back as it is.
TEST_F(PdfJob, BoldAndItalicDrawTheFamilysFaces)
{
    const std::string path = checkedPdf("\033Eplain \033(s3Bbold\033(s-3B \033(s1Sitalic "
                                        "\033(s3Bboth\033(s0S\033(s-3B \033(s2Salternate\f");
    const std::string text = tool({"pdftotext", path, "-"});
    EXPECT_NE(text.find("plain bold italic both alternate"), std::string::npos) << text;
    const std::string fonts = tool({"pdffonts", path});
    for (const char* face : {"DejaVuSansMono ", "DejaVuSansMono-Bold ", "DejaVuSansMono-Oblique ",
                             "DejaVuSansMono-BoldOblique "})
        EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
    size_t subsets = 0;
    for (size_t at = fonts.find("yes yes yes"); at != std::string::npos;
         at = fonts.find("yes yes yes", at + 1))
        ++subsets;
    EXPECT_EQ(subsets, 4u) << fonts;
}

// Windows Latin 1 and PC-8 print their own characters, which come back as the text of the
// page; a character that the monospace font lacks (Roman-8's modifier grave accent) is
// drawn from a font that has it.
TEST_F(PdfJob, TheSymbolSetsPrintTheirOwnCharacters)
{
    const std::string path =
        checkedPdf("\033E\033(19Unaïve caf\xe9 \x80 \x93quoted\x94 \x85\r\n"
                   "\033(10U\xe0\xe1\xe2\xe3\xe4 \xc9\xcd\xcd\xbb \xc0\xc4\xd9 "
                   "\xb0\xdb\r\n"
                   "\033(8U\xa9\r\n"
                   // Under UTF-8 text parsing a set's code is its sequence: é, then the
                   // one byte of the same value, Ã, then é again.
                   "\033(19U\033&t83P\xC3\xA9\033&t0P\xC3 \xE9\f");
    const std::string text = tool({"pdftotext", path, "-"});
    for (const char* expected : {"café \u20ac \u201cquoted\u201d \u2026",
                                 "\u03b1\u00df\u0393\u03c0\u03a3 \u2554\u2550\u2550\u2557 "
                                 "\u2514\u2500\u2518 \u2591\u2588",
                                 "\u02cb", "\u00e9\u00c3 \u00e9"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const std::string fonts = tool({"pdffonts", path});
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NotoSansMono"), std::string::npos) << fonts;
}

// Box drawing lines join from cell to cell, down the rows too, at a listing's spacing
// (7/120 inch a column, 5.14/48 inch a row, in landscape): a box of PC-8's light lines
// whose corners' centres lie at columns 0 and 11 and rows 0 and 4. A letter landscape
// page's logical page begins 60 dots from the left edge; the first row's baseline lies
// 187.5 dots down, its top 3/4 of the row above that.
TEST_F(PdfJob, BoxDrawingLinesJoinFromCellToCell)
{
    std::string job = "\033E\033&l1O\033(s17H\033&l5.14C\033&k7H\033(10U\033&k7H\xda" +
                      std::string(10, '\xc4') + "\xbf\r\n";
    for (int i = 0; i < 3; ++i)
        job += "\xb3" + std::string(10, ' ') + "\xb3\r\n";
    job += "\xc0" + std::string(10, '\xc4') + "\xd9\f";
    constexpr double kColumn = 17.5, kRow = 32.125;
    const double top = 187.5 - 0.75 * kRow + kRow / 2;  // the centre of the first row
    const double left = 60 + kColumn / 2;
    const auto darkest = [](const Gray& image, int x0, int x1, int y0, int y1) {
        int found = 255;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                found = std::min(found, image.at(x, y));
        return found;
    };
    const auto expectJoined = [&](const Gray& image, const char* surface) {
        const int y = static_cast<int>(top), x = static_cast<int>(left);
        for (int along = x; along <= static_cast<int>(left + 11 * kColumn); ++along)
            ASSERT_LT(darkest(image, along, along, y - 1, y + 1), 100) << surface << " x " << along;
        for (int down = y; down <= static_cast<int>(top + 4 * kRow); ++down)
            ASSERT_LT(darkest(image, x - 1, x + 1, down, down), 100) << surface << " y " << down;
    };
    const std::string pgm = pageImage(checkedPdf(job), 300);
    Gray fromPdf;
    ASSERT_TRUE(parsePgm(pgm, fromPdf));
    expectJoined(fromPdf, "PDF");
    std::vector<PageImage> pages;
    std::string error;
    ASSERT_EQ(renderPclImages(job, 300, pages, error), kRenderOk) << error;
    ASSERT_EQ(pages.size(), 1u);
    expectJoined(Gray{pages[0].width, pages[0].height, pages[0].gray.data()}, "image");
}

TEST_F(PdfJob, ShadedPixelsShowTheBarsWhereTheInterpreterPutThem)
{
    write("A.TXT", "abc\nsecond line\n");
    const std::string pcl = job({"A.TXT"});
    const std::vector<RecordedOp> bars = interpret(pcl).of(PclOpKind::Rectangle);

    PdfOutput out;
    const PdfRenderOutcome render = renderPdf(pcl, out);
    ASSERT_EQ(render.status, kRenderOk) << render.error;
    const std::string pgm = pageImage(savePdf(out.bytes), 30);
    Gray fromPdf;
    ASSERT_TRUE(parsePgm(pgm, fromPdf));
    EXPECT_EQ(fromPdf.width, 330);
    EXPECT_EQ(fromPdf.height, 255);
    expectBars(fromPdf, bars);

    std::vector<PageImage> pages;
    std::string error;
    ASSERT_EQ(renderPclImages(pcl, kDpi, pages, error), kRenderOk) << error;
    ASSERT_EQ(pages.size(), 1u);
    const Gray fromImage{pages[0].width, pages[0].height, pages[0].gray.data()};
    EXPECT_EQ(fromImage.width, 330);
    EXPECT_EQ(fromImage.height, 255);
    expectBars(fromImage, bars);
}

// The box of a page's marks (pixels darker than the paper), in pixels.
struct MarkBox {
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};

MarkBox marksOf(const Gray& image)
{
    MarkBox box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!white(image.at(x, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// For a printer with margins, a sheet's content that reaches into them is moved inside,
// or scaled down and placed at the printable area's top left corner where it does not
// fit; without margins, or inside them, it keeps its place, byte for byte.
TEST_F(PdfJob, ContentKeepsInsideThePrintersMargins)
{
    // A full sheet: both halves, so that the content reaches its right end.
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\n";
    write("A.TXT", lines);
    const std::string pcl = job({"A.TXT"});
    const auto marks = [&](const PaperMargins& margins) {
        PdfOutput out;
        const PdfRenderOutcome render = renderPdf(pcl, out, margins);
        EXPECT_EQ(render.status, kRenderOk) << render.error;
        const std::string pgm = pageImage(savePdf(out.bytes), 100);
        Gray image;
        EXPECT_TRUE(parsePgm(pgm, image));
        return std::pair{marksOf(image), out.bytes};
    };
    const auto [placed, asJob] = marks({});
    // The PCL place: 0.2 inch from the left edge (20 pixels), the bars 10.44 inches wide,
    // from the top margin's three rows down (32 pixels).
    EXPECT_NEAR(placed.left, 20, 1);
    EXPECT_NEAR(placed.right - placed.left, 1044, 2);
    EXPECT_NEAR(placed.top, 32, 1);
    {
        // Margins the content lies inside (0.1 inch left and right): nothing changes.
        PdfOutput inside;
        renderPdf(pcl, inside, {254, 254, 0, 0});
        EXPECT_TRUE(inside.bytes == asJob);
    }
    const struct {
        PaperMargins margins;  // of the paper, fed portrait: top, bottom, left, right
        int left, top;         // where the marks begin, in pixels
        int width;             // how wide they are
    } cases[] = {
        // The paper's top and bottom margins are the landscape sheet's left and right: 0.25
        // inch keeps the content whole, moved 0.05 inch to the right.
        {{635, 0, 0, 0}, 25, 32, 1044},
        {{0, 635, 0, 0}, 25, 32, 1044},
        // The left and right are its top and bottom: 0.25 inch moves the content (from the
        // logical page's top) down.
        {{0, 0, 0, 635}, 20, 57, 1044},
        // Half an inch: 10.44 inches do not fit in 10, scaled by 10 / 10.44 and placed at
        // the area's corner (0.5, 0.25 inch), the top margin's rows scaled too.
        {{1270, 1270, 635, 635}, 50, 56, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margins.top * 1000000 + c.margins.bottom * 10000 + c.margins.left);
        const MarkBox box = marks(c.margins).first;
        EXPECT_NEAR(box.left, c.left, 1);
        EXPECT_NEAR(box.top, c.top, 1);
        EXPECT_NEAR(box.right - box.left, c.width, 2);
    }
}

TEST(PageFit, TheLeastMoveOrTheLeastScaling)
{
    const SheetBox content{60, 0, 3132, 2376};
    const struct {
        SheetMargins margins;
        PageFit fit;
    } cases[] = {
        {{0, 0, 0, 0}, {}},
        {{60, 108, 0, 174}, {}},        // touching the edges of the area: inside
        {{75, 0, 0, 0}, {1, 15, 0}},    // moved right
        {{0, 150, 0, 0}, {1, -42, 0}},  // moved left
        {{0, 0, 30, 0}, {1, 0, 30}},    // moved down
        {{0, 0, 30, 174}, {2346.0 / 2376, -60 * (2346.0 / 2376), 30}},     // too tall
        {{150, 150, 0, 0}, {3000.0 / 3132, 150 - 60 * 3000.0 / 3132, 0}},  // scaled
        {{3300, 0, 0, 0}, {}},                                             // no area left: as it is
    };
    for (const auto& c : cases) {
        const PageFit fit = fitInsideMargins(3300, 2550, content, c.margins);
        EXPECT_DOUBLE_EQ(fit.scale, c.fit.scale) << c.margins.left << " " << c.margins.right;
        EXPECT_DOUBLE_EQ(fit.dx, c.fit.dx) << c.margins.left << " " << c.margins.right;
        EXPECT_DOUBLE_EQ(fit.dy, c.fit.dy) << c.margins.top << " " << c.margins.bottom;
    }
    // A landscape sheet takes the larger of the paper's top and bottom margins for its left
    // and right, and the larger of the left and right for its top and bottom; a portrait
    // sheet the paper's own. 2540 hundredths of a millimetre are an inch: 300 dots.
    const SheetMargins landscape = sheetMargins(3300, 2550, {2540, 1270, 254, 508});
    EXPECT_DOUBLE_EQ(landscape.left, 300);
    EXPECT_DOUBLE_EQ(landscape.right, 300);
    EXPECT_DOUBLE_EQ(landscape.top, 60);
    EXPECT_DOUBLE_EQ(landscape.bottom, 60);
    const SheetMargins portrait = sheetMargins(2550, 3300, {2540, 1270, 254, 508});
    EXPECT_DOUBLE_EQ(portrait.top, 300);
    EXPECT_DOUBLE_EQ(portrait.bottom, 150);
    EXPECT_DOUBLE_EQ(portrait.left, 30);
    EXPECT_DOUBLE_EQ(portrait.right, 60);
}

// A character struck again and again on its cell is drawn once: the page shows what one
// stroke shows, on the PDF and on the images, and nothing is dropped for the limit.
TEST_F(PdfJob, ACharacterStruckAgainOnItsCellIsDrawnOnce)
{
    std::string struck = "\033E";
    for (int i = 0; i < 300000; ++i)
        struck += "A\b";
    struck += "A\f";
    std::string pages[2];
    for (int i = 0; i < 2; ++i) {
        PdfOutput out;
        const PdfRenderOutcome render =
            renderPdf(i == 0 ? std::string_view("\033EA\f") : std::string_view(struck), out);
        ASSERT_EQ(render.status, kRenderOk);
        EXPECT_EQ(render.droppedMarks, 0);
        EXPECT_LT(out.bytes.size(), 20000u);
        const std::string path = savePdf(out.bytes, "struck" + std::to_string(i) + ".pdf");
        expectValid(path);
        pages[i] = pageImage(path, 100, "struck" + std::to_string(i));
    }
    EXPECT_EQ(pages[0], pages[1]);
    std::vector<PageImage> once, again;
    std::string error;
    ASSERT_EQ(renderPclImages("\033EA\f", 100, once, error), kRenderOk);
    ASSERT_EQ(renderPclImages(struck, 100, again, error), kRenderOk);
    ASSERT_EQ(once.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(once[0].gray, again[0].gray);
}

// A page draws at most 100000 marks; the rest are counted. Rows of 960 characters at 2.5
// dots each (HMI 1/120 inch) fill the 2400-dot logical page; 105 of them, 6.25 dots apart
// (VMI 1/48 inch, no perforation skip), put 100800 distinct marks on one page. The next
// page starts afresh.
TEST(PdfRenderResult, MarksPastAPagesLimitAreDroppedAndCounted)
{
    const std::string row = std::string(960, 'x') + "\r\n";
    std::string job = "\033E\033&k1H\033&l1C\033&l0L";
    for (int i = 0; i < 105; ++i)
        job += row;
    job += "\f" + row + "\f";
    PdfOutput out;
    const PdfRenderOutcome render = renderPdf(job, out);
    ASSERT_EQ(render.status, kRenderOk);
    EXPECT_EQ(render.pagesWritten, 2);
    EXPECT_EQ(render.droppedMarks, 800);
}

TEST(PdfRenderResult, AJobThatPrintsNothingHasNoPages)
{
    PdfOutput out;
    const PdfRenderOutcome render = renderPdf("\033E\033&l1O\033E", out);
    ASSERT_EQ(render.status, kRenderOk);
    EXPECT_EQ(render.pagesWritten, 0);
    EXPECT_EQ(out.bytes.rfind("%PDF", 0), 0u);
}

// The pages are counted as each ends, copies included, before the rendering is finished;
// a rendering that is discarded delivers nothing more.
TEST(PdfRenderResult, PagesAreCountedAsTheyEnd)
{
    PdfOutput out;
    PdfRenderOutcome opened;
    PdfRender* render = kPdf.open(collect, &out, PdfPaper::Letter, PaperMargins{}, opened);
    ASSERT_NE(render, nullptr) << opened.error;
    EXPECT_EQ(kPdf.pagesDone(render), 0);
    const std::string firstSheet = "\033E\033&l2Xone";
    ASSERT_TRUE(kPdf.write(render, firstSheet.data(), firstSheet.size()));
    EXPECT_EQ(kPdf.pagesDone(render), 0);  // the sheet has not ended
    ASSERT_TRUE(kPdf.write(render, "\f", 1));
    EXPECT_EQ(kPdf.pagesDone(render), 2);  // two copies of it
    const size_t delivered = out.bytes.size();
    kPdf.discard(render);
    EXPECT_EQ(out.bytes.size(), delivered);
}

TEST(PdfRenderResult, AnUnknownSequenceIsCounted)
{
    PdfOutput out;
    const PdfRenderOutcome render = renderPdf("\033[\033&z1Qtext\f", out);
    ASSERT_EQ(render.status, kRenderOk);
    EXPECT_EQ(render.skippedSequences, 2);
    EXPECT_EQ(render.pagesWritten, 1);
}

TEST(PdfRenderResult, APdfThatCannotBeWrittenIsReported)
{
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "page " + std::to_string(i) + " " +
                std::string(70, static_cast<char>('a' + i % 26)) + "\f";
    const struct {
        size_t refuseAfter;
        std::string job;
    } cases[] = {{0, "short\f"}, {30000, many}};
    for (const auto& c : cases) {
        PdfOutput out;
        out.refuseAfter = c.refuseAfter;
        PdfRenderOutcome opened;
        PdfRender* render = kPdf.open(collect, &out, PdfPaper::Letter, PaperMargins{}, opened);
        ASSERT_NE(render, nullptr) << opened.error;
        bool taken = true;
        for (size_t at = 0; at < c.job.size(); at += 512)
            taken =
                kPdf.write(render, c.job.data() + at, std::min<size_t>(512, c.job.size() - at)) &&
                taken;
        const PdfRenderOutcome finished = kPdf.finish(render);
        EXPECT_EQ(finished.status, kRenderWriteFailed) << c.refuseAfter;
        EXPECT_FALSE(finished.error.empty());
        if (c.refuseAfter > 0) {
            EXPECT_FALSE(taken);  // the printer stream learns of it while writing
        }
    }
}

TEST(PdfRenderResult, AMissingFontIsReported)
{
    testsupport::WorkingFolder work{"render_font"};
    const ScopedFontConfig noFonts{work.path()};
    PdfOutput out;
    PdfRenderOutcome opened;
    EXPECT_EQ(kPdf.open(collect, &out, PdfPaper::Letter, PaperMargins{}, opened), nullptr);
    EXPECT_EQ(opened.status, kRenderNoFont);
    EXPECT_NE(opened.error.find("DejaVu Sans Mono"), std::string::npos) << opened.error;
    EXPECT_TRUE(out.bytes.empty());
    std::vector<PageImage> pages;
    std::string error;
    EXPECT_EQ(renderPclImages("text\f", kDpi, pages, error), kRenderNoFont);
    EXPECT_TRUE(pages.empty());
}

// Every job gives a PDF that qpdf finds sound, and as many page images as PDF pages.
TEST_F(PdfJob, RandomAndExtremeInputIsDrawnAndEndsCleanly)
{
    std::vector<std::string> jobs = {
        "\033&k0Hno advance\f",
        "\033&l0Cno row height\r\nsecond\f",
        "\033(s0.01Hhuge pitch\f",
        "\033&k32767Hwide\f",
        "\033*c32767a32767b100g2P\033*c3P\033*c1P\f",
        "\033&l1O\033*p-5000x-5000Y\033&dDunder\033&a+9999C\f",
    };
    const std::string alphabet = "\033\033&*()lkapcdsrb0123456789.+-EXYABCDHLMOPRVWG@ \r\n\f\b";
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::string job(random() % 3000, '\0');
        for (char& c : job)
            c = random() % 3 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        jobs.push_back(job);
    }
    for (const std::string& job : jobs) {
        PdfOutput out;
        const PdfRenderOutcome render = renderPdf(job, out);
        EXPECT_EQ(render.status, kRenderOk) << render.error;
        EXPECT_EQ(out.bytes.rfind("%PDF", 0), 0u);
        expectValid(savePdf(out.bytes));
        std::vector<PageImage> pages;
        std::string error;
        EXPECT_EQ(renderPclImages(job, 10, pages, error), kRenderOk) << error;
        EXPECT_EQ(static_cast<int64_t>(pages.size()), render.pagesWritten);
    }
}

}  // namespace
