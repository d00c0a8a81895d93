// tarnel's own PDF output: an OUTPUT= name ending in .pdf (any case) receives the PDF
// rendering, read back with poppler's tools, every other name the PCL bytes, unless
// TARNEL_FORMAT says which for every file and standard output; the
// rendering's failures (a file that cannot be written, no font, no back-end module) end
// with status 255 and a console line, and skipped printer sequences are reported.
#include "render_fixture.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using namespace render_test;

class PdfOutputJob : public TarnelJob {
protected:
    std::string path(const std::string& name) { return (folder / name).string(); }
    // tarnel with these arguments, its output left unread.
    void run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), TARNEL_BINARY);
        const testsupport::ProgramResult result = testsupport::runProgram(arguments);
        status = result.status;
        console = result.errors;
    }
};

bool startsWith(const std::string& bytes, std::string_view start)
{
    return bytes.compare(0, start.size(), start) == 0;
}

TEST_F(PdfOutputJob, OnlyANameEndingInPdfReceivesTheRendering)
{
    write("A.TXT", "abc\nsecond line\n");
    const struct {
        const char* name;
        bool pdf;
    } cases[] = {
        {"list.pdf", true},   {"LIST.PDF", true}, {"List.Pdf", true}, {"x.pcl", false},
        {"x.pdf.txt", false}, {"pdf", false},     {"x.pd", false},    {"xpdf", false},
    };
    for (const auto& c : cases) {
        const std::string bytes = job({"A.TXT"}, c.name);
        EXPECT_EQ(status, 0) << c.name << ": " << console;
        EXPECT_EQ(startsWith(bytes, "%PDF-"), c.pdf) << c.name;
        EXPECT_EQ(startsWith(bytes, "\033E\033&l1O"), !c.pdf) << c.name;
        EXPECT_EQ(console.find("PDF rendering"), std::string::npos) << console;
    }
}

// TARNEL_FORMAT=pcl or pdf (any case) decides the form for files whatever their name and
// for standard output; empty, it decides nothing.
TEST_F(PdfOutputJob, TarnelFormatDecidesForEveryFileAndStandardOutput)
{
    write("A.TXT", "abc\nsecond line\n");
    const struct {
        const char* format;
        const char* name;  // "-": standard output
        bool pdf;
    } cases[] = {
        {"pdf", "x.pcl", true},  {"PDF", "list.txt", true}, {"pcl", "x.pdf", false},
        {"Pcl", "X.PDF", false}, {"", "x.pdf", true},       {"", "x.pcl", false},
        {"pdf", "-", true},      {"pcl", "-", false},       {"", "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.name);
        const testsupport::ScopedVariable format{"TARNEL_FORMAT", c.format};
        const testsupport::ProgramResult result =
            testsupport::runProgram({TARNEL_BINARY, "A.TXT", std::string("OUTPUT=") + c.name});
        EXPECT_EQ(result.status, 0) << result.errors;
        const bool toStandardOutput = std::string_view(c.name) == "-";
        const std::string bytes =
            toStandardOutput ? result.out : testsupport::readBytes(folder / c.name);
        EXPECT_EQ(startsWith(bytes, "%PDF-"), c.pdf);
        EXPECT_EQ(startsWith(bytes, "\033E\033&l1O"), !c.pdf);  // no LF of the run before it
        if (c.pdf) {
            write("read.pdf", bytes);
            EXPECT_NE(tool({"pdfinfo", path("read.pdf")}).find("Pages:           1\n"),
                      std::string::npos);
        }
        if (!toStandardOutput) {
            EXPECT_EQ(result.out, "\n");
        }
    }
}

// Another TARNEL_FORMAT ends the run before anything is listed, whatever the destination;
// the output file stays empty.
TEST_F(PdfOutputJob, AnotherTarnelFormatEndsTheRunWith255)
{
    write("A.TXT", "abc\n");
    const testsupport::ScopedVariable format{"TARNEL_FORMAT", "postscript"};
    for (const char* name : {"x.pcl", "x.pdf", "-"}) {
        SCOPED_TRACE(name);
        const testsupport::ProgramResult result =
            testsupport::runProgram({TARNEL_BINARY, "A.TXT", std::string("OUTPUT=") + name});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.errors, std::string("\noutput file ") + name +
                                     "\ncannot print: TARNEL_FORMAT must be pcl or pdf, not "
                                     "postscript\n");
        EXPECT_EQ(result.out, "");
        if (std::string_view(name) != "-") {
            EXPECT_EQ(testsupport::readBytes(folder / name), "");
        }
    }
}

