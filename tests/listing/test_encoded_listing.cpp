// Listings under TARNEL_CHARSET: for each encoding the characters of a file (a Latin-1
// letter, the euro sign, box drawing, Greek, characters no symbol set holds, malformed and
// overlong UTF-8) in the job's bytes, with the symbol set selected only where another is in
// force at the printer; the wrap, the tab stops and the counts by characters; raw printer
// mode; the file's name and the footer label in the same encoding; and the UTF-8 check of a
// run with no encoding, which the run's hint rests on.
#include "listing/formatter.h"
#include "listing/page_layout.h"

#include "pcl_expect.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pcl;

// Each selection is followed by the job's column width, which it would reset.
const std::string kLatin1 = "\033(19U\033&k7H";  // Windows Latin 1
const std::string kPc8 = "\033(10U\033&k7H";
const std::string kLatin2 = "\033(9E\033&k7H";  // Windows Latin 2

std::string code(const std::string& digits) { return "\033&dD" + digits + "\033&d@ "; }

struct EncodedCase;

class EncodedListing : public PageFixture {
protected:
    fs::path write(const std::string& fileName, const std::string& bytes)
    {
        fs::path path = work.path() / fileName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A fresh job in the settings that set makes, then each text listed as a file of its
    // own under the entry's name.
    int16_t listAll(const std::vector<std::string>& texts,
                    const std::function<void(ListingSettings&)>& set)
    {
        startFreshJob(set, pdfJob);
        int16_t result = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            run.entry.hostPath = write("file" + std::to_string(i) + ".txt", texts[i]);
            result = static_cast<int16_t>(result | listFile(run, run.entry));
        }
        return result;
    }
    int16_t list(const std::string& text, const std::function<void(ListingSettings&)>& set)
    {
        return listAll({text}, set);
    }
    // The job set-up and the first half of sheet 1, then body as the text stream writes it.
    std::string firstHalfThen(const std::string& body, const std::string& head)
    {
        return jobSetup() + leftHalf("*.TXT", 1, false) + crlf(head + body);
    }
    std::string firstHalfThen(const std::string& body)
    {
        return firstHalfThen(body, header(stamp, 1));
    }

    // Each case's text listed alone shows its line and trailer.
    void expectLines(const std::vector<EncodedCase>& cases);

    testsupport::WorkingFolder work{"encoded_listing_test"};
    bool pdfJob = false;  // the job is rendered as PDF: it carries every character
};

std::function<void(ListingSettings&)> in(TextEncoding encoding,
                                         std::function<void(ListingSettings&)> more = {})
{
    return [encoding, more](ListingSettings& settings) {
        settings.encoding = encoding;
        if (more)
            more(settings);
    };
}

struct EncodedCase {
    const char* what;
    TextEncoding encoding;
    std::string text;
    std::string line;  // what line 1 shows, LF for each line end written
    long long lines, characters;
    std::function<void(ListingSettings&)> more = {};
    std::string note = "";  // the trailer's codes note
};

void EncodedListing::expectLines(const std::vector<EncodedCase>& cases)
{
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list(c.text, in(c.encoding, c.more)), 0);
        EXPECT_EQ(output(), firstHalfThen(number(1) + c.line +
                                          trailer(stamp, c.lines, c.characters, c.note)));
    }
}

// The UTF-8 bytes of the characters that the cases use.
const std::string kEAcute = "\xC3\xA9";         // U+00E9, Windows Latin 1 0xE9
const std::string kEuro = "\xE2\x82\xAC";       // U+20AC, Windows Latin 1 0x80
const std::string kBox = "\xE2\x94\x80";        // U+2500, PC-8 0xC4
const std::string kAlpha = "\xCE\xB1";          // U+03B1, PC-8 0xE0
const std::string kCjk = "\xE4\xB8\xAD";        // U+4E2D = 20013, in no set
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600 = 128512, in no set

