// The PDF's pages as they are written: the deflate pool hands every stream back whole and
// in the order given, whatever its threads; a PDF is the same bytes on one thread or
// several and from run to run; and the PDF starts without what it does not need: no
// cairo in the module, and fontconfig only for a character that the first family lacks.
#include "host/pdf/deflate_pool.h"
#include "host/pdf/font_faces.h"
#include "host/pdf/pdf_render.h"
#include "render_fixture.h"

#include <libdeflate.h>

#include <algorithm>
#include <random>

namespace {

using namespace render_test;

std::string inflated(const std::string& packed, size_t size)
{
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    std::string data(size, '\0');
    size_t got = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor, packed.data(), packed.size(), data.data(), data.size(), &got);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    data.resize(got);
    return data;
}

// Streams of every kind of size: empty, a byte, text that packs well, random bytes that
// do not, and one of several megabytes.
std::vector<std::string> someStreams(size_t count)
{
    std::mt19937 random(7);
    std::vector<std::string> streams;
    for (size_t i = 0; i < count; ++i) {
        std::string data;
        switch (i % 5) {
        case 0: break;
        case 1: data = "x"; break;
        case 2:
            for (size_t row = 0; row < 200 + i; ++row)
                data += "(    " + std::to_string(row) + " a row of text)'\n";
            break;
        case 3:
            data.resize(3000 + i);
            for (char& byte : data)
                byte = static_cast<char>(random());
            break;
        default: data.assign((4 << 20) + i, static_cast<char>('a' + i % 26)); break;
        }
        streams.push_back(std::move(data));
    }
    return streams;
}

// Many streams given before any is taken back, then taken and given in turn: each comes
// back deflated whole, in the order given, on one thread and on several, and a pool
// stopped with streams in it joins its threads.
TEST(DeflatePool, EachStreamComesBackWholeAndInTheOrderGiven)
{
    const std::vector<std::string> streams = someStreams(40);
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        DeflatePool pool;
        ASSERT_TRUE(startDeflatePool(pool, threads, 1));
        size_t given = 0, taken = 0;
        const auto give = [&] {
            std::string data = streams[given++];
            giveDeflate(pool, data);
        };
        const auto take = [&] {
            std::string packed, spare;
            ASSERT_TRUE(takeDeflated(pool, packed, spare));
            EXPECT_EQ(inflated(packed, streams[taken].size()), streams[taken]) << taken;
            ++taken;
        };
        while (given < 20)
            give();
        EXPECT_EQ(deflatesWaiting(pool), 20u);
        while (given < streams.size()) {
            take();
            give();
        }
        while (taken < streams.size())
            take();
        std::string packed, spare;
        EXPECT_FALSE(takeDeflated(pool, packed, spare));
        for (int left = 0; left < 2; ++left) {  // never taken back: stopping drops them
            std::string data = streams[4];
            giveDeflate(pool, data);
        }
        stopDeflatePool(pool);
        EXPECT_EQ(deflatesWaiting(pool), 0u);
        EXPECT_TRUE(pool.workers.empty());
    }
}

// A listing job of sixty sheets (more than wait for their deflate at once, so that every
// thread has pages): its PDF on one, two and eight threads, and again, are the same bytes.
TEST_F(TarnelJob, ThePdfIsTheSameWhateverTheThreadsAndFromRunToRun)
{
    std::string text;
    for (int line = 1; line <= 8200; ++line)
        text += "line " + std::to_string(line) + "\tof text, and the same words again\n";
    write("LONG.TXT", text);
    const std::string pcl = job({"TABS=4", "LONG.TXT"});
    ASSERT_EQ(status, 0) << console;
    std::string first;
    for (int threads : {1, 2, 8, 1, 8}) {
        std::string pdf;
        PdfRender render;
        render.threads = threads;
        const auto sink = [](void* to, const char* bytes, size_t count) {
            static_cast<std::string*>(to)->append(bytes, count);
            return true;
        };
        ASSERT_EQ(openPdfRender(render, sink, &pdf), kRenderOk) << render.outcome.error;
        for (size_t at = 0; at < pcl.size(); at += 4096)
            pdfRenderWrite(&render, pcl.data() + at, std::min<size_t>(4096, pcl.size() - at));
        ASSERT_EQ(finishPdfRender(render), kRenderOk) << render.outcome.error;
        EXPECT_EQ(render.outcome.pagesWritten, 60);
        if (first.empty()) {
            first = pdf;
            std::ofstream(folder / "long.pdf", std::ios::binary) << pdf;
            expectValid((folder / "long.pdf").string());
        } else {
            EXPECT_TRUE(pdf == first) << "threads " << threads;
        }
    }
    // tarnel's own PDF, as TARNEL_PDF_THREADS asks.
    const testsupport::ScopedVariable format{"TARNEL_FORMAT", "pdf"};
    std::string previous;
    for (const char* threads : {"1", "2", "8"}) {
        const testsupport::ScopedVariable asked{"TARNEL_PDF_THREADS", threads};
        const std::string pdf = job({"TABS=4", "LONG.TXT"}, "long.pdf");
        ASSERT_EQ(status, 0) << console;
        EXPECT_TRUE(previous.empty() || pdf == previous) << threads;
        previous = pdf;
    }
}

// The module that tarnel loads for its PDFs needs no cairo (nor the X libraries that come
// with it): only the tests draw page images.
TEST_F(TarnelJob, TheModuleNeedsNoDrawingLibrary)
{
    const std::string needed = tool({"readelf", "-d", PDF_MODULE});
    EXPECT_NE(needed.find("libharfbuzz"), std::string::npos) << needed;
    for (const char* library : {"libcairo", "libX11", "libxcb", "libpixman"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << "\n" << needed;
}

// The first family's faces are read without fontconfig, which starts for a character that
// they lack; a configuration that the environment names is fontconfig's from the start.
TEST(FontFaces, FontconfigStartsOnlyForACharacterTheFirstFamilyLacks)
{
    {
        FontFaces fonts;
        std::string error;
        ASSERT_EQ(loadFontFaces(fonts, error), kFacesOk) << error;
        EXPECT_FALSE(fonts.configTried);
        EXPECT_EQ(fonts.faces[kRegularFace]->file,
                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        EXPECT_EQ(faceFor(fonts, U'\u0416', 0), kRegularFace);  // Cyrillic: DejaVu's
        EXPECT_FALSE(fonts.configTried);
        EXPECT_NE(faceFor(fonts, U'\u4E2D', 0), kRegularFace);  // CJK: another font
        EXPECT_TRUE(fonts.configTried);
        destroyFontFaces(fonts);
    }
    testsupport::WorkingFolder work{"fonts"};
    const ScopedFontConfig configured{work.path(), "/usr/share/fonts/truetype/dejavu"};
    FontFaces fonts;
    std::string error;
    ASSERT_EQ(loadFontFaces(fonts, error), kFacesOk) << error;
    EXPECT_TRUE(fonts.configTried);
    destroyFontFaces(fonts);
}

}  // namespace