// TARNEL_PDF_THREADS takes a whole number of threads from 1 to 64 (empty: unset); any
// other value ends the run as another TARNEL_FORMAT does, whatever the destination.
TEST_F(PdfOutputJob, ATarnelPdfThreadsThatIsNoNumberOfThreadsEndsTheRunWith255)
{
    write("A.TXT", "abc\n");
    for (const char* threads : {"1", "64", ""}) {
        const testsupport::ScopedVariable asked{"TARNEL_PDF_THREADS", threads};
        const testsupport::ProgramResult result =
            testsupport::runProgram({TARNEL_BINARY, "A.TXT", "OUTPUT=x.pdf"});
        EXPECT_EQ(result.status, 0) << threads << result.errors;
        EXPECT_EQ(testsupport::readBytes(folder / "x.pdf").substr(0, 5), "%PDF-") << threads;
    }
    for (const char* threads : {"0", "65", "100", "-1", "+2", " 4", "2x", "eight"}) {
        for (const char* name : {"x.pcl", "x.pdf"}) {
            SCOPED_TRACE(std::string(threads) + " " + name);
            const testsupport::ScopedVariable asked{"TARNEL_PDF_THREADS", threads};
            const testsupport::ProgramResult result =
                testsupport::runProgram({TARNEL_BINARY, "A.TXT", std::string("OUTPUT=") + name});
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(result.errors, std::string("\noutput file ") + name +
                                         "\ncannot print: TARNEL_PDF_THREADS must be a number "
                                         "from 1 to 64, not " +
                                         threads + "\n");
        }
    }
}

TEST_F(PdfOutputJob, ThePdfHoldsTheSheetsWithHeaderAndNumberedLines)
{
    write("A.TXT", "abc\nsecond line\n");
    constexpr const char* kLandscape = "Page size:       792 x 612 pts (letter)";
    const struct {
        std::vector<std::string> arguments;
        const char* pages;
        const char* size;
    } cases[] = {
        {{"A.TXT"}, "1", kLandscape},
        {{"COPIES=2", "A.TXT"}, "2", kLandscape},
        // No sheet is printed, or none found: the PDF holds the one blank page a PDF must
        // have, in landscape as every sheet.
        {{"PAGES=E", "A.TXT"}, "1", kLandscape},
        {{"NOSUCH.TXT"}, "1", kLandscape},
    };
    for (const auto& c : cases) {
        job(c.arguments, "LIST.PDF");
        ASSERT_EQ(status, 0) << console;
        expectValid(path("LIST.PDF"));
        const std::string info = tool({"pdfinfo", path("LIST.PDF")});
        EXPECT_NE(info.find(std::string("Pages:           ") + c.pages + "\n"), std::string::npos)
            << info;
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
    }
    job({"A.TXT"}, "LIST.PDF");
    const std::string text = tool({"pdftotext", "-layout", path("LIST.PDF"), "-"});
    for (const char* expected : {"A.TXT", "last modified 22:13 11/14/23", "file page 1", "1 abc",
                                 "2 second line", "tarnel version C"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(PdfOutputJob, TheRunsRepeatByteForByteWithTheClockFixed)
{
    write("A.TXT", "abc\n");
    const std::string first = job({"A.TXT"}, "LIST.PDF");
    std::this_thread::sleep_for(std::chrono::seconds(
        1));  // a second later: a creation date from the system clock would differ
    EXPECT_EQ(job({"A.TXT"}, "LIST.PDF"), first);
    // SOURCE_DATE_EPOCH is the fixture's moment, 2023-11-14 22:13:20 UTC.
    const std::string info = tool({"pdfinfo", "-isodates", path("LIST.PDF")});
    EXPECT_NE(info.find("CreationDate:    2023-11-14T22:13:20Z"), std::string::npos) << info;
}

TEST_F(PdfOutputJob, TheOutputFileIsNotListedItself)
{
    write("A.TXT", "abc\n");
    write("LIST.PDF", "");
    job({"*.*"}, "LIST.PDF");
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("\noutput file LIST.PDF is not listed"), std::string::npos) << console;
}

TEST_F(PdfOutputJob, SkippedSequencesAreSaidInOneLine)
{
    write("F.TXT", "one\ntwo\n");
    job({"PRINTER=\\033[\\033&z5Q", "F.TXT"}, "f.pdf");
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("\nPDF rendering: 4 unknown PCL sequences skipped\n"), std::string::npos)
        << console;
}

// Marks that a page cannot hold are said in one line. In raw printer mode the lines of a
// file are the lines of a page: each of these 14 lines strikes the 94 printable
// characters on each of its 78 cells, with a space from one cell to the next (a glyph
// too): 14 * (78 * 94 + 77) = 103726 distinct marks on one page, 3726 more than a page
// holds.
TEST_F(PdfOutputJob, MarksPastAPagesLimitAreSaidInOneLine)
{
    std::string cell;
    for (char c = 33; c <= 126; ++c)
        cell += std::string(1, c) + "\b";
    std::string line;
    for (int i = 0; i < 78; ++i)
        line += (i > 0 ? " " : "") + cell;
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += line + "\n";
    write("M.TXT", text);
    job({"PRINTER=", "M.TXT"}, "m.pdf");
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("\nPDF rendering: 3726 marks not drawn, past what a page holds\n"),
              std::string::npos)
        << console;
}

