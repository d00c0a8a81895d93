// The PDF file's frame over many pages: the copies of a sheet are pages of one record
// each, and a file whose offsets pass the classic table's ten digits gets a
// cross-reference stream (the limit lowered here, so that a small file shows it), read
// back by qpdf and poppler as the same pages.
#include "host/pdf/font_faces.h"
#include "host/pdf/pdf_surface.h"
#include "render_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool collect(void* context, const char* bytes, size_t count)
{
    static_cast<std::string*>(context)->append(bytes, count);
    return true;
}

class PdfFrame : public render_test::TarnelJob {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(loadFontFaces(faces, error), kFacesOk) << error;
    }
    void TearDown() override { destroyFontFaces(faces); }

    // A PDF of sheets sheets with copies copies each, a box on each sheet; the offsets
    // past classicLimit take a cross-reference stream.
    std::string pdfOf(int sheets, int copies, uint64_t classicLimit)
    {
        std::string bytes;
        PdfSurface surface;
        PageSurface drawing;
        EXPECT_TRUE(openPdfSurface(surface, collect, &bytes, faces, 1, drawing));
        surface.file.classicLimit = classicLimit;
        for (int sheet = 0; sheet < sheets; ++sheet) {
            drawing.operations->beginPage(drawing.state, 3300, 2550);
            FilledBox box;
            box.x = 100 + sheet;
            box.y = 100;
            box.width = 300;
            box.height = 50;
            drawing.operations->fillBox(drawing.state, box);
            drawing.operations->endPage(drawing.state, copies);
        }
        EXPECT_TRUE(finishPdfSurface(surface));
        EXPECT_EQ(surface.pageCount, int64_t{sheets} * copies);
        EXPECT_EQ(surface.pageRuns.size(), static_cast<size_t>(sheets));
        return bytes;
    }
    // qpdf finds the file sound, and poppler counts its pages.
    void expectPages(const std::string& bytes, int pages)
    {
        const fs::path path = folder / "frame.pdf";
        std::ofstream(path, std::ios::binary) << bytes;
        expectValid(path.string());
        EXPECT_NE(
            tool({"pdfinfo", path.string()}).find("Pages:           " + std::to_string(pages)),
            std::string::npos);
    }

    FontFaces faces;
};

TEST_F(PdfFrame, CopiesArePagesOfTheirSheetsContent)
{
    const std::string bytes = pdfOf(7, 99, kClassicTableLimit);
    expectPages(bytes, 7 * 99);
    EXPECT_NE(bytes.find("\nxref\n0 "), std::string::npos);
    // One content stream a sheet: the copies name it.
    size_t streams = 0;
    for (size_t at = bytes.find("stream\n"); at != std::string::npos;
         at = bytes.find("stream\n", at + 1))
        streams += bytes.compare(at - 3, 3, "end") != 0;
    EXPECT_LT(streams, size_t{7} + 8);  // the sheets' contents and the font's few
}

TEST_F(PdfFrame, OffsetsPastTheTablesDigitsTakeACrossReferenceStream)
{
    for (const int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        const std::string bytes = pdfOf(5, copies, 1000);
        expectPages(bytes, 5 * copies);
        EXPECT_EQ(bytes.find("\nxref\n"), std::string::npos);
        EXPECT_NE(bytes.find("/Type /XRef"), std::string::npos);
        EXPECT_EQ(bytes.compare(bytes.size() - 6, 6, "%%EOF\n"), 0);
    }
}

}  // namespace
