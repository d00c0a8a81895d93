// Highlighted listings: for small sources of several syntaxes, the emphasis commands in
// the job exactly where their characters begin and end, ended before what the layout
// writes (line ends and numbers, continuation markers, headers, code values) and taken up
// again after it; the syntax by name, by a #! line, or none; a large file, read on a
// thread of its own, emphasised in the same places as its small pieces; and the module's
// own failures and answers as the program gives them.
#include "listing/formatter.h"
#include "listing/highlighting.h"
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

// The commands around emphasised text, each followed by the job's HMI.
const std::string kBold = "\033(s3B\033&k7H";
const std::string kLight = "\033(s-3B\033&k7H";
const std::string kItalic = "\033(s1S\033&k7H";
const std::string kUpright = "\033(s0S\033&k7H";

std::string bold(const std::string& text) { return kBold + text + kLight; }
std::string italic(const std::string& text) { return kItalic + text + kUpright; }

// The syntaxes of the highlighting module, loaded once for the test program.
HighlightSetting highlighting(HighlightMode mode, const char* syntax = nullptr)
{
    HighlightSetting setting;
    std::string error;
    EXPECT_TRUE(loadedSyntaxLibrary(setting.operations, setting.library, error)) << error;
    setting.mode = mode;
    if (syntax != nullptr)
        setting.syntax = setting.operations->byName(setting.library, syntax);
    return setting;
}

class HighlightedListing : public PageFixture {
protected:
    // A fresh job in the settings that set makes (after TARNEL_HIGHLIGHT=auto), the text
    // listed as the file fileName under the entry's name.
    int16_t list(const std::string& fileName, const std::string& text,
                 const std::function<void(ListingSettings&)>& set)
    {
        startFreshJob([&set](ListingSettings& settings) {
            settings.highlight = highlighting(HighlightMode::Auto);
            set(settings);
        });
        run.entry.hostPath = (work.path() / fileName).string();
        std::ofstream(run.entry.hostPath, std::ios::binary) << text;
        return listFile(run, run.entry);
    }
    int16_t list(const std::string& fileName, const std::string& text)
    {
        return list(fileName, text, [](ListingSettings&) {});
    }
    // The job set-up and the first half of sheet 1, then body as the text stream writes it.
    std::string firstHalfThen(const std::string& body)
    {
        return jobSetup() + leftHalf("*.TXT", 1, false) + crlf(header(stamp, 1) + body);
    }

    testsupport::WorkingFolder work{"highlighting_test"};
};

struct HighlightCase {
    const char* what;
    std::string fileName;
    std::string text;
    std::string body;  // the numbered lines, LF for each line end written
    long long lines, characters;
    std::function<void(ListingSettings&)> more = [](ListingSettings&) {};
    long long halves = 1;
};

