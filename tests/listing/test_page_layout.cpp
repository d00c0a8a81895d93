// Page layout: job set-up and reset, sheet frames, half margins, header lines, line
// numbers and the routing of sheets to the printer or the null stream.
#include "listing/page_layout.h"

#include "pcl_expect.h"

#include <string>
#include <vector>

namespace {

using namespace pcl;

class PageLayout : public PageFixture {};

struct SetupCase {
    int topMargin;
    int copies;
    char feedMode;
    std::string tail;  // what follows the fixed set-up
};

TEST_F(PageLayout, JobSetupCarriesTopMarginCopiesAndFeed)
{
    const std::vector<SetupCase> cases = {
        {3, 1, 'n', ""},
        {0, 2, 'n', "\033&l2X"},
        {7, 254, 'm', "\033&l254X\033&l2H"},
        {3, -5, 'm', "\033&l2H"},  // signed comparison: no copies command
    };
    for (const SetupCase& c : cases) {
        std::string bytes;
        attachPrinterMemory(run.printer, bytes);
        run.settings.topMargin = static_cast<int16_t>(c.topMargin);
        run.settings.copies = static_cast<int16_t>(c.copies);
        run.settings.feedMode = c.feedMode;
        startJob(run.page, run.settings, run.nullSink);
        streamFlush(run.printer.stream);
        EXPECT_EQ(bytes, jobSetup(c.topMargin) + c.tail) << c.topMargin << " " << c.copies;
        EXPECT_EQ(run.page.printerStream, &run.printer.stream);
        EXPECT_EQ(run.page.nullStream, &run.nullSink);
    }
}

TEST_F(PageLayout, DefaultSetupAndResetAreExactBytes)
{
    startJob(run.page, run.settings, run.nullSink);
    endJob(run.page, run.settings);
    EXPECT_EQ(output(), std::string("\033E\033&l1O\033(s17H\033&l5.14c3e71F\033(s-3B\033&k7H\r"
                                    "\033E"));
}

TEST_F(PageLayout, RawModeSendsOnlyTheInitTextUpToItsNul)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(1, '\f'), "\f"},
        {"\033E", "\033E"},
        {"", ""},
        {std::string("AB\0CD", 5), "AB"},
    };
    for (const auto& [init, sent] : cases) {
        std::string bytes;
        attachPrinterMemory(run.printer, bytes);
        run.settings.rawPrinter = 1;
        std::fill(std::begin(run.settings.printerInit), std::end(run.settings.printerInit), '\0');
        std::copy(init.begin(), init.end(), run.settings.printerInit);
        startJob(run.page, run.settings, run.nullSink);
        endJob(run.page, run.settings);
        streamFlush(run.printer.stream);
        EXPECT_EQ(bytes, sent + sent);
    }
}

TEST_F(PageLayout, FirstHalfDrawsFrameFooterMarginsAndHeader)
{
    startJob(run.page, run.settings, run.nullSink);
    newPageHalf(run.page, run.settings, run.entry);
    const std::string headerLine = "\033&a0R\r" + std::string(13, ' ') +
                                   "A.TXT last modified 14:25 07/04/90    123 bytes" +
                                   std::string(12, ' ') + "file page 1\r\n";
    const std::string footerLine = "      *.TXT" + std::string(70, ' ') + " page 1     " +
                                   std::string(62, ' ') + "tarnel version C";
    EXPECT_EQ(output(), jobSetup() + kFrame + footerLine + "\0339\033&a87m1L\r" + headerLine);
    EXPECT_EQ(run.page.column, 1);
    EXPECT_EQ(run.page.halfLine, 1);
    EXPECT_EQ(run.page.jobHalves, 1);
    EXPECT_EQ(run.page.sheetNumber, 1);
    EXPECT_EQ(run.page.fileHalves, 1);
}

TEST_F(PageLayout, RightHalfSetsItsMarginsAndNextSheetBeginsWithFormFeed)
{
    startJob(run.page, run.settings, run.nullSink);
    newPageHalf(run.page, run.settings, run.entry);
    newPageHalf(run.page, run.settings, run.entry);
    newPageHalf(run.page, run.settings, run.entry);
    EXPECT_EQ(output(), jobSetup() + leftHalf("*.TXT", 1, false) + crlf(header(stamp, 1)) +
                            kRightMargins + crlf(header(stamp, 2)) + leftHalf("*.TXT", 2, true) +
                            crlf(header(stamp, 3)));
    EXPECT_EQ(run.page.sheetNumber, 2);
}

