// The cairo back end: PDFs of tarnel jobs read back with poppler's tools (page count and
// size, the text of a page, a low-resolution rendering whose shaded pixels lie where the
// interpreter put the bars), the same bars on the image surface, and the failures: a
// sink that refuses the PDF, a missing font, bad input.
#include "host/pdf/pdf_module.h"
#include "host/pdf/pdf_render.h"
#include "render_fixture.h"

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
PdfRenderOutcome renderPdf(std::string_view job, PdfOutput& out)
{
    PdfRenderOutcome outcome;
    PdfRender* render = kPdf.open(collect, &out, outcome);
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

// A binary PGM as pdftoppm writes it: "P5", width, height, 255, then the pixels.
bool parsePgm(const std::string& file, Gray& gray)
{
    int width = 0, height = 0, maximum = 0, used = 0;
    if (std::sscanf(file.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &used) != 3)
        return false;
    const size_t start = static_cast<size_t>(used) + 1;
    if (maximum != 255 ||
        file.size() < start + static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    gray.width = width;
    gray.height = height;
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
};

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
        const std::string info = tool({"pdfinfo", savePdf(out.bytes)});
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

TEST_F(PdfJob, ShadedPixelsShowTheBarsWhereTheInterpreterPutThem)
{
    write("A.TXT", "abc\nsecond line\n");
    const std::string pcl = job({"A.TXT"});
    const std::vector<RecordedOp> bars = interpret(pcl).of(PclOpKind::Rectangle);

    PdfOutput out;
    const PdfRenderOutcome render = renderPdf(pcl, out);
    ASSERT_EQ(render.status, kRenderOk) << render.error;
    tool({"pdftoppm", "-r", "30", "-gray", "-singlefile", savePdf(out.bytes),
          (folder / "page").string()});
    const std::string pgm = testsupport::readBytes(folder / "page.pgm");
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
    PdfRender* render = kPdf.open(collect, &out, opened);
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
    } cases[] = {{0, "short\f"}, {100000, many}};
    for (const auto& c : cases) {
        PdfOutput out;
        out.refuseAfter = c.refuseAfter;
        PdfRenderOutcome opened;
        PdfRender* render = kPdf.open(collect, &out, opened);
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
    std::ofstream(work.path() / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig/>\n";
    const testsupport::ScopedVariable noFonts{"FONTCONFIG_FILE",
                                              (work.path() / "fonts.conf").string()};
    PdfOutput out;
    PdfRenderOutcome opened;
    EXPECT_EQ(kPdf.open(collect, &out, opened), nullptr);
    EXPECT_EQ(opened.status, kRenderNoFont);
    EXPECT_NE(opened.error.find("DejaVu Sans Mono"), std::string::npos) << opened.error;
    EXPECT_TRUE(out.bytes.empty());
    std::vector<PageImage> pages;
    std::string error;
    EXPECT_EQ(renderPclImages("text\f", kDpi, pages, error), kRenderNoFont);
    EXPECT_TRUE(pages.empty());
}

TEST(PdfRenderResult, RandomAndExtremeInputIsDrawnAndEndsCleanly)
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
        std::vector<PageImage> pages;
        std::string error;
        EXPECT_EQ(renderPclImages(job, 10, pages, error), kRenderOk) << error;
        EXPECT_EQ(static_cast<int64_t>(pages.size()), render.pagesWritten);
    }
}

}  // namespace