TEST_F(EncodedListing, EachEncodingShowsItsCharactersInTheirSymbolSetsOrAsCodePoints)
{
    const std::vector<EncodedCase> cases = {
        {"UTF-8: Latin-1 letter and euro in Windows Latin 1, box drawing and Greek in PC-8, "
         "CJK and emoji as code points, a malformed sequence and an overlong form byte by byte",
         TextEncoding::Utf8, kEAcute + kEuro + kBox + kAlpha + kCjk + kEmoji + "\xC3(" + "\xC0\xAF",
         kLatin1 + "\xE9\x80" + kPc8 + "\xC4\xE0" + code("20013") + code("128512") + code("195") +
             "(" + code("192") + code("175"),
         1, 10},
        {"UTF-8: surrogates and code points past U+10FFFF are malformed", TextEncoding::Utf8,
         "\xED\xA0\x80" + std::string("\xF4\x90\x80\x80"),
         code("237") + code("160") + code("128") + code("244") + code("144") + code("128") +
             code("128"),
         1, 7},
        {"UTF-8: a sequence that the file ends inside", TextEncoding::Utf8, "a\xE2\x82",
         "a" + code("226") + code("130"), 1, 3},
        {"UTF-8: C1 controls are code values", TextEncoding::Utf8, "\xC2\x80\xC2\x9F",
         code("128") + code("159"), 1, 2},
        {"Latin 1: its letters in Windows Latin 1, its C1 controls (no euro) as code values; "
         "the bytes of UTF-8 are characters of their own",
         TextEncoding::Latin1, "\xE9\x80\x9F\xC4\xB5" + std::string("\xC0\xAF") + kEAcute,
         kLatin1 + "\xE9" + code("128") + code("159") + "\xC4\xB5\xC0\xAF\xC3\xA9", 1, 9},
        {"code page 1252: euro and ellipsis in Windows Latin 1, its five unassigned bytes as "
         "code values",
         TextEncoding::Cp1252, "\xE9\x80\x85\x81\x8D\x8F\x90\x9D\xC0\xAF",
         kLatin1 + "\xE9\x80\x85" + code("129") + code("141") + code("143") + code("144") +
             code("157") + "\xC0\xAF",
         1, 10},
        {"code page 437: letters and the pound in Windows Latin 1, box drawing, Greek and "
         "mathematics in PC-8, each set selected where the other is in force",
         TextEncoding::Cp437, "\x82\xC4\xE0\xE1\x9C\xEE\xFB\xC3\xA9",
         kLatin1 + "\xE9" + kPc8 + "\xC4\xE0" + kLatin1 + "\xDF\xA3" + kPc8 + "\xEE\xFB\xC3\xA9", 1,
         9},
        {"nothing switches back for ASCII, and a set in force is not selected again",
         TextEncoding::Utf8, kEAcute + " a " + kBox + " b " + kBox + " " + kEAcute,
         kLatin1 + "\xE9 a " + kPc8 + "\xC4 b \xC4 " + kLatin1 + "\xE9", 1, 11},
        {"code page 1250: its letters in Windows Latin 2 where Windows Latin 1 lacks them, its "
         "five unassigned bytes as code values",
         TextEncoding::Cp1250, "\xEC\xE9\x9A\x81\xB9\xA5",
         kLatin2 + "\xEC" + kLatin1 + "\xE9\x9A" + code("129") + kLatin2 + "\xB9\xA5", 1, 6},
        {"UTF-8: Czech, Polish and Hungarian letters in Windows Latin 2", TextEncoding::Utf8,
         "t\xC5\x99"
         "ech \xC5\x82\xC3\xB3"
         "d\xC5\xBA \xC5\x91",
         "t" + kLatin2 + "\xF8" + "ech \xB3" + kLatin1 + "\xF3" + "d" + kLatin2 + "\x9F \xF5", 1,
         12},
        {"characters below 128 keep their classes", TextEncoding::Cp437, "\x01\ta\x7f",
         code("  1") + "   a" + code("127"), 1, 4},
        {"the mask applies to each byte before the decoding", TextEncoding::Utf8, kEAcute + "x",
         "C)x", 1, 3, [](ListingSettings& s) { s.charMask = 127; }},
        {"NEWLINE= matches characters below 128 only", TextEncoding::Latin1,
         "a\xE9"
         "b",
         "a" + kLatin1 + "\xE9" + "b", 1, 3, [](ListingSettings& s) { s.extraNewline = 0xE9; }},
        {"NEWLINE= below 128 still ends lines", TextEncoding::Utf8, kEAcute + "A" + kEAcute,
         kLatin1 + "\xE9\n" + number(2) + "\xE9", 2, 3,
         [](ListingSettings& s) { s.extraNewline = 'A'; }},
        {"the code points in hexadecimal, at least two digits", TextEncoding::Utf8,
         kCjk + kEmoji + "\xC2\x80", code("4E2D") + code("1F600") + code("80"), 1, 3,
         [](ListingSettings& s) { s.codesMode = 'h'; }, " (codes values hexadecimal)"},
        {"the code points in octal, at least three digits", TextEncoding::Utf8, kCjk + "\xC2\x80",
         code("47055") + code("200"), 1, 2, [](ListingSettings& s) { s.codesMode = 'o'; },
         " (codes values octal)"},
        {"CODES=none drops them", TextEncoding::Utf8, "a" + kCjk + "\xC3(" + kEAcute,
         "a(" + kLatin1 + "\xE9", 1, 5, [](ListingSettings& s) { s.codesMode = 'n'; },
         " (codes ignored)"},
    };
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list(c.text, in(c.encoding, c.more)), 0);
        EXPECT_EQ(output(), firstHalfThen(number(1) + c.line +
                                          trailer(stamp, c.lines, c.characters, c.note)));
        EXPECT_EQ(consoleText(), consoleLine(stamp, 1, c.lines, 1));
    }
}

