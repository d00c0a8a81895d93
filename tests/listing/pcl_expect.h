// Expected printer bytes of tarnel, composed from the PCL sequences of the page layout
// and the listing formatter, and a fixture that runs the page layout in memory.
#pragma once

#include "listing/listing_run.h"
#include "listing/page_layout.h"
#include "tests/support/memory_run.h"
#include "tests/support/text_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pcl {

using testsupport::ljust;
using testsupport::rjust;
inline std::string rjust(long long value, size_t width)
{
    return rjust(std::to_string(value), width);
}

// What a DOS text stream makes of the bytes: every LF as CR LF.
inline std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline std::string jobSetup(int topMargin = 3)
{
    return "\033E\033&l1O\033(s17H\033&l5.14c" + std::to_string(topMargin) +
           "e71F\033(s-3B\033&k7H\r";
}

// The frame of every sheet, row by row: margins 174 and 1 and raster graphics at 300
// dots per inch from the page's left edge; the header bar (15 % gray, 3132 by 33 dots at
// 0, 0); the footer bar at 0, 2245; the left bar (106 by 2250 at 0, 0); the middle bar at
// 1522, 0; the end of raster graphics; the print position at the footer row 70.
inline const std::string kFrame =
    std::string("\033&a174m1L\r\033*t300R\033*r0A\r") +
    "\033*c15g3132a33B\033*p0X\033*p0Y\033*c2P\r" + "\033*p0x2245Y\033*c2P\r" +
    "\033*c106a2250B\033*p0x0Y\033*c2P\r" + "\033*p1522x0Y\033*c2P\r" + "\033*rB\r" + "\033&a70R\r";
inline const std::string kLeftMargins = "\0339\033&a87m1L\r";
inline const std::string kRightMargins = "\0339\033&a174m88L\r";
inline const std::string kRowZero = "\033&a0R\r";

inline std::string footer(const std::string& label, unsigned sheet)
{
    return "      " + ljust(label, 75) + " page " + ljust(std::to_string(sheet), 5) + " " +
           rjust(std::string("tarnel version C"), 78);
}

// The start of a left half: the previous sheet's form feed, the frame, the footer and
// the left margins.
inline std::string leftHalf(const std::string& label, unsigned sheet, bool formFeed)
{
    return (formFeed ? "\f" : "") + kFrame + footer(label, sheet) + kLeftMargins;
}

struct Stamp {
    std::string name = "A";
    std::string extension = "TXT";
    int hour = 14, minute = 25, month = 7, day = 4, year = 10;
    long long size = 123;
    // Twelve where name, extension and size fit their fields; a stamp whose fields run
    // over says how many by hand.
    size_t blanksBeforeFilePage = 12;
};

inline std::string two(int value)
{
    std::string text = value < 10 ? "0" : "";
    return text.append(std::to_string(value));
}

inline std::string header(const Stamp& s, long long fileHalves)
{
    return kRowZero + "      " + rjust(s.name, 8) + "." + ljust(s.extension, 3) +
           " last modified " + two(s.hour) + ":" + two(s.minute) + " " + two(s.month) + "/" +
           two(s.day) + "/" + two((s.year + 80) % 100) + " " + rjust(s.size, 6) + " bytes" +
           std::string(s.blanksBeforeFilePage, ' ') + "file page " + std::to_string(fileHalves) +
           "\n";
}

inline std::string number(long long line) { return rjust(line, 5) + " "; }

inline std::string trailer(const Stamp& s, long long lines, long long characters,
                           const std::string& note = "")
{
    return "\n EOF:   \033&d3D" + rjust(s.name, 8) + "." + rjust(s.extension, 3) + "  " +
           rjust(lines, 5) + " lines, " + std::to_string(characters) + " characters" + note +
           "\033&d@";
}

inline std::string consoleLine(const Stamp& s, unsigned sheet, long long lines, long long halves)
{
    return rjust(s.name, 8) + "." + ljust(s.extension, 3) + " p " + rjust(sheet, 4) + "; " +
           rjust(lines, 5) + " lines (" + std::to_string(halves) + " page halves) \n";
}

inline std::string indexLine(const Stamp& s, unsigned sheet, long long lines, long long halves)
{
    return rjust(s.name, 8) + "." + ljust(s.extension, 3) + " " + rjust(sheet, 4) + "; " +
           rjust(lines, 5) + " (" + std::to_string(halves) + ")\n";
}

// A run whose printer, console and index are strings.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::startMemoryRun(run,
                                    {.printed = &printed, .console = &console, .index = &indexed});
        run.settings.label = "*.TXT";
        run.settings.labelSet = true;
        stampEntry(stamp);
    }
    void stampEntry(const Stamp& s)
    {
        stamp = s;
        run.entry.name = s.name;
        run.entry.extension = s.extension;
        run.entry.hour = static_cast<int16_t>(s.hour);
        run.entry.minute = static_cast<int16_t>(s.minute);
        run.entry.month = static_cast<int16_t>(s.month);
        run.entry.day = static_cast<int16_t>(s.day);
        run.entry.year = static_cast<int16_t>(s.year);
        run.entry.size = s.size;
    }
    // A fresh job in the default settings (the label *.TXT) as set changes them, the
    // strings emptied; everyCharacter: a job rendered as PDF.
    void startFreshJob(const std::function<void(ListingSettings&)>& set,
                       bool everyCharacter = false)
    {
        printed.clear();
        console.clear();
        run.settings = ListingSettings{};
        run.settings.label = "*.TXT";
        run.settings.labelSet = true;
        set(run.settings);
        testsupport::resetPage(run);
        run.page.everyCharacter = everyCharacter;
        run.utf8Listed = false;
        startJob(run.page, run.settings, run.nullSink);
    }
    // Everything written so far, as the printer got it.
    const std::string& output()
    {
        streamFlush(run.printer.stream);
        return printed;
    }
    const std::string& consoleText()
    {
        streamFlush(run.console);
        return console;
    }
    const std::string& indexText()
    {
        streamFlush(run.index);
        return indexed;
    }

    ListingRun run;
    Stamp stamp;
    std::string printed, console, indexed;
};

}  // namespace pcl
