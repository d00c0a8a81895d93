// listFile highlighted, on any file bytes with any settings and encoding, in a PCL job and
// in one rendered as PDF, by a syntax of the target's own that needs no library: the
// UTF-16 units of capital letters are bold, those of small letters italic. So each
// character's emphasis is known from the character itself, and the job shows whether the
// emphasis landed on the right characters: each bold stretch begins at a capital letter
// and each italic one at a small letter; no emphasis is in force where the layout writes
// (a line end, a form feed, a code value, a sheet's end, the end of the file); and without
// its emphasis commands the job is the one without highlighting, byte for byte, the
// sheets that are not printed too.
#include "fuzz/common/listing_input.h"
#include "fuzz/common/scratch.h"
#include "host/highlight/syntax_module.h"
#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/page_layout.h"
#include "tests/support/memory_run.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kBold = "\033(s3B\033&k7H";
constexpr std::string_view kLight = "\033(s-3B\033&k7H";
constexpr std::string_view kItalic = "\033(s1S\033&k7H";
constexpr std::string_view kUpright = "\033(s0S\033&k7H";

std::string gFilePath;

uint8_t emphasisOfUnit(char16_t unit)
{
    if (unit >= 'A' && unit <= 'Z')
        return kSyntaxBold;
    return unit >= 'a' && unit <= 'z' ? kSyntaxItalic : 0;
}

// The syntax's whole reading: each line's runs of letters of one case.
void readLetters(SyntaxReader*, const char16_t* text, size_t length, SyntaxStretchFn stretch,
                 void* context)
{
    for (size_t at = 0; at < length;) {
        const uint8_t emphasis = emphasisOfUnit(text[at]);
        size_t end = at + 1;
        while (end < length && emphasisOfUnit(text[end]) == emphasis)
            ++end;
        if (emphasis != 0)
            stretch(context, at, end - at, emphasis);
        at = end;
    }
}

SyntaxLibrary* openNothing(std::string&) { return nullptr; }
size_t oneSyntax(const SyntaxLibrary*) { return 1; }
std::string letters(const SyntaxLibrary*, size_t) { return "Letters"; }
int noSyntax(const SyntaxLibrary*, std::string_view) { return -1; }

char gReaderStandIn;
SyntaxReader* startLetters(SyntaxLibrary*, int)
{
    return reinterpret_cast<SyntaxReader*>(&gReaderStandIn);
}
void stopLetters(SyntaxReader*) {}

constexpr SyntaxOperations kLetters = {openNothing, oneSyntax,    letters,     noSyntax,
                                       noSyntax,    startLetters, readLetters, stopLetters};

struct Job {
    std::string printed, suppressed;
};

Job listOnce(const ListingSettings& settings, std::string_view bytes, bool everyCharacter)
{
    Job job;
    std::string console;
    ListingRun run;
    testsupport::startMemoryRun(run, {.printed = &job.printed, .console = &console});
    run.settings = settings;
    run.page.everyCharacter = everyCharacter;
    startJob(run.page, run.settings, run.nullSink);
    attachMemory(run.nullSink, job.suppressed, true);
    run.entry.name = "FUZZ";
    run.entry.extension = "TXT";
    run.entry.size = static_cast<int64_t>(bytes.size());
    run.entry.hostPath = gFilePath;
    requireThat(listFile(run, run.entry) == 0, "the file is listed to its end");
    requireThat(run.page.emphasis == Emphasis::None, "the file ends without emphasis");
    streamFlush(run.printer.stream);
    streamFlush(run.nullSink);
    return job;
}

bool commandAt(std::string_view text, size_t at, std::string_view command)
{
    return text.compare(at, command.size(), command) == 0;
}

// Checks the emphasis of text (a job after its set-up, or the suppressed sheets) and
// gives it back without its emphasis commands.
std::string checkedAndStripped(std::string_view text)
{
    std::string stripped;
    Emphasis inForce = Emphasis::None;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\033') {
            const struct {
                std::string_view command;
                Emphasis from, to;
            } changes[] = {{kBold, Emphasis::None, Emphasis::Bold},
                           {kLight, Emphasis::Bold, Emphasis::None},
                           {kItalic, Emphasis::None, Emphasis::Italic},
                           {kUpright, Emphasis::Italic, Emphasis::None}};
            bool changed = false;
            for (const auto& change : changes) {
                if (!commandAt(text, at, change.command))
                    continue;
                requireThat(inForce == change.from, "each change leaves the emphasis in force");
                inForce = change.to;
                at += change.command.size();
                changed = true;
                if (change.to != Emphasis::None) {
                    const char first = at < text.size() ? text[at] : 0;
                    requireThat(change.to == Emphasis::Bold ? first >= 'A' && first <= 'Z'
                                                            : first >= 'a' && first <= 'z',
                                "an emphasis begins at a letter of its own");
                }
                break;
            }
            if (changed)
                continue;
            requireThat(inForce == Emphasis::None || !commandAt(text, at, "\033&dD"),
                        "a code value is written without emphasis");
        }
        if (c == '\n' || c == '\f')
            requireThat(inForce == Emphasis::None, "line ends and sheets have no emphasis");
        stripped += c;
        ++at;
    }
    requireThat(inForce == Emphasis::None, "nothing ends in emphasis");
    return stripped;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFilePath = (makeScratchFolder("highlighting") / "FUZZ.TXT").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ListingInput input = readListingInput(data, size);
    writeWholeFile(gFilePath, input.file);
    ListingSettings settings = input.choices.settings;
    const bool everyCharacter = input.choices.everyCharacter;
    const Job plain = listOnce(settings, input.file, everyCharacter);
    settings.highlight.mode = HighlightMode::Named;
    settings.highlight.syntax = 0;
    settings.highlight.operations = &kLetters;
    const Job highlighted = listOnce(settings, input.file, everyCharacter);

    // The set-up's light stroke weight is the job's own, no change of emphasis.
    const size_t setup = plain.printed.find('\r') + 1;
    if (settings.rawPrinter != 0) {
        requireThat(highlighted.printed == plain.printed, "a raw printer gets no emphasis");
        return 0;
    }
    requireThat(highlighted.printed.compare(0, setup, plain.printed, 0, setup) == 0,
                "the set-up is the same");
    requireThat(checkedAndStripped(std::string_view(highlighted.printed).substr(setup)) ==
                    plain.printed.substr(setup),
                "the printed sheets are the same without the emphasis");
    requireThat(checkedAndStripped(highlighted.suppressed) == plain.suppressed,
                "the sheets not printed are the same without the emphasis");
    return 0;
}