TEST_F(PageLayout, NewLineNumbersLinesAndBeginsAHalfWhenFull)
{
    run.settings.pageHeight = 3;
    startJob(run.page, run.settings, run.nullSink);
    run.page.halfLine = run.settings.pageHeight;  // as a file is opened
    for (int i = 0; i < 4; ++i)
        newLine(run.page, run.settings, run.entry);
    EXPECT_EQ(output(),
              jobSetup() + leftHalf("*.TXT", 1, false) +
                  crlf(header(stamp, 1) + number(1) + "\n" + number(2) + "\n" + number(3)) +
                  kRightMargins + crlf(header(stamp, 2) + number(4)));
    EXPECT_EQ(run.page.lineNumber, 4);
    EXPECT_EQ(run.page.halfLine, 1);
}

TEST_F(PageLayout, LineNumbersAreWide)
{
    startJob(run.page, run.settings, run.nullSink);
    run.page.halfLine = 1;
    run.page.lineNumber = 99999;
    newLine(run.page, run.settings, run.entry);
    EXPECT_EQ(output(), jobSetup() + "\r\n100000 ");
}

struct RoutingCase {
    char pagesMode;
    unsigned startPage, stopPage;
    std::vector<unsigned> printedSheets;
};

TEST_F(PageLayout, SheetsGoToThePrinterByParityAndRange)
{
    const std::vector<RoutingCase> cases = {
        {'a', 1, 65535, {1, 2, 3, 4, 5, 6}},
        {'o', 1, 65535, {1, 3, 5}},
        {'e', 1, 65535, {2, 4, 6}},
        {'a', 3, 4, {3, 4}},
        {'o', 2, 5, {3, 5}},
        {'e', 1, 4, {2, 4}},
        {'a', 5, 3, {}},
    };
    for (const RoutingCase& c : cases) {
        std::string bytes;
        attachPrinterMemory(run.printer, bytes);
        testsupport::resetPage(run);
        run.settings.pagesMode = c.pagesMode;
        run.settings.startPage = static_cast<uint16_t>(c.startPage);
        run.settings.stopPage = static_cast<uint16_t>(c.stopPage);
        startJob(run.page, run.settings, run.nullSink);
        for (int half = 0; half < 12; ++half)
            newPageHalf(run.page, run.settings, run.entry);
        streamFlush(run.printer.stream);

        // Each printed sheet: frame, both halves, and the form feed that the next sheet
        // writes to the stream of the sheet it ends (none after sheet 6).
        std::string expected = jobSetup();
        for (unsigned sheet : c.printedSheets) {
            expected += leftHalf("*.TXT", sheet, false) + crlf(header(stamp, 2 * sheet - 1)) +
                        kRightMargins + crlf(header(stamp, 2 * sheet));
            if (sheet < 6)
                expected += "\f";
        }
        EXPECT_EQ(bytes, expected) << c.pagesMode << " " << c.startPage << "-" << c.stopPage;
        EXPECT_EQ(run.page.sheetNumber, 6);
        EXPECT_EQ(run.page.jobHalves, 12);
        EXPECT_EQ(run.page.fileHalves, 12);
    }
}

TEST_F(PageLayout, CountersWrapAsTheirFieldsDo)
{
    startJob(run.page, run.settings, run.nullSink);
    // jobHalves is signed 16-bit: 32767 + 1 is -32768, an even count, so a right half.
    run.page.jobHalves = 32767;
    newPageHalf(run.page, run.settings, run.entry);
    EXPECT_EQ(run.page.jobHalves, -32768);
    EXPECT_EQ(output(), jobSetup() + kRightMargins + crlf(header(stamp, 1)));

    // sheetNumber is wide: after 65535 comes 65536, printed under its true number.
    printed.clear();
    run.page.jobHalves = 0;
    run.page.sheetNumber = 65535;
    newPageHalf(run.page, run.settings, run.entry);
    EXPECT_EQ(run.page.sheetNumber, 65536);
    EXPECT_EQ(run.page.currentStream, run.page.printerStream);
    EXPECT_EQ(output(), "\f" + leftHalf("*.TXT", 65536, false) + crlf(header(stamp, 2)));
}

