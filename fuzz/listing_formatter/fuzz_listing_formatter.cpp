// listFile on any file bytes with any settings the option reader can give. The first
// input bytes choose the settings, the rest is the file. Sheets that are not
// printed are captured too, so every page half can be seen. The line and character
// counts reported agree with a count made here from the bytes, the page halves reported
// agree with the headers (or, on a raw printer, the form feeds) written, and each
// sheet went to the printer or was suppressed as its number and the settings say.
#include "fuzz/common/listing_input.h"
#include "fuzz/common/scratch.h"
#include "listing/formatter.h"
#include "listing/listing_run.h"
#include "listing/page_layout.h"
#include "tests/support/memory_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kRowZero = "\033&a0R\r";
constexpr std::string_view kFooterStart = "\033&a70R\r      FUZZLABEL";
constexpr std::string_view kTrailerStart = "\r\n EOF:   \033&d3D";

std::string gFilePath;

struct Counts {
    int64_t lines = 1;       // the first numbered line, then one per line end
    int64_t characters = 0;  // as the text reading delivers them
};

// Read as DOS text (CR LF as one LF, byte 26 ends the file), then masked.
Counts countText(std::string_view bytes, const ListingSettings& settings)
{
    Counts counts;
    const int extra = settings.extraNewline;
    const bool extraCounts = extra != 8 && extra != 9 && extra != 10 && extra != 12 && extra != 13;
    for (size_t i = 0; i < bytes.size(); ++i) {
        int c = static_cast<unsigned char>(bytes[i]);
        if (c == 26)
            break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            c = bytes[++i];
        ++counts.characters;
        c &= settings.charMask;
        if (c == 10 || c == 13 || c == 12 || (extraCounts && c == extra))
            ++counts.lines;
    }
    return counts;
}

size_t occurrences(std::string_view text, std::string_view piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// The page-half numbers that the headers of text show, in their order.
std::vector<int64_t> headerNumbers(std::string_view text)
{
    std::vector<int64_t> numbers;
    for (size_t at = text.find(kRowZero); at != std::string_view::npos;
         at = text.find(kRowZero, at + 1)) {
        size_t end = text.find("\r\n", at);
        size_t start = text.rfind(' ', end) + 1;
        numbers.push_back(std::stoll(std::string(text.substr(start, end - start))));
    }
    return numbers;
}

bool sheetIsPrinted(const ListingSettings& settings, unsigned sheet)
{
    const bool pastStop = settings.stopPage != kNoStopPage && sheet > settings.stopPage;
    if (sheet < settings.startPage || pastStop)
        return false;
    return settings.pagesMode == 'o'   ? sheet % 2 == 1
           : settings.pagesMode == 'e' ? sheet % 2 == 0
                                       : true;
}

// The footers of text, each checked against where its sheet should have gone.
size_t checkFooters(std::string_view text, const ListingSettings& settings, bool printed)
{
    size_t count = 0;
    for (size_t at = text.find(kFooterStart); at != std::string_view::npos;
         at = text.find(kFooterStart, at + 1)) {
        size_t number = text.find(" page ", at) + 6;
        unsigned sheet = 0;
        requireThat(std::sscanf(std::string(text.substr(number, 8)).c_str(), "%u", &sheet) == 1,
                    "a footer shows its sheet number");
        requireThat(sheetIsPrinted(settings, sheet) == printed,
                    "a sheet goes where its number says");
        ++count;
    }
    return count;
}

void checkTrailer(std::string_view text, const ListingSettings& settings, const Counts& counts)
{
    size_t at = text.find(kTrailerStart);
    if (at == std::string_view::npos)
        return;
    requireThat(settings.rawPrinter == 0, "a raw printer gets no trailer");
    long long lines = -1;
    long long characters = -1;
    std::string rest(text.substr(at + kTrailerStart.size(), 80));
    requireThat(std::sscanf(rest.c_str(), "    FUZZ.TXT %lld lines, %lld characters", &lines,
                            &characters) == 2,
                "the trailer shows the counts");
    requireThat(lines == counts.lines, "the trailer's line count is right");
    requireThat(characters == counts.characters, "the trailer's character count is right");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFilePath = (makeScratchFolder("listing_formatter") / "FUZZ.TXT").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ListingInput input = readListingInput(data, size);
    const std::string_view bytes = input.file;
    writeWholeFile(gFilePath, bytes);

    std::string printed, suppressed, console;
    ListingRun run;
    testsupport::startMemoryRun(run, {.printed = &printed, .console = &console});
    ListingSettings& settings = run.settings;
    settings = input.choices.settings;
    settings.encoding = TextEncoding::None;  // the counts here are of bytes
    startJob(run.page, run.settings, run.nullSink);
    attachMemory(run.nullSink, suppressed, true);  // see the sheets that are not printed

    run.entry.name = "FUZZ";
    run.entry.extension = "TXT";
    run.entry.size = static_cast<int64_t>(bytes.size());
    run.entry.hostPath = gFilePath;
    requireThat(listFile(run, run.entry) == 0, "the file is listed to its end");
    streamFlush(run.printer.stream);
    streamFlush(run.nullSink);
    streamFlush(run.console);

    Counts counts = countText(bytes, settings);
    unsigned startSheet = 0;
    long long lines = -1;
    long long halves = -1;
    requireThat(std::sscanf(console.c_str(), "    FUZZ.TXT p %u; %lld lines (%lld page halves) ",
                            &startSheet, &lines, &halves) == 3,
                "the console line shows the counts");
    requireThat(startSheet == 1, "a job's first file starts on sheet 1");
    requireThat(lines == counts.lines, "the console's line count is right");
    checkTrailer(printed, settings, counts);
    checkTrailer(suppressed, settings, counts);
    requireThat(occurrences(printed, kTrailerStart) + occurrences(suppressed, kTrailerStart) <= 1,
                "one trailer at most");

    if (settings.rawPrinter != 0) {
        size_t feeds = occurrences(printed, "\f") + occurrences(suppressed, "\f");
        requireThat(static_cast<long long>(feeds) == halves - 1,
                    "a form feed begins every later half");
        return 0;
    }
    std::vector<int64_t> numbers = headerNumbers(printed);
    std::vector<int64_t> more = headerNumbers(suppressed);
    requireThat(std::is_sorted(numbers.begin(), numbers.end()) &&
                    std::is_sorted(more.begin(), more.end()),
                "headers count the halves up");
    numbers.insert(numbers.end(), more.begin(), more.end());
    std::sort(numbers.begin(), numbers.end());
    requireThat(static_cast<long long>(numbers.size()) == halves, "one header for each page half");
    for (size_t i = 0; i < numbers.size(); ++i)
        requireThat(numbers[i] == static_cast<int64_t>(i + 1),
                    "the headers number the halves from 1");
    size_t sheets =
        checkFooters(printed, settings, true) + checkFooters(suppressed, settings, false);
    requireThat(static_cast<long long>(sheets) == (halves + 1) / 2, "one footer for each sheet");
    return 0;
}