TEST_F(EncodedListing, TheWrapAndTheTabStopsCountCharacters)
{
    const std::vector<EncodedCase> cases = {
        {"UTF-8: three two-byte letters fill a line of 3, the euro wraps", TextEncoding::Utf8,
         kEAcute + kEAcute + kEAcute + kEuro, kLatin1 + "\xE9\xE9\xE9\n =>  \x80", 1, 4,
         [](ListingSettings& s) { s.lineWidth = 3; }},
        {"Latin 1: the C1 control wraps", TextEncoding::Latin1, "\xE9\xE9\xE9\x80",
         kLatin1 + "\xE9\xE9\xE9\n =>  " + code("128"), 1, 4,
         [](ListingSettings& s) { s.lineWidth = 3; }},
        {"code page 1252: the euro wraps", TextEncoding::Cp1252, "\xE9\xE9\xE9\x80",
         kLatin1 + "\xE9\xE9\xE9\n =>  \x80", 1, 4, [](ListingSettings& s) { s.lineWidth = 3; }},
        {"code page 437: Greek after box drawing wraps", TextEncoding::Cp437, "\xC4\xC4\xC4\xE0",
         kPc8 + "\xC4\xC4\xC4\n =>  \xE0", 1, 4, [](ListingSettings& s) { s.lineWidth = 3; }},
        {"UTF-8: a malformed byte wraps as one character", TextEncoding::Utf8, "abc\xC0",
         "abc\n =>  " + code("192"), 1, 4, [](ListingSettings& s) { s.lineWidth = 3; }},
        {"a code point of 4 hex digits moves the column 6 on: WIDTH=6 wraps", TextEncoding::Utf8,
         kCjk + "a", code("4E2D") + "\n =>  a", 1, 2,
         [](ListingSettings& s) {
             s.lineWidth = 6;
             s.codesMode = 'h';
         },
         " (codes values hexadecimal)"},
        {"... WIDTH=7 does not", TextEncoding::Utf8, kCjk + "a", code("4E2D") + "a", 1, 2,
         [](ListingSettings& s) {
             s.lineWidth = 7;
             s.codesMode = 'h';
         },
         " (codes values hexadecimal)"},
        {"a decimal code point of 6 digits moves it 8 on", TextEncoding::Utf8, kEmoji + "a",
         code("128512") + "\n =>  a", 1, 2, [](ListingSettings& s) { s.lineWidth = 8; }},
        {"a tab after one letter of two bytes goes to the stop at column 5", TextEncoding::Utf8,
         kEAcute + "\tx", kLatin1 + "\xE9   x", 1, 3, [](ListingSettings& s) { s.tabWidth = 4; }},
        {"a tab after box drawing of three bytes likewise", TextEncoding::Utf8, kBox + kBox + "\tx",
         kPc8 + "\xC4\xC4  x", 1, 4, [](ListingSettings& s) { s.tabWidth = 4; }},
    };
    expectLines(cases);
}