// Without STOP= there is no last sheet; with it, sheets past it are not printed.
TEST_F(PageLayout, OnlyAStopGivenEndsThePrintedRange)
{
    struct Case {
        uint16_t startPage, stopPage;
        int64_t sheet;
        bool printed;
    };
    const Case cases[] = {
        // the default stop is no limit
        {1, 65535, 65535, true},
        {1, 65535, 65536, true},
        {1, 65535, 1000000, true},
        {3, 65535, 70000, true},
        {3, 65535, 2, false},
        // STOP=32767
        {1, 32767, 32767, true},
        {1, 32767, 32768, false},
        {1, 32767, 65537, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sheet) + " in " + std::to_string(c.startPage) + "-" +
                     std::to_string(c.stopPage));
        run.settings.startPage = c.startPage;
        run.settings.stopPage = c.stopPage;
        startJob(run.page, run.settings, run.nullSink);
        run.page.sheetNumber = c.sheet - 1;
        newPageHalf(run.page, run.settings, run.entry);
        EXPECT_EQ(run.page.sheetNumber, c.sheet);
        EXPECT_EQ(run.page.currentStream, c.printed ? run.page.printerStream : run.page.nullStream);
    }
}

TEST_F(PageLayout, HeaderFieldsAreWrittenWholeAndTheFooterLabelFits)
{
    Stamp wide;
    wide.name = "LONGFILENAME";
    wide.extension = "HTML";
    wide.hour = 9;
    wide.minute = 5;
    wide.month = 1;
    wide.day = 2;
    wide.year = 20;  // 2000 shows as 00
    wide.size = 12345678;
    wide.blanksBeforeFilePage = 5;  // twelve less the name's 4, the extension's 1, the size's 2
    stampEntry(wide);
    run.settings.label = std::string(80, 'L');
    startJob(run.page, run.settings, run.nullSink);
    newPageHalf(run.page, run.settings, run.entry);
    // The label's 5 over its field come out of the banner's 62 blanks.
    EXPECT_EQ(output(), jobSetup() + kFrame + "      " + std::string(80, 'L') + " page 1     " +
                            std::string(57, ' ') + "tarnel version C" + kLeftMargins + kRowZero +
                            "      LONGFILENAME.HTML last modified 09:05 01/02/00 12345678 bytes" +
                            std::string(5, ' ') + "file page 1\r\n");  // 12 blanks less 4 + 1 + 2
}

// A footer is "      ", the label in 75, " page ", the sheet number in 5, " " and the
// banner in 78: 171 characters. A longer label or sheet number takes its overrun from the
// banner's 62 blanks; a label longer still is cut, and the banner always ends the footer.
TEST_F(PageLayout, FooterLabelsTakeTheBannersBlanksThenAreCut)
{
    const std::string banner = "tarnel version C";
    struct Case {
        std::string label;
        int64_t sheet;
        std::string footer;  // worked out by hand
    };
    const std::string cut = std::string(130, 'A') + "1234567";  // 137 characters
    const Case cases[] = {
        {"", 1, "      " + std::string(75, ' ') + " page 1     " + std::string(62, ' ') + banner},
        {std::string(75, 'L'), 2,
         "      " + std::string(75, 'L') + " page 2     " + std::string(62, ' ') + banner},
        {std::string(76, 'L'), 3,
         "      " + std::string(76, 'L') + " page 3     " + std::string(61, ' ') + banner},
        {cut, 4, "      " + cut + " page 4     " + banner},
        {cut + "89", 5, "      " + cut + " page 5     " + banner},
        {std::string(500, 'x'), 6, "      " + std::string(137, 'x') + " page 6     " + banner},
        {"*.C", 99999,
         "      *.C" + std::string(72, ' ') + " page 99999 " + std::string(62, ' ') + banner},
        {"*.C", 123456,
         "      *.C" + std::string(72, ' ') + " page 123456 " + std::string(61, ' ') + banner},
        {cut, 1234567, "      " + cut.substr(0, 135) + " page 1234567 " + banner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.label.size()) + " " + std::to_string(c.sheet));
        ASSERT_LE(c.footer.size(), 171u);
        printed.clear();
        run.settings.label = c.label;
        startJob(run.page, run.settings, run.nullSink);
        run.page.sheetNumber = c.sheet - 1;
        newPageHalf(run.page, run.settings, run.entry);
        EXPECT_EQ(output(), jobSetup() + (c.sheet > 1 ? "\f" : "") + kFrame + c.footer +
                                kLeftMargins + crlf(header(stamp, run.page.fileHalves)));
    }
}

// The year shows in its two positions: the year modulo 100, with a leading zero.
TEST_F(PageLayout, HeaderYearsAreTwoDigits)
{
    const std::pair<int, std::string> cases[] = {{0, "80"},   {10, "90"},  {19, "99"},
                                                 {20, "00"},  {29, "09"},  {46, "26"},
                                                 {119, "99"}, {120, "00"}, {127, "07"}};
    for (const auto& [year, shown] : cases) {
        SCOPED_TRACE(year);
        Stamp dated;
        dated.year = year;
        stampEntry(dated);
        printed.clear();
        startJob(run.page, run.settings, run.nullSink);
        run.page.jobHalves = 1;  // a right half: margins and header only
        newPageHalf(run.page, run.settings, run.entry);
        EXPECT_NE(output().find(" last modified 14:25 07/04/" + shown + "    123 bytes "),
                  std::string::npos)
            << output();
    }
}