TEST_F(HighlightedListing, TheEmphasisChangesWhereTheSyntaxSays)
{
    const std::vector<HighlightCase> cases = {
        {"C: a type and a keyword bold (a blank after them keeps the emphasis), a comment in "
         "italics that ends before the continuation marker and begins again after it",
         "wrap.c", "int x; /* a comment that wraps */\nreturn x;\n",
         number(1) + bold("int ") + "x; " + kItalic + "/* a comment " + kUpright + "\n =>  " +
             italic("that wraps */") + "\n" + number(2) + bold("return ") + "x;\n" + number(3),
         3, 44, [](ListingSettings& s) { s.lineWidth = 20; }},
        {"C: a comment over lines and a page half: upright for the line numbers, the blanks "
         "that begin its lines and the next half's header",
         "half.c", "/* one\n   two\n   three\n   four */\nint y;\n",
         number(1) + italic("/* one") + "\n" + number(2) + "   " + italic("two") + "\n" +
             number(3) + "   " + italic("three") + kRightMargins + header(stamp, 2) + number(4) +
             "   " + italic("four */") + "\n" + number(5) + bold("int ") + "y;\n" + number(6),
         6, 41, [](ListingSettings& s) { s.pageHeight = 3; }, 2},
        {"C: a preprocessor line bold throughout", "pre.c", "#include <stdio.h>\n",
         number(1) + bold("#include <stdio.h>") + "\n" + number(2), 2, 19},
        {"C++: a raw string holds no comment and no keyword", "raw.cpp",
         "auto s = R\"x(/* no */ int)x\"; // yes\n",
         number(1) + bold("auto ") + "s = R\"x(/* no */ int)x\"; " + italic("// yes") + "\n" +
             number(2),
         2, 37},
        {"Python: keywords bold, a comment in italics, the indentation upright", "f.py",
         "def f(x):  # note\n    return x\n",
         number(1) + bold("def ") + "f(x):  " + italic("# note") + "\n" + number(2) + "    " +
             bold("return ") + "x\n" + number(3),
         3, 31},
        {"shell: no extension, the syntax from the #! line", "greet",
         "#!/bin/sh\n# greet\nif true\nthen\n  echo hi\nfi\n",
         number(1) + italic("#!/bin/sh") + "\n" + number(2) + italic("# greet") + "\n" + number(3) +
             bold("if ") + "true\n" + number(4) + bold("then") + "\n" + number(5) + "  echo hi\n" +
             number(6) + bold("fi") + "\n" + number(7),
         7, 44},
        {"a file that no syntax knows is listed as without highlighting", "notes.zzz",
         "int x; /* c */\n", number(1) + "int x; /* c */\n" + number(2), 2, 15},
        {"a code value is upright, the emphasis taken up after it", "codes.c", "/* a\001b */\n",
         number(1) + italic("/* a") + "\033&dD  1\033&d@ " + italic("b */") + "\n" + number(2), 2,
         10},
        {"UTF-8 Python: the highlighter reads the characters, the letters from 128 up in their "
         "symbol set (with its column width) inside the emphasis",
         "u.py", "# caf\xC3\xA9\ndef f(): return '\xC3\xA9'\n",
         number(1) + italic("# caf\033(19U\033&k7H\xE9") + "\n" + number(2) + bold("def ") +
             "f(): " + bold("return ") + "'\xE9'\n" + number(3),
         3, 27, [](ListingSettings& s) { s.encoding = TextEncoding::Utf8; }},
        {"UTF-8 Python: a character beyond U+FFFF is one character (two units to the "
         "highlighter), a code value in the job",
         "e.py", "# \xF0\x9F\x98\x80 x\ndef f(): pass\n",
         number(1) + kItalic + "# " + kUpright + "\033&dD128512\033&d@  " + italic("x") + "\n" +
             number(2) + bold("def ") + "f(): " + bold("pass") + "\n" + number(3),
         3, 20, [](ListingSettings& s) { s.encoding = TextEncoding::Utf8; }},
        {"without an encoding each byte is one Latin-1 character", "l.py", "# caf\xE9\npass\n",
         number(1) + italic("# caf") + "\033&dD233\033&d@ \n" + number(2) + bold("pass") + "\n" +
             number(3),
         3, 12},
        {"a named syntax for every file, whatever its name", "script.txt", "while x: pass\n",
         number(1) + bold("while ") + "x: " + bold("pass") + "\n" + number(2), 2, 14,
         [](ListingSettings& s) { s.highlight = highlighting(HighlightMode::Named, "PYTHON"); }},
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list(c.fileName, c.text, c.more), 0);
        EXPECT_EQ(output(), firstHalfThen(c.body + trailer(stamp, c.lines, c.characters)));
        EXPECT_EQ(consoleText(), consoleLine(stamp, 1, c.lines, c.halves));
    }
}

// Off, or on a raw printer (which takes no printer control), the job is the one without
// the setting, byte for byte.
TEST_F(HighlightedListing, OffAndOnARawPrinterTheJobIsTheOneWithoutIt)
{
    const std::string text = "int x; /* c */\n";
    const auto off = [](ListingSettings& s) { s.highlight = HighlightSetting{}; };
    EXPECT_EQ(list("a.c", text, off), 0);
    const std::string without = output();
    EXPECT_EQ(list("a.c", text), 0);
    EXPECT_NE(output(), without);
    const auto raw = [](ListingSettings& s) {
        s.rawPrinter = 1;
        s.printerInit[0] = '\f';
        s.printerInit[1] = '\0';
    };
    EXPECT_EQ(list("a.c", text, raw), 0);
    EXPECT_EQ(output(), "\f" + crlf(text));
}