// The sheets are the system's paper as libpaper names it (PAPERSIZE, then the file that
// PAPERCONF names), in landscape: Letter is 792 by 612 points, Legal 1008 by 612, A4
// 841.68 by 595.2 (3507 by 2480 dots); Letter when none is set or for another paper.
// The content keeps its distance from the top left corner as a PCL printer places it:
// the logical page begins 60 dots from the left edge on letter, 59 on A4.
TEST_F(PdfOutputJob, TheSheetsAreTheSystemsPaper)
{
    write("A.TXT", "abc\n");
    std::ofstream(folder / "papersize") << "a4\n";
    const std::string own = path("papersize"), missing = path("no-papersize");
    const struct {
        std::optional<std::string> size;
        std::string conf;
        const char* sheet;
        double shift;  // points from the letter sheet's header
    } cases[] = {
        {"letter", own, "Page size:       792 x 612 pts (letter)", 0},
        {"a4", missing, "Page size:       841.68 x 595.2 pts (A4)", -0.24},
        {"A4", missing, "Page size:       841.68 x 595.2 pts (A4)", -0.24},
        {std::nullopt, own, "Page size:       841.68 x 595.2 pts (A4)", -0.24},
        {"legal", own, "Page size:       1008 x 612 pts", 0},
        {"a5", missing, "Page size:       792 x 612 pts (letter)", 0},
        {std::nullopt, missing, "Page size:       792 x 612 pts (letter)", 0},
    };
    double letterLeft = 0, letterTop = 0;
    for (const auto& c : cases) {
        const testsupport::ScopedVariable size{"PAPERSIZE", c.size};
        const testsupport::ScopedVariable conf{"PAPERCONF", c.conf};
        job({"A.TXT"}, "list.pdf");
        ASSERT_EQ(status, 0) << console;
        const std::string info = tool({"pdfinfo", path("list.pdf")});
        EXPECT_NE(info.find(c.sheet), std::string::npos) << c.size.value_or("-") << "\n" << info;
        double left = 0, top = 0;
        const std::string box = tool({"pdftotext", "-bbox", path("list.pdf"), "-"});
        const size_t word = box.find("<word ");
        ASSERT_NE(word, std::string::npos) << box;
        ASSERT_EQ(std::sscanf(box.c_str() + word, "<word xMin=\"%lf\" yMin=\"%lf\"", &left, &top),
                  2);
        if (c.size == std::optional<std::string>("letter")) {
            letterLeft = left;
            letterTop = top;
        }
        ASSERT_GT(letterLeft, 0);
        EXPECT_NEAR(left, letterLeft + c.shift, 0.01) << c.size.value_or("-");
        EXPECT_NEAR(top, letterTop, 0.01) << c.size.value_or("-");
    }
}

TEST_F(PdfOutputJob, AFileThatCannotBeWrittenEndsWithStatus255)
{
    write("A.TXT", "abc\n");
    std::filesystem::create_symlink("/dev/full", folder / "full.pdf");
    run({"A.TXT", "OUTPUT=full.pdf"});  // a file system that is full
    EXPECT_EQ(status, 255);
    EXPECT_NE(console.find("\ncannot write output file full.pdf: No space left on device"),
              std::string::npos)
        << console;
}