TEST_F(EncodedListing, RawPrinterModeWritesThePrintableCharactersAsRead)
{
    // PRINTER=: no set selected, no code values, lines wrapped by characters.
    const auto raw = [](ListingSettings& s) {
        s.rawPrinter = 1;
        s.printerInit[0] = '\f';
        s.printerInit[1] = '\0';
        s.lineWidth = 3;
    };
    struct RawCase {
        TextEncoding encoding;
        std::string text, written;
    };
    const std::vector<RawCase> cases = {
        {TextEncoding::Utf8, kEAcute + kCjk + kBox + "\xC3(" + kEuro + "\x01" + kAlpha,
         kEAcute + kBox + "(\n" + kEuro + kAlpha},
        {TextEncoding::Cp437, "\x82\xC4\xE0\xE1", "\x82\xC4\xE0\n\xE1"},
        {TextEncoding::Latin1, "\xE9\x80\xC4\xB5", "\xE9\xC4\xB5"},
        {TextEncoding::Cp1252, "\x80\x81\x85\xE9", "\x80\x85\xE9"},
    };
    for (const RawCase& c : cases) {
        EXPECT_EQ(list(c.text, in(c.encoding, raw)), 0);
        EXPECT_EQ(output(), std::string("\f").append(crlf(c.written)));
    }
}