// Each half shows the label and the file of its own moment, also when only one field
// changed since the half before.
TEST_F(PageLayout, EachHalfShowsTheLabelAndFileOfItsMoment)
{
    std::vector<Stamp> stamps(8);
    stamps[1].name = "B";
    stamps[2].extension = "C";
    stamps[3].hour = 15;
    stamps[4].minute = 26;
    stamps[5].month = 8;
    stamps[6].day = 5;
    stamps[7].year = 11;
    Stamp sized;
    sized.size = 124;
    stamps.push_back(sized);
    stamps.push_back(Stamp{});  // back to the first
    run.settings.label = "*.TXT";
    startJob(run.page, run.settings, run.nullSink);
    std::string expected = jobSetup();
    for (size_t i = 0; i < stamps.size(); ++i) {
        stampEntry(stamps[i]);
        const unsigned sheet = static_cast<unsigned>(i / 2 + 1);
        if (i % 2 == 0) {
            run.settings.label = i % 4 == 0 ? "*.TXT" : "OTHER";
            expected += leftHalf(run.settings.label, sheet, i > 0);
        } else {
            expected += kRightMargins;
        }
        expected += crlf(header(stamps[i], static_cast<long long>(i + 1)));
        newPageHalf(run.page, run.settings, run.entry);
    }
    EXPECT_EQ(output(), expected);
}

// Fields that run over their widths take their room from the twelve blanks before
// "file page", down to one, so that the page-half number stays on the row.
TEST_F(PageLayout, LongNamesShrinkTheBlanksBeforeTheHalfNumber)
{
    struct Case {
        std::string name, extension;
        long long size;
        size_t blanks;
    };
    const Case cases[] = {
        {"ABCDEFGH", "TXT", 123456, 12},  // every field fits
        {"A", "", 0, 12},
        {"VERY_LONG_FILENAME", "C", 123, 2},  // 10 over
        {"ABCDEFGHIJKLMNOP", "TXT", 5, 4},    // a 20-character name: 8 over
        {"ABCDEFGHIJKLMNOPQRST", "", 5, 1},   // 12 over: one blank stays
        {std::string(40, 'N'), "LONGEXT", 1, 1},
        {"A", "JAVA", 1234567, 10},  // 1 + 1 over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "." + c.extension);
        Stamp s;
        s.name = c.name;
        s.extension = c.extension;
        s.size = c.size;
        stampEntry(s);
        printed.clear();
        startJob(run.page, run.settings, run.nullSink);
        run.page.jobHalves = 1;  // a right half: margins and header only
        run.page.fileHalves = 2;
        newPageHalf(run.page, run.settings, run.entry);
        EXPECT_EQ(output(), jobSetup() + kRightMargins + kRowZero + "      " + rjust(c.name, 8) +
                                "." + ljust(c.extension, 3) + " last modified 14:25 07/04/90 " +
                                rjust(c.size, 6) + " bytes" + std::string(c.blanks, ' ') +
                                "file page 3\r\n");
    }
}

TEST_F(PageLayout, ZeroSizeShowsOneDigitInSixPositions)
{
    Stamp empty;
    empty.size = 0;
    stampEntry(empty);
    startJob(run.page, run.settings, run.nullSink);
    run.page.jobHalves = 1;  // next half is a right half: no frame
    newPageHalf(run.page, run.settings, run.entry);
    EXPECT_NE(output().find("07/04/90      0 bytes "), std::string::npos);
}

TEST_F(PageLayout, RawModeHalvesArePlainPagesSeparatedByFormFeeds)
{
    run.settings.rawPrinter = 1;
    run.settings.pageHeight = 2;
    startJob(run.page, run.settings, run.nullSink);
    run.page.halfLine = run.settings.pageHeight;
    for (int i = 0; i < 5; ++i)
        newLine(run.page, run.settings, run.entry);
    endJob(run.page, run.settings);
    // Init, page 1 (lines 1, 2), page 2 (3, 4), page 3 (5), init again.
    EXPECT_EQ(output(), "\f\r\n\f\r\n\f\f");
    EXPECT_EQ(run.page.sheetNumber, 2);
    EXPECT_EQ(run.page.lineNumber, 5);
}

}  // namespace
