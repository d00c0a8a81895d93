// The listing's fast path: where it hands back to the plain path, and against the plain
// path a file that mixes every byte class (long lines, deep indentation, CR LF and lone
// CRs, form feeds, backspaces, code values, byte 26 at the end) listed with the fast path
// on and off gives the same bytes, the same console line and the same page state, under
// random TABS, WIDTH, HEIGHT, MASK, NEWLINE, CODES, PAGES, START and STOP, on a raw
// printer too, and on sheets that are not printed, and under random encodings: the same
// characters decoded, the same symbol sets selected, the same UTF-8 check for the run's
// hint.
#include "listing/fast_path.h"
#include "listing/formatter.h"
#include "listing/listing_style.h"
#include "listing/page_state.h"
#include "listing/utf8_watch.h"
#include "pcl_expect.h"
#include "tests/support/listing_capture.h"
#include "tests/support/listing_choices.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Random = std::mt19937;

int pick(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

template <typename T, size_t N> T pickFrom(Random& random, const T (&values)[N])
{
    return values[pick(random, 0, static_cast<int>(N) - 1)];
}

std::string printableRun(Random& random, int length)
{
    std::string run;
    for (int i = 0; i < length; ++i)
        run += static_cast<char>(pick(random, 32, 126));
    return run;
}

// Characters of UTF-8 text: in Windows Latin 1, in PC-8, in Windows Latin 2, in none (of
// one column, of two, of none); of two, three and four bytes.
const char* const kUtf8Characters[] = {
    "\xC3\xA9",     "\xE2\x82\xAC", "\xE2\x80\x94", "\xC2\xBD",     "\xE2\x94\x80",
    "\xE2\x95\xAC", "\xCE\xB1",     "\xE2\x88\x9A", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
    "\xC2\x85",     "\xC5\x99",     "\xD0\x96",     "\xD7\xA9",     "\xCC\x81"};

std::string utf8Run(Random& random, int length)
{
    std::string run;
    for (int i = 0; i < length; ++i)
        run += pick(random, 0, 1) == 0 ? std::string(1, static_cast<char>(pick(random, 32, 126)))
                                       : std::string(pickFrom(random, kUtf8Characters));
    return run;
}

// One piece of the mixed text: mostly lines of text as a program has them, and every
// other byte class between them. Well-formed: no byte from 128 up outside UTF-8
// characters.
std::string mixedPiece(Random& random, bool wellFormed)
{
    const int piece = pick(random, 0, 17);
    if (wellFormed && (piece == 7 || piece == 11))
        return utf8Run(random, 3);
    switch (piece) {
    case 0: return printableRun(random, pick(random, 81, 300));  // a long line
    case 1: return std::string(static_cast<size_t>(pick(random, 1, 20)), '\t');
    case 2: return "\r\n";
    case 3: return "\r";
    case 4: return "\f";
    case 5: return std::string(static_cast<size_t>(pick(random, 1, 6)), '\b');
    case 6: return std::string(static_cast<size_t>(pick(random, 1, 3)), '\0');
    case 7: return std::string(1, static_cast<char>(pick(random, 128, 255)));
    case 8: {
        // A control byte other than byte 26, which would end the file here.
        int c = pick(random, 1, 31);
        return std::string(1, static_cast<char>(c == 26 ? 127 : c));
    }
    case 9: return "\t" + printableRun(random, pick(random, 0, 10)) + "\t";
    case 10: return utf8Run(random, pick(random, 1, 90));
    case 11: {
        // A UTF-8 sequence cut short, an overlong form or a surrogate.
        const char* const malformed[] = {
            "\xC3",         "\xE2\x82",     "\xF0\x9F\x98",    "\xC0\xAF",
            "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
        return pickFrom(random, malformed);
    }
    default:
        return "\n" + std::string(static_cast<size_t>(pick(random, 0, 5)), '\t') +
               printableRun(random, pick(random, 0, 70));
    }
}

// About size bytes of mixed text, then byte 26 and bytes that are never read.
std::string mixedText(Random& random, size_t size, bool wellFormed = false)
{
    std::string text;
    while (text.size() < size)
        text += mixedPiece(random, wellFormed);
    return text + "\x1a" + "\xC0never read\n";
}

std::string describe(const ListingSettings& s)
{
    std::ostringstream text;
    text << "WIDTH=" << s.lineWidth << " HEIGHT=" << s.pageHeight << " TABS=" << s.tabWidth
         << " CODES=" << s.codesMode << " NEWLINE=" << s.extraNewline << " MASK=" << s.charMask
         << " raw=" << s.rawPrinter << " PAGES=" << s.pagesMode << " START=" << s.startPage
         << " STOP=" << s.stopPage << " charset=" << static_cast<int>(s.encoding);
    return text.str();
}

// Where two listings part, with a little of each from there.
std::string firstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::ostringstream text;
    text << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << at
         << ": fast \"" << a.substr(at, 40) << "\", plain \"" << b.substr(at, 40) << "\"";
    return text.str();
}

void expectSameListing(const testsupport::ListingChoices& c, const std::vector<fs::path>& files)
{
    SCOPED_TRACE(describe(c.settings) + (c.seeSuppressed ? " (suppressed sheets seen)" : "") +
                 (c.everyCharacter ? " (rendered as PDF)" : ""));
    std::vector<std::string> paths;
    for (const fs::path& file : files)
        paths.push_back(file.string());
    using testsupport::captureListing;
    const testsupport::CapturedListing fast =
        captureListing(c.settings, paths, true, c.seeSuppressed, c.everyCharacter);
    const testsupport::CapturedListing plain =
        captureListing(c.settings, paths, false, c.seeSuppressed, c.everyCharacter);
    EXPECT_EQ(fast.result, 0);
    EXPECT_EQ(plain.result, 0);
    EXPECT_TRUE(fast.printed == plain.printed) << firstDifference(fast.printed, plain.printed);
    EXPECT_TRUE(fast.suppressed == plain.suppressed)
        << firstDifference(fast.suppressed, plain.suppressed);
    EXPECT_EQ(fast.console, plain.console);
    EXPECT_EQ(fast.lines, plain.lines);
    EXPECT_EQ(fast.halves, plain.halves);
    EXPECT_EQ(fast.sheets, plain.sheets);
    EXPECT_EQ(fast.column, plain.column);
    EXPECT_EQ(fast.halfLine, plain.halfLine);
    EXPECT_EQ(fast.utf8, plain.utf8);
}

// What the fast path took of a text waiting in the read buffer, and what it wrote.
struct Taken {
    int64_t characters = 0;
    std::string written;
    int column = 0;
};

using pcl::crlf;

class FastPath : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes)
    {
        fs::path path = work.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The fast path on text as it waits in the read buffer, on line 1 at column, on row 1
    // of a half, onto a text-mode stream.
    Taken takeFast(const ListingStyle& style, const std::string& text, int column)
    {
        Taken taken;
        InStream in;
        EXPECT_TRUE(openInFile(in, write("taken.txt", text).string()));
        EXPECT_TRUE(inStreamFill(in));
        OutStream out;
        attachMemory(out, taken.written, true);
        PageState page;
        page.currentStream = &out;
        page.column = static_cast<int16_t>(column);
        page.halfLine = 1;
        page.lineNumber = 1;
        Utf8Watch watch;
        taken.characters = listFast(page, style, in, watch);
        taken.column = page.column;
        streamFlush(out);
        closeInStream(in);
        return taken;
    }

    testsupport::WorkingFolder work{"fast_path_test"};
    Random random{20240305};
    testsupport::RandomDraw draw{random};
};