TEST_F(EncodedListing, ASetInForceLastsAcrossFilesAndHalvesUntilTheJobsReset)
{
    // Two files: the second one's letter finds Windows Latin 1 in force.
    EXPECT_EQ(listAll({kEAcute, "x" + kEAcute}, in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(),
              firstHalfThen(number(1) + kLatin1 + "\xE9" + trailer(stamp, 1, 1) + kRightMargins +
                            header(stamp, 1) + number(1) + "x\xE9" + trailer(stamp, 1, 2)));
    // A new job begins with none in force.
    EXPECT_EQ(list(kEAcute, in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + kLatin1 + "\xE9" + trailer(stamp, 1, 1)));
}

TEST_F(EncodedListing, WhatASheetOfTheNullDeviceSelectsDoesNotCountAtThePrinter)
{
    // HEIGHT=1, PAGES=O: lines 1 and 2 on sheet 1 (printed), 3 and 4 on sheet 2 (the null
    // device), 5 on sheet 3 (printed). Sheet 2 selects PC-8 for itself; the printer still
    // has Windows Latin 1, so sheet 3's box drawing selects PC-8 again.
    const std::string text = kEAcute + "\nx\n" + kBox + "\ny\n" + kBox;
    EXPECT_EQ(list(text, in(TextEncoding::Utf8,
                            [](ListingSettings& s) {
                                s.pageHeight = 1;
                                s.pagesMode = 'o';
                            })),
              0);
    EXPECT_EQ(output(),
              jobSetup() + leftHalf("*.TXT", 1, false) +
                  crlf(header(stamp, 1) + number(1) + kLatin1 + "\xE9") + kRightMargins +
                  crlf(header(stamp, 2) + number(2) + "x") + leftHalf("*.TXT", 3, true) +
                  crlf(header(stamp, 5) + number(5) + kPc8 + "\xC4" + trailer(stamp, 5, 9)));
}

TEST_F(EncodedListing, TheSuppressedSheetsTrackTheirOwnSet)
{
    // HEIGHT=1, PAGES=E, the null stream seen as a text: sheets 1 and 3 go there, sheet 2
    // to the printer. Sheet 1 selects PC-8 on the null stream, the printer then selects
    // Windows Latin 1 for itself, and sheet 3 finds PC-8 still in force on the null stream.
    std::string suppressed;
    const auto set = in(TextEncoding::Utf8, [](ListingSettings& s) {
        s.pageHeight = 1;
        s.pagesMode = 'e';
    });
    printed.clear();
    run.settings = ListingSettings{};
    run.settings.label = "*.TXT";
    set(run.settings);
    testsupport::resetPage(run);
    startJob(run.page, run.settings, run.nullSink);
    attachMemory(run.nullSink, suppressed, true);
    run.entry.hostPath = write("a.txt", kBox + "\n" + kBox + "\n" + kEAcute + "\nx\n" + kBox);
    EXPECT_EQ(listFile(run, run.entry), 0);
    streamFlush(run.nullSink);
    EXPECT_EQ(suppressed, kFrame + footer("*.TXT", 1) + kLeftMargins +
                              crlf(header(stamp, 1) + number(1) + kPc8 + "\xC4") + kRightMargins +
                              crlf(header(stamp, 2) + number(2) + "\xC4") + "\f" + kFrame +
                              footer("*.TXT", 3) + kLeftMargins +
                              crlf(header(stamp, 5) + number(5) + "\xC4" + trailer(stamp, 5, 9)));
    EXPECT_EQ(output(), jobSetup() + leftHalf("*.TXT", 2, false) +
                            crlf(header(stamp, 3) + number(3) + kLatin1 + "\xE9") + kRightMargins +
                            crlf(header(stamp, 4) + number(4) + "x") + "\f");
}

// The header of the stamp's file, with the name's bytes shown as the printer gets them.
std::string headerShowing(const Stamp& stamp, const std::string& shownName, long long halves)
{
    std::string text = header(stamp, halves);
    const std::string field = "      " + rjust(stamp.name, 8) + ".";
    return text.replace(text.find(field) + 6, field.size() - 7, shownName);
}

TEST_F(EncodedListing, NamesInHeadersAndTrailersAreShownInTheEncoding)
{
    // A name of 8 characters fills its field: 9 bytes in UTF-8, 8 shown.
    Stamp cafe;
    cafe.name = "CAFETI" + kEAcute + "R";
    stampEntry(cafe);
    Stamp shown = cafe;
    shown.name = "CAFETI\xE9R";  // 8 characters, as the fields count them
    EXPECT_EQ(list(kEAcute, in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + "\xE9" + "\n EOF:   \033&d3DCAFETI\xE9R.TXT  " +
                                          rjust(1, 5) + " lines, 1 characters\033&d@",
                                      headerShowing(shown, "CAFETI" + kLatin1 + "\xE9R", 1)));

    // Ten characters of 2 bytes each run 2 over: the blanks before "file page" shrink by 2.
    Stamp longName;
    longName.name.clear();
    for (int i = 0; i < 10; ++i)
        longName.name += "\xC3\x89";  // U+00C9
    stampEntry(longName);
    shown = longName;
    shown.name = std::string(10, '\xC9');
    shown.blanksBeforeFilePage = 10;  // 12, less the 2 characters the name runs over
    EXPECT_EQ(list("a", in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + "a\n EOF:   \033&d3D" + std::string(10, '\xC9') +
                                          ".TXT  " + rjust(1, 5) + " lines, 1 characters\033&d@",
                                      headerShowing(shown, kLatin1 + std::string(10, '\xC9'), 1)));

    // Characters that no set holds, and malformed bytes, as '?'; box drawing in PC-8; the
    // trailer selects again where the text changed the set.
    Stamp odd;
    odd.name = kCjk + "\xC3" + kBox;
    stampEntry(odd);
    shown = odd;
    shown.name = "??\xC4";
    EXPECT_EQ(list(kEAcute, in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(),
              firstHalfThen(number(1) + kLatin1 + "\xE9" + "\n EOF:   \033&d3D     ??" + kPc8 +
                                "\xC4.TXT  " + rjust(1, 5) + " lines, 1 characters\033&d@",
                            headerShowing(shown, "     ??" + kPc8 + "\xC4", 1)));

    // Code page 437: the name's bytes are its characters.
    Stamp cp437;
    cp437.name = "\x82T\xC4";
    stampEntry(cp437);
    EXPECT_EQ(list("a", in(TextEncoding::Cp437)), 0);
    EXPECT_EQ(output(),
              firstHalfThen(number(1) + "a\n EOF:   \033&d3D     " + kLatin1 + "\xE9T" + kPc8 +
                                "\xC4.TXT  " + rjust(1, 5) + " lines, 1 characters\033&d@",
                            headerShowing(cp437, "     " + kLatin1 + "\xE9T" + kPc8 + "\xC4", 1)));
}

TEST_F(EncodedListing, TheFooterLabelCountsCharactersInItsField)
{
    const std::string banner = "tarnel version C";
    struct LabelCase {
        const char* what;
        size_t letters;       // the label: this many é, two bytes each in UTF-8
        size_t shownLetters;  // the characters the footer shows of it
        size_t bannerField;   // what remains of the banner's 78 positions
    };
    const std::vector<LabelCase> cases = {
        {"40 letters fit the 75 positions", 40, 40, 78},
        {"80 letters take 5 positions of the banner's", 80, 80, 73},
        {"150 letters: 137 shown, the banner in its own 16", 150, 137, 16},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string label;
        for (size_t i = 0; i < c.letters; ++i)
            label += kEAcute;
        EXPECT_EQ(
            list("a", in(TextEncoding::Utf8, [&label](ListingSettings& s) { s.label = label; })),
            0);
        const std::string padding(c.shownLetters < 75 ? 75 - c.shownLetters : 0, ' ');
        const std::string footerShown = "      " + kLatin1 + std::string(c.shownLetters, '\xE9') +
                                        padding + " page " + ljust("1", 5) + " " +
                                        rjust(banner, c.bannerField);
        EXPECT_EQ(output(), jobSetup() + kFrame + footerShown + kLeftMargins +
                                crlf(header(stamp, 1) + number(1) + "a" + trailer(stamp, 1, 1)));
    }
}

struct CheckCase {
    const char* what;
    std::string text;
    bool utf8;
    std::function<void(ListingSettings&)> settings = [](ListingSettings&) {};
};

TEST_F(EncodedListing, WithNoEncodingTheListingChecksForUtf8Text)
{
    const std::string ascii(65535, 'a');  // the rest of the 64 KiB read buffer
    const std::vector<CheckCase> cases = {
        {"ASCII alone", "abc\n", false},
        {"a Latin-1 letter", "caf" + kEAcute + "\n", true},
        {"euro, box drawing, Greek, CJK, emoji", kEuro + kBox + kAlpha + kCjk + kEmoji, true},
        {"a malformed sequence", kEAcute + "\xC3(", false},
        {"an overlong form", kEAcute + "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"a sequence that the file ends inside", kEAcute + "\xE2\x82", false},
        {"a sequence that byte 26 ends", kEAcute + "\xE2\x82\x1A\xAC", false},
        {"malformed bytes behind byte 26 are not read", kEAcute + "\x1A\xC0", true},
        {"the bytes as read, before the mask", kEAcute, true,
         [](ListingSettings& s) { s.charMask = 127; }},
        {"a stray byte that the mask makes a line end behind text", kEAcute + "ab\x8A", false,
         [](ListingSettings& s) { s.charMask = 127; }},
        {"a stray byte that the mask makes a tab behind a line end", kEAcute + "\n\t\x89", false,
         [](ListingSettings& s) { s.charMask = 127; }},
        {"the bytes as read, not as NEWLINE= sees them", kEAcute, true,
         [](ListingSettings& s) { s.extraNewline = 0xC3; }},
        {"also on a raw printer", kEAcute, true, [](ListingSettings& s) { s.rawPrinter = 1; }},
        {"a sequence across the read buffers", ascii + kEAcute + "x", true},
        {"a three-byte sequence across the read buffers", ascii.substr(1) + kEuro, true},
        {"a sequence broken at the next buffer's start", ascii + "\xC3" + "a", false},
        {"a malformed byte at the next buffer's start, the last one ending in a sequence",
         ascii.substr(1) + kEAcute + "\xC0", false},
        {"a malformed byte behind a CR LF across the read buffers",
         ascii.substr(2) + kEAcute + "\r\n\xC0", false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list(c.text, c.settings), 0);
        EXPECT_EQ(run.utf8Listed, c.utf8);
    }
    EXPECT_EQ(list(kEAcute, in(TextEncoding::Utf8)), 0);
    EXPECT_FALSE(run.utf8Listed) << "never with an encoding named";
    EXPECT_EQ(list(kEAcute, in(TextEncoding::Latin1)), 0);
    EXPECT_FALSE(run.utf8Listed);
}

TEST_F(EncodedListing, ACharacterAcrossTheReadBuffersIsOneCharacter)
{
    // Lines of 19 characters up to the last bytes of the first 64 KiB read (the last one
    // on row 34 of its half, so that the trailer follows); then é whose second byte is the
    // first of the next read.
    const std::string line = "abcdefghijklmnopqrs\n";
    std::string text;
    while (text.size() + line.size() <= 65535)
        text += line;
    text += std::string(65535 - text.size(), 'x');
    const size_t lines = text.size() / line.size() + 1;
    const std::string tail = text.substr(text.size() - 15);
    EXPECT_EQ(list(text + kEAcute + "y", in(TextEncoding::Utf8)), 0);
    const std::string expected = crlf(
        number(static_cast<long long>(lines)) + tail + kLatin1 + "\xE9y" +
        trailer(stamp, static_cast<long long>(lines), static_cast<long long>(text.size()) + 2));
    ASSERT_GE(output().size(), expected.size());
    EXPECT_EQ(output().substr(output().size() - expected.size()), expected);
}

// The Unicode set, its column width and UTF-8 text parsing; the way back to an 8-bit set.
const std::string kUnicode = "\033(18N\033&k7H\033&t83P";
const std::string kLatin1Again = kLatin1 + "\033&t0P";
const std::string kPc8Again = kPc8 + "\033&t0P";

struct ScriptCase {
    const char* what;
    std::string text;
    std::string pdf;  // line 1 of a job rendered as PDF
    std::string pcl;  // and of a PCL job
    long long characters;
    std::function<void(ListingSettings&)> more = {};
};

TEST_F(EncodedListing, AJobRenderedAsPdfCarriesEveryScriptAPclJobItsCodeValues)
{
    const std::vector<ScriptCase> cases = {
        {"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442",
         kUnicode + "\u041F\u0440\u0438\u0432\u0435\u0442",
         code("1055") + code("1088") + code("1080") + code("1074") + code("1077") + code("1090"),
         6},
        {"all of Greek: PC-8's letters in PC-8, the others in the Unicode set",
         "\u03B1\u03B2\u0393\u03A9\u03BB",
         kPc8 + "\xE0" + kUnicode + "\u03B2" + kPc8Again + "\xE2\xEA" + kUnicode + "\u03BB",
         kPc8 + "\xE0" + code("946") + "\xE2\xEA" + code("955"), 5},
        {"Czech: Windows Latin 2 on both", "\u0159\u00E1\u010D",
         kLatin2 + "\xF8" + kLatin1 + "\xE1" + kLatin2 + "\xE8",
         kLatin2 + "\xF8" + kLatin1 + "\xE1" + kLatin2 + "\xE8", 3},
        {"CJK: two columns each, the character and a blank; the tab counts them", "\u4E2D\u6587\tx",
         // From column 5 to the stop at 9; the code values end at column 15, the tab at 17.
         kUnicode + "\u4E2D \u6587     x", code("20013") + code("25991") + "  x", 4,
         [](ListingSettings& s) { s.tabWidth = 8; }},
        {"Hebrew and Arabic, one column each", "\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645",
         kUnicode + "\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645",
         code("1513") + code("1500") + code("1493") + code("1501") + " " + code("1587") +
             code("1604") + code("1575") + code("1605"),
         9},
        {"an emoji shown as emoji: two columns", "\U0001F600x", kUnicode + "\U0001F600 x",
         code("128512") + "x", 2},
        {"a combining accent: no column, on its base after a backspace", "e\u0301x",
         "e" + kUnicode + "\b\u0301x", "e" + code("769") + "x", 3},
        {"a joiner and a variation selector take none either", "\u2764\uFE0F\u200D",
         kUnicode + "\u2764\b\uFE0F\b\u200D", code("10084") + code("65039") + code("8205"), 3},
        {"C1 controls stay code values, a set's character after the Unicode set selects one "
         "byte a character again",
         "\u00A0\u0416\u0085\u00E9\u2500",
         kLatin1 + "\xA0" + kUnicode + "\u0416" + code("133") + kLatin1Again + "\xE9" + kPc8 +
             "\xC4",
         kLatin1 + "\xA0" + code("1046") + code("133") + "\xE9" + kPc8 + "\xC4", 5},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool pdf : {true, false}) {
            pdfJob = pdf;
            EXPECT_EQ(list(c.text, in(TextEncoding::Utf8, c.more)), 0);
            EXPECT_EQ(output(), firstHalfThen(number(1) + (pdf ? c.pdf : c.pcl) +
                                              trailer(stamp, 1, c.characters)))
                << (pdf ? "PDF" : "PCL");
        }
    }
}

TEST_F(EncodedListing, TheWrapFollowsUnicodesColumns)
{
    pdfJob = true;
    const std::vector<EncodedCase> cases = {
        {"a wide character with one column left wraps first", TextEncoding::Utf8, "ab\u4E2D",
         "ab\n =>  " + kUnicode + "\u4E2D ", 1, 3, [](ListingSettings& s) { s.lineWidth = 3; }},
        {"... with two left it fits", TextEncoding::Utf8, "a\u4E2Db",
         "a" + kUnicode + "\u4E2D \n =>  b", 1, 3, [](ListingSettings& s) { s.lineWidth = 3; }},
        {"at a line's first column it is written all the same", TextEncoding::Utf8, "\u4E2D\u4E2D",
         kUnicode + "\u4E2D \n =>  \u4E2D ", 1, 2, [](ListingSettings& s) { s.lineWidth = 1; }},
        {"a combining mark on the line's last character does not wrap", TextEncoding::Utf8,
         "abc\u0301d", "abc" + kUnicode + "\b\u0301\n =>  d", 1, 5,
         [](ListingSettings& s) { s.lineWidth = 3; }},
    };
    expectLines(cases);
}

TEST_F(EncodedListing, ACodeValueThatWouldPassTheLineWidthWrapsWhole)
{
    const auto width = [](int lineWidth, char codes = 'd') {
        return [lineWidth, codes](ListingSettings& s) {
            s.lineWidth = static_cast<int16_t>(lineWidth);
            s.codesMode = codes;
        };
    };
    const std::string hex = " (codes values hexadecimal)";
    const std::vector<EncodedCase> cases = {
        {"4 hex digits from column 3 end at the line width 6", TextEncoding::Utf8, "ab\u4E2D",
         "ab" + code("4E2D"), 1, 3, width(6, 'h'), hex},
        {"from column 4 they would pass it: the line wraps first", TextEncoding::Utf8, "abc\u4E2D",
         "abc\n =>  " + code("4E2D"), 1, 4, width(6, 'h'), hex},
        {"a value longer than the line at column 1 is written all the same", TextEncoding::Utf8,
         "\U0001F600a", code("128512") + "\n =>  a", 1, 2, width(3)},
        {"a control character's value too", TextEncoding::Latin1, "abc\x01",
         "abc\n =>  " + code("  1"), 1, 4, width(5)},
        {"... in its field of 2 hexadecimal positions", TextEncoding::Latin1, "abc\x01",
         "abc" + code(" 1"), 1, 4, width(5, 'h'), hex},
        {"a NUL stays exempt from the wrap", TextEncoding::Latin1, std::string("abc\0", 4),
         "abc" + code("  0"), 1, 4, width(4)},
        {"a malformed byte's value", TextEncoding::Utf8, "abc\xC0", "abc\n =>  " + code("192"), 1,
         4, width(4)},
    };
    expectLines(cases);
    // With no encoding the value may print past the line width, as before.
    EXPECT_EQ(list("abc\x01", width(4)), 0);
    EXPECT_EQ(output(), firstHalfThen(number(1) + "abc" + code("  1") + trailer(stamp, 1, 4)));
}

TEST_F(EncodedListing, InAJobRenderedAsPdfANamesCharactersAreThemselves)
{
    Stamp cjk;
    cjk.name = "\u4E2D\u6587";  // two characters of two columns each
    stampEntry(cjk);
    Stamp shown = cjk;
    shown.name = "\u4E2D \u6587 ";  // as the printer gets them, four columns
    pdfJob = true;
    EXPECT_EQ(list("a", in(TextEncoding::Utf8)), 0);
    EXPECT_EQ(output(),
              // The trailer finds the Unicode set still in force.
              firstHalfThen(number(1) + "a\n EOF:   \033&d3D    \u4E2D \u6587 " + ".TXT  " +
                                rjust(1, 5) + " lines, 1 characters\033&d@",
                            headerShowing(shown, "    " + kUnicode + "\u4E2D \u6587 ", 1)));
    pdfJob = false;
    EXPECT_EQ(list("a", in(TextEncoding::Utf8)), 0);
    shown.name = "??";
    EXPECT_EQ(output(), firstHalfThen(number(1) + "a\n EOF:   \033&d3D      ??.TXT  " +
                                          rjust(1, 5) + " lines, 1 characters\033&d@",
                                      headerShowing(shown, "      ??", 1)));
}

}  // namespace