// A C file larger than a thread's threshold, in pieces that the read buffers and the
// batches cut anywhere (CR LF line ends too): every emphasised stretch holds what its
// piece's syntax says, and nothing is lost or moved.
TEST_F(HighlightedListing, ALargeFileIsEmphasisedAsItsPiecesAre)
{
    const std::string piece = "int a; /* note */\n\tx = y;\n";
    constexpr size_t kPieces = 11000;  // 286,000 bytes: a thread of its own
    for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        std::string text;
        for (size_t i = 0; i < kPieces; ++i)
            for (char c : piece)
                text += c == '\n' ? lineEnd : std::string(1, c);
        const auto big = [](ListingSettings& s) { s.pageHeight = 60; };
        EXPECT_EQ(list("big.c", text, big), 0);
        const std::string setup = jobSetup();  // its light stroke weight is the job's own
        std::string body = output().substr(setup.size());
        size_t bolds = 0, italics = 0;
        const std::string boldText = "int " + kLight;
        const std::string italicText = "/* note */" + kUpright;
        for (size_t at = body.find("\033(s"); at != std::string::npos;
             at = body.find("\033(s", at)) {
            if (body.compare(at, kBold.size(), kBold) == 0) {
                EXPECT_EQ(body.compare(at + kBold.size(), boldText.size(), boldText), 0) << at;
                at += kBold.size() + boldText.size();
                ++bolds;
            } else if (body.compare(at, kItalic.size(), kItalic) == 0) {
                EXPECT_EQ(body.compare(at + kItalic.size(), italicText.size(), italicText), 0)
                    << at;
                at += kItalic.size() + italicText.size();
                ++italics;
            } else {
                ADD_FAILURE() << "unexpected " << body.substr(at, 12);
                ++at;
            }
        }
        EXPECT_EQ(bolds, kPieces);
        EXPECT_EQ(italics, kPieces);
        // Without the commands, the job without highlighting.
        std::string stripped;
        for (size_t at = 0; at < body.size();) {
            const std::string* command = nullptr;
            for (const std::string* known : {&kBold, &kLight, &kItalic, &kUpright})
                if (body[at] == '\033' && body.compare(at, known->size(), *known) == 0)
                    command = known;
            if (command != nullptr) {
                at += command->size();
            } else {
                stripped += body[at++];
            }
        }
        EXPECT_EQ(list("big.c", text,
                       [](ListingSettings& s) {
                           s.pageHeight = 60;
                           s.highlight = HighlightSetting{};
                       }),
                  0);
        EXPECT_EQ(setup + stripped, output());
    }
}

// A line longer than the highlighter takes at once is read in pieces: nothing is lost.
TEST_F(HighlightedListing, AVeryLongLineIsReadInPieces)
{
    const std::string text = "int" + std::string(200000, ' ') + "x; // end\n";
    const auto wide = [](ListingSettings& s) { s.lineWidth = 80; };
    EXPECT_EQ(list("long.c", text, wide), 0);
    const std::string job = output();
    EXPECT_EQ(job.find(kBold + "int "), job.find(kBold));
    EXPECT_NE(job.find(italic("// end")), std::string::npos);
}

// Standard input, kept in a file of its own, takes its syntax from its #! line.
TEST(HighlightedStandardInput, TakesItsSyntaxFromItsFirstLine)
{
    testsupport::WorkingFolder work{"highlight_input_test"};
    const testsupport::ScopedVariable highlight{"TARNEL_HIGHLIGHT", "auto"};
    testsupport::ProgramStreams streams;
    streams.input = "#!/bin/sh\nif true\nthen\n  echo hi\nfi\n";
    const testsupport::ProgramResult result =
        testsupport::runProgram({TARNEL_BINARY, "OUTPUT=-", "-"}, streams);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.out.find(crlf(number(1) + italic("#!/bin/sh") + "\n" + number(2) +
                                   bold("if ") + "true\n" + number(3) + bold("then") + "\n")),
              std::string::npos)
        << result.out;
}

struct InterpreterCase {
    const char* firstLine;
    const char* interpreter;
};