TEST_F(PdfOutputJob, NoFontEndsWithStatus255BeforeAnythingIsListed)
{
    write("A.TXT", "abc\n");
    const ScopedFontConfig noFonts{folder};
    job({"A.TXT"}, "list.pdf");
    EXPECT_EQ(status, 255);
    EXPECT_NE(console.find("\ncannot draw the listing as PDF: no monospace font"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("print 2 up"), std::string::npos) << console;
    EXPECT_EQ(console.find("A.TXT"), std::string::npos) << console;
}

// A highlighted listing as PDF embeds the bold and oblique faces beside the regular one,
// and its text is the same as without highlighting, every word in the same place.
TEST_F(PdfOutputJob, AHighlightedListingDrawsBoldAndObliqueWithTheSameText)
{
    write("HELLO.C",
          "#include <stdio.h>\n/* greet */\nint main(void)\n{\n\treturn 0;  // done\n}\n");
    job({"TABS=4", "HELLO.C"}, "plain.pdf");
    ASSERT_EQ(status, 0) << console;
    {
        const testsupport::ScopedVariable highlight{"TARNEL_HIGHLIGHT", "auto"};
        job({"TABS=4", "HELLO.C"}, "highlighted.pdf");
        ASSERT_EQ(status, 0) << console;
    }
    expectValid(path("highlighted.pdf"));
    const std::string fonts = tool({"pdffonts", path("highlighted.pdf")});
    for (const char* face : {"DejaVuSansMono ", "DejaVuSansMono-Bold ", "DejaVuSansMono-Oblique "})
        EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
    EXPECT_EQ(tool({"pdffonts", path("plain.pdf")}).find("Oblique"), std::string::npos);
    const std::string text = tool({"pdftotext", "-layout", path("highlighted.pdf"), "-"});
    EXPECT_NE(text.find("// done"), std::string::npos) << text;
    EXPECT_EQ(text, tool({"pdftotext", "-layout", path("plain.pdf"), "-"}));
    EXPECT_EQ(tool({"pdftotext", "-bbox", path("highlighted.pdf"), "-"}),
              tool({"pdftotext", "-bbox", path("plain.pdf"), "-"}));
}

// A tarnel copied away from its PDF module still writes PCL, and says why it cannot draw.
TEST_F(PdfOutputJob, WithoutItsModuleOnlyThePdfFailsWithStatus255)
{
    write("A.TXT", "abc\n");
    std::filesystem::create_directory(folder / "bin");
    const std::filesystem::path moved = folder / "bin" / "tarnel";
    std::filesystem::copy_file(TARNEL_BINARY, moved);
    const struct {
        const char* output;
        int status;
        const char* says;
    } cases[] = {
        {"OUTPUT=x.pcl", 0, "print 2 up"},
        {"OUTPUT=x.pdf", 255,
         "\ncannot draw the listing as PDF: the PDF rendering is not available (tarnel_pdf.so: "},
    };
    for (const auto& c : cases) {
        const testsupport::ProgramResult result =
            testsupport::runProgram({moved.string(), "A.TXT", c.output});
        EXPECT_EQ(result.status, c.status) << c.output << ": " << result.errors;
        EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
    }
    EXPECT_TRUE(startsWith(testsupport::readBytes(folder / "x.pcl"), "\033E\033&l1O"));
}

// A failed PDF run leaves the user's earlier file as it was, and no other file beside it.
TEST_F(PdfOutputJob, AFailedPdfRunLeavesTheEarlierFileAsItWas)
{
    write("A.TXT", "abc\n");
    write("report.pdf", "the earlier report");
    std::filesystem::create_directory(folder / "bin");
    const std::filesystem::path moved = folder / "bin" / "tarnel";
    std::filesystem::copy_file(TARNEL_BINARY, moved);
    const testsupport::ProgramResult result =
        testsupport::runProgram({moved.string(), "A.TXT", "OUTPUT=report.pdf"});
    EXPECT_EQ(result.status, 255) << result.errors;
    EXPECT_EQ(testsupport::readBytes(folder / "report.pdf"), "the earlier report");
    size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++names;
    EXPECT_EQ(names, 3u);  // A.TXT, report.pdf, bin
}

// A module cut short anywhere is refused with its reason before it is mapped: no fault.
TEST_F(PdfOutputJob, AModuleCutShortIsRefusedWithItsReason)
{
    write("A.TXT", "abc\n");
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path moved = folder / "bin" / "tarnel";
    std::filesystem::copy_file(TARNEL_BINARY, moved);
    // The copy's run path names ../<libdir>/tarnel beside bin/, as an installed one does.
    const std::filesystem::path module = std::filesystem::path(PDF_MODULE);
    const std::filesystem::path planted =
        folder /
        std::filesystem::relative(module, module.parent_path().parent_path().parent_path());
    std::filesystem::create_directories(planted.parent_path());
    const std::string whole = testsupport::readBytes(module);
    for (size_t keep : {whole.size() / 2, whole.size() - 1}) {
        std::ofstream(planted, std::ios::binary | std::ios::trunc) << whole.substr(0, keep);
        const testsupport::ProgramResult result =
            testsupport::runProgram({moved.string(), "A.TXT", "OUTPUT=x.pdf"});
        EXPECT_EQ(result.status, 255) << keep << ": " << result.errors;
        const std::string says = "\ncannot draw the listing as PDF: the PDF rendering is not "
                                 "available (" +
                                 (folder / "bin" / "..").string();
        EXPECT_NE(result.errors.find(says), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find(says), result.errors.find("\ncannot draw")) << result.errors;
        EXPECT_NE(result.errors.find("/tarnel_pdf.so: the file is cut short)\n"), std::string::npos)
            << result.errors;
    }
}

}  // namespace