struct HandBackCase {
    const char* what;
    std::string text;
    std::function<void(ListingSettings&)> settings;
    int column;           // where the line stands when the fast path begins
    int64_t characters;   // taken before the hand-back
    std::string written;  // LF for each line end (CR LF on the stream)
    int columnAfter;
};

TEST_F(FastPath, HandsBackWhereThePlainPathMustGoOn)
{
    const auto defaults = [](ListingSettings&) {};
    const auto width2 = [](ListingSettings& s) { s.lineWidth = 2; };
    const std::string code1 = "\033&dD  1\033&d@ ";
    const auto utf8 = [](ListingSettings& s) { s.encoding = TextEncoding::Utf8; };
    const std::vector<HandBackCase> cases = {
        {"text, a tab and a line end; a CR goes back for the text reading", "ab\tc\nxy\r\nz",
         defaults, 1, 7, "ab      c\n    2 xy", 3},
        {"byte 26 goes back", "abc\x1a", defaults, 1, 3, "abc", 4},
        {"a backspace goes back", "ab\bc", defaults, 1, 2, "ab", 3},
        {"a form feed goes back", "ab\fc", defaults, 1, 2, "ab", 3},
        {"a byte that the mask makes printable goes back", "a\301b",
         [](ListingSettings& s) { s.charMask = 127; }, 1, 1, "a", 2},
        {"an extra line end that wraps goes back", "abxc",
         [](ListingSettings& s) { s.extraNewline = 'x'; }, 1, 2, "ab", 3},
        {"an extra line end that is a control byte goes back", std::string("ab\0c", 4),
         [](ListingSettings& s) { s.extraNewline = 0; }, 1, 2, "ab", 3},
        {"a line end on a full half goes back", "ab\ncd",
         [](ListingSettings& s) { s.pageHeight = 1; }, 1, 2, "ab", 3},
        {"a wrap on a full half goes back", "abc",
         [](ListingSettings& s) {
             s.lineWidth = 2;
             s.pageHeight = 1;
         },
         1, 2, "ab", 3},
        {"a wrap on the half is taken", "abc", width2, 1, 3, "ab\n =>  c", 2},
        {"a code value on the half is taken", "a\001b", defaults, 1, 3, "a" + code1 + "b", 8},
        {"a NUL beyond the width goes back", std::string("ab\0", 3), width2, 1, 2, "ab", 3},
        {"a DEL beyond the width wraps", "ab\x7f", width2, 1, 3, "ab\n =>  \033&dD127\033&d@ ", 6},
        {"a raw printer: no numbers, no markers, no code values", "abc\nd\001e",
         [](ListingSettings& s) {
             s.rawPrinter = 1;
             s.lineWidth = 2;
         },
         1, 7, "ab\nc\nde", 3},
        {"nothing from a column below 1", "abc", defaults, 0, 0, "", 0},
        {"under UTF-8 a character of two bytes that a set holds is taken, in its set; one "
         "of three goes back",
         "a\xC3\xA9\xC5\x99\xE2\x82\xAC", utf8, 1, 3, "a\033(19U\033&k7H\xE9\033(9E\033&k7H\xF8",
         4},
        {"... and one that no set holds goes back, to show its code point", "\xD0\x96", utf8, 1, 0,
         "", 1},
        {"... as does one that the buffer cuts short", "a\xC3", utf8, 1, 1, "a", 2},
        {"under a mask the decoding takes every byte from 128 up", "\xC3\xA9",
         [](ListingSettings& s) {
             s.encoding = TextEncoding::Utf8;
             s.charMask = 0x1FF;
         },
         1, 0, "", 1},
    };
    for (const HandBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListingSettings settings;
        c.settings(settings);
        const Taken taken = takeFast(buildListingStyle(styleInputsOf(settings)), c.text, c.column);
        EXPECT_EQ(taken.characters, c.characters);
        EXPECT_EQ(taken.written, crlf(c.written));
        EXPECT_EQ(taken.column, c.columnAfter);
    }
    ListingStyle off = buildListingStyle(StyleInputs{});
    off.fastPath = false;
    EXPECT_EQ(takeFast(off, "abc", 1).characters, 0);
}