TEST(Interpreters, TheFirstLineNamesTheInterpreterAfterEnvAndItsOptions)
{
    const InterpreterCase cases[] = {
        {"#!/bin/sh", "sh"},
        {"#! /bin/bash -e", "bash"},
        {"#!/usr/bin/env python3", "python3"},
        {"#!/usr/bin/env -S python3 -u", "python3"},
        {"#!/usr/bin/env LC_ALL=C perl -w", "perl"},
        {"#!perl", "perl"},
        {"#!", ""},
        {"#!/usr/bin/env", ""},
        {"# not a #! line", ""},
        {"", ""},
    };
    for (const InterpreterCase& c : cases)
        EXPECT_EQ(interpreterOf(c.firstLine), c.interpreter) << c.firstLine;
}

TEST(Interpreters, EachIsMadeTheLibrarysSyntaxForItsScripts)
{
    const HighlightSetting setting = highlighting(HighlightMode::Auto);
    const auto syntax = [&setting](const char* name) {
        return setting.operations->byName(setting.library, name);
    };
    const struct {
        const char* interpreter;
        const char* syntax;  // nullptr: none
    } cases[] = {
        {"sh", "Bash"},         {"dash", "Bash"},      {"bash", "Bash"},
        {"zsh", "Zsh"},         {"python3", "Python"}, {"python3.11", "Python"},
        {"node", "JavaScript"}, {"perl", "Perl"},      {"ruby", "Ruby"},
        {"tclsh8.6", "Tcl/Tk"}, {"gawk", "AWK"},       {"no-such-shell", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syntaxOfInterpreter(setting, c.interpreter), c.syntax ? syntax(c.syntax) : -1)
            << c.interpreter;
}

TEST(SyntaxLibrary, NamesAreFoundInAnyCaseAndListedInTheirOrder)
{
    const HighlightSetting setting = highlighting(HighlightMode::Auto);
    const SyntaxOperations& library = *setting.operations;
    for (const char* name : {"c", "C", "c++", "PYTHON", "bash", "Objective-C++"})
        EXPECT_GE(library.byName(setting.library, name), 0) << name;
    EXPECT_LT(library.byName(setting.library, "no such syntax"), 0);
    EXPECT_LT(library.byName(setting.library, ""), 0);
    // The comment syntaxes that others include are no syntaxes of their own.
    EXPECT_LT(library.byName(setting.library, "Alerts"), 0);
    const size_t count = library.count(setting.library);
    EXPECT_GT(count, 300u);
    for (size_t i = 1; i < count; ++i) {
        std::string before = library.name(setting.library, i - 1);
        std::string after = library.name(setting.library, i);
        for (std::string* name : {&before, &after})
            for (char& c : *name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_LE(before, after);
    }
    EXPECT_EQ(library.byFileName(setting.library, "a.c"), library.byName(setting.library, "C"));
    EXPECT_EQ(library.byFileName(setting.library, "Makefile"),
              library.byName(setting.library, "Makefile"));
    EXPECT_LT(library.byFileName(setting.library, "notes.zzz"), 0);
}

// The program itself: without its module, TARNEL_HIGHLIGHT ends the run before anything is
// printed; a run without it does not miss the module.
TEST(HighlightModule, WithoutItTheRunEndsWith255BeforeAnythingIsPrinted)
{
    testsupport::WorkingFolder work{"highlight_module_test"};
    std::ofstream(work.path() / "A.C") << "int x;\n";
    fs::create_directory(work.path() / "bin");
    const fs::path moved = work.path() / "bin" / "tarnel";
    fs::copy_file(TARNEL_BINARY, moved);
    for (const char* value : {"auto", "c", "list"}) {
        SCOPED_TRACE(value);
        const testsupport::ScopedVariable highlight{"TARNEL_HIGHLIGHT", value};
        const testsupport::ProgramResult result =
            testsupport::runProgram({moved.string(), "TABS=4", "A.C", "OUTPUT=x.pcl"});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.errors.find(std::string("\ncannot print: TARNEL_HIGHLIGHT=") + value +
                                     ": the highlighting is not available "
                                     "(tarnel_highlight.so: "),
                  0u)
            << result.errors;
        EXPECT_EQ(result.errors.back(), '\n');
        EXPECT_EQ(result.errors.find("tabs set"), std::string::npos);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(work.path() / "x.pcl"));
    }
    const testsupport::ProgramResult plain =
        testsupport::runProgram({moved.string(), "A.C", "OUTPUT=x.pcl"});
    EXPECT_EQ(plain.status, 0) << plain.errors;
}

}  // namespace