TEST_F(FastPath, GivesThePlainPathsBytesUnderRandomSettings)
{
    // The defaults first, then random settings, each on a mixed text of its own followed
    // by a short file that begins on the half the first one left.
    const fs::path shortFile = write("short.txt", "last\tline\n\tindented");
    // Every third text is well-formed UTF-8, for the check of a run with no encoding; every
    // other one of them has one stray byte from 128 up, which the check must meet.
    for (int round = 0; round < 300; ++round) {
        const testsupport::ListingChoices choices =
            round == 0 ? testsupport::ListingChoices{} : testsupport::drawListingChoices(draw);
        std::string text =
            mixedText(random, static_cast<size_t>(pick(random, 1, 6000)), round % 3 == 1);
        if (round % 6 == 4)
            text.insert(static_cast<size_t>(pick(random, 0, static_cast<int>(text.size()) - 14)), 1,
                        static_cast<char>(pick(random, 128, 255)));
        expectSameListing(choices, {write("mixed.txt", text), shortFile});
    }
}

TEST_F(FastPath, GivesThePlainPathsBytesAcrossReadAndWriteBuffers)
{
    // Texts of several read buffers (64 KiB each) and more output than one write buffer
    // holds; one has a CR LF whose CR ends the first read buffer.
    std::string straddling(65535, 'y');
    for (size_t at = 9; at < straddling.size(); at += 10)
        straddling[at] = '\n';
    straddling += "\r\n\tz" + mixedText(random, 20000);
    const fs::path files[] = {write("straddling.txt", straddling),
                              write("large.txt", mixedText(random, 200000)),
                              write("utf8.txt", mixedText(random, 200000, true))};
    for (int round = 0; round < 12; ++round) {
        const testsupport::ListingChoices choices =
            round == 0 ? testsupport::ListingChoices{} : testsupport::drawListingChoices(draw);
        for (const fs::path& file : files)
            expectSameListing(choices, {file});
    }
}

}  // namespace
