// Command line of tarnel: options NAME=value matched loosely against optionTable,
// their tests and console echoes, INDEX= and OUTPUT= files, PRINTER= escapes, usage.
#include "listing/settings.h"

#include "host/drives.h"
#include "listing/driver.h"
#include "listing/listing_run.h"

#include <cstring>
#include <string_view>

namespace {

// Each entry: the option's code, its full name in capitals, a blank. A name selects an
// option when its first occurrence here starts right after a code.
constexpr std::string_view kOptionTable =
    "iINDEX tTABS hHEIGHT wWIDTH cCODES lLABEL pPAGES fFEED aSTART bSTOP oOUTPUT "
    "#COPIES qQUERY dPRINTER sFILES nNEWLINE mMASK uTMARGIN ";

constexpr const char* kHelpLines[] = {
    "\nvalid options are:",
    "\n\tIndex=index file",
    "\n\tHeight=height of page (1 to 69 lines)",
    "\n\tTabs=tab stop (1 to half line length)",
    "\n\tWidth=width of line (1 to 80 characters)",
    "\n\tCodes=None, Decimal, Octal, or Hex",
    "\n\tLabel=label",
    "\n\tPages=Odd, Even or All pages printed",
    "\n\tSTArt=first page to print",
    "\n\tSTOp=last page to print",
    "\n\tCOPies=number of copies",
    "\n\tOUtput=output file name override",
    "\n\tFeed=Manual feed",
    "\n\tQuery=Yes, query for ok",
    "\n\tFIles=file mask",
    "\n\tNEwline=decimal ASCII code also counted as newline (0 - 255)",
    "\n\tPRINTER=init_string, no printer control except init string",
    "\n\tMask=numvalue, character AND mask value",
    "\n\tTMargin=lines for top margin (0 to 8, defaults to 3)",
    "",
};

constexpr size_t kPrinterInitLength = 23;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Decimal value: blanks skipped, one sign, digits accumulated at 32 bits (wrapping),
// the low 16 bits taken as signed. No digits read as 0.
int16_t readDecimal(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        value = value * 10u + static_cast<uint32_t>(text[at++] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Number in any base (0x hexadecimal, 0 and an octal digit octal, else decimal) as a
// signed 32-bit value, held at 2147483647 (negated for '-') when beyond that range
// (-2147483648 itself lies within it).
// Returns false when no digit was read; end is set past the number.
bool readAnyBase(std::string_view text, int32_t& result, size_t& end)
{
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        digitValue(text[at + 2]) < 16) {
        base = 16;
        at += 2;
    } else if (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '7') {
        base = 8;
        at += 1;
    }
    constexpr uint64_t kLimit = 2147483647;
    uint64_t magnitude = 0;
    size_t first = at;
    while (at < text.size() && digitValue(text[at]) < base) {
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(text[at]));
        if (magnitude > kLimit + 1)
            magnitude = kLimit + 2;  // beyond the range either way; stays there
        ++at;
    }
    if (at == first)
        return false;
    if (magnitude > kLimit + (negative ? 1u : 0u))
        magnitude = kLimit;
    int64_t value = static_cast<int64_t>(magnitude);
    result = static_cast<int32_t>(negative ? -value : value);
    end = at;
    return true;
}

// First character of a value, a to z as capitals; NUL for an empty value.
char firstCapital(std::string_view value) { return value.empty() ? '\0' : upperAscii(value[0]); }

void say(ListingRun& run, std::string_view text) { streamWrite(run.console, text); }

void sayNumber(ListingRun& run, std::string_view before, int64_t value, std::string_view after)
{
    streamWrite(run.console, before);
    putSigned(run.console, value);
    streamWrite(run.console, after);
}

void sayText(ListingRun& run, std::string_view before, std::string_view text, std::string_view after = {})
{
    streamWrite(run.console, before);
    streamWrite(run.console, text);
    streamWrite(run.console, after);
}

void takeMask(ListingRun& run, std::string_view mask)
{
    ListingSettings& settings = run.settings;
    settings.fileMask.assign(mask);
    settings.maskGiven = true;
    splitMask(run, settings.fileMask);
}

void openIndex(ListingRun& run, const std::string& value)
{
    ListingSettings& settings = run.settings;
    if (settings.indexOpen) {
        // An earlier index is no longer used; its file stays empty.
        streamClose(run.index);
        settings.indexOpen = false;
        run.indexHostPath.clear();
    }
    std::string hostPath;
    if (!resolveForCreate(value, hostPath) || !createFileStream(run.index, hostPath, true)) {
        sayText(run, "\ncannot open index file ", value);
        return;
    }
    settings.indexOpen = true;
    settings.indexName = value;
    run.indexHostPath = hostPath;
    sayText(run, "\nindex file ", settings.indexName, " ready");
}

bool openOutput(ListingRun& run, const std::string& value)
{
    streamClose(run.printer);
    run.printerIsDevice = false;
    run.outputName = value;
    std::string hostPath;
    if (!resolveForCreate(value, hostPath) || !createFileStream(run.printer, hostPath, true)) {
        sayText(run, "\ncannot open output file ", value);
        return false;
    }
    sayText(run, "\noutput file ", value);
    return true;
}

void setPrinter(ListingRun& run, const std::string& value)
{
    ListingSettings& settings = run.settings;
    settings.rawPrinter = 1;
    settings.lineWidth = 78;
    settings.pageHeight = 62;
    if (value.size() <= kPrinterInitLength) {
        decodeEscapes(settings.printerInit, value.c_str());
        say(run, "\nNo printer control codes (+60 lines x 78 char)");
    } else {
        say(run, "\nInvalid printer init string. Formeed used instead");
    }
}

// Acts on one option; false when the program must end (OUTPUT= could not be opened).
bool applyOption(ListingRun& run, char code, const std::string& name, const std::string& value)
{
    ListingSettings& settings = run.settings;
    switch (code) {
    case 'i':
        openIndex(run, value);
        break;
    case 't': {
        int16_t tabs = readDecimal(value);
        if (tabs >= 1 && tabs < settings.lineWidth / 2) {
            settings.tabWidth = tabs;
            sayNumber(run, "\ntabs set to ", tabs, " spaces");
        }
        break;
    }
    case 'h': {
        int16_t height = readDecimal(value);
        if (height >= 1 && height <= 69) {
            settings.pageHeight = height;
            sayNumber(run, "\npage length set to ", height, " lines");
        }
        break;
    }
    case 'w': {
        int16_t width = readDecimal(value);
        if (width >= 1 && width <= 80) {
            settings.lineWidth = width;
            sayNumber(run, "\nline length set to ", width, " chars");
        }
        break;
    }
    case 'c':
        switch (firstCapital(value)) {
        case 'N':
            settings.codesMode = 'n';
            say(run, "\nnon printing codes being ignored");
            break;
        case 'H':
            settings.codesMode = 'h';
            say(run, "\nnon printing codes printed as hex values");
            break;
        case 'O':
            settings.codesMode = 'o';
            say(run, "\nnon printing codes printed as octal values");
            break;
        default:
            break;
        }
        break;
    case 'l':
        settings.label = value;
        settings.labelSet = true;
        sayText(run, "\nleft footer set to ", value);
        break;
    case 'p':
        switch (firstCapital(value)) {
        case 'O':
            settings.pagesMode = 'o';
            say(run, "\nprint odd pages only");
            break;
        case 'E':
            settings.pagesMode = 'e';
            say(run, "\nprint even pages only");
            break;
        default:
            break;
        }
        break;
    case 'f':
        if (firstCapital(value) == 'M') {
            settings.feedMode = 'm';
            say(run, "\nmanual feed specified");
        }
        break;
    case 'a': {
        int16_t start = readDecimal(value);
        if (start >= 1 && static_cast<uint16_t>(start) < settings.stopPage) {
            settings.startPage = static_cast<uint16_t>(start);
            sayNumber(run, "\nstart print at page ", start, "");
        }
        break;
    }
    case 'b': {
        int16_t stop = readDecimal(value);
        if (stop >= 1) {
            settings.stopPage = static_cast<uint16_t>(stop);
            sayNumber(run, "\nstop print at page ", stop, "");
        }
        break;
    }
    case 'o':
        return openOutput(run, value);
    case '#': {
        int16_t copies = readDecimal(value);
        if (copies >= 2 && copies <= 254) {
            settings.copies = copies;
            sayNumber(run, "\n", copies, " copies specified");
        }
        break;
    }
    case 'q':
        if (firstCapital(value) == 'Y')
            settings.query = 1;
        break;
    case 'd':
        setPrinter(run, value);
        break;
    case 's':
        takeMask(run, value);
        break;
    case 'n': {
        int16_t extra = readDecimal(value);
        if (extra >= 0 && extra <= 255) {
            settings.extraNewline = extra;
            sayNumber(run, "\nadditional newline char is ", extra, "");
        }
        break;
    }
    case 'm': {
        int32_t mask = 0;
        size_t end = 0;
        if (!readAnyBase(value, mask, end))
            mask = 0;
        uint16_t low = static_cast<uint16_t>(static_cast<uint32_t>(mask));
        if (low != 0) {
            settings.charMask = low;
            sayNumber(run, "\ncharacter AND mask set to ", static_cast<int16_t>(low), "");
        }
        break;
    }
    case 'u': {
        int16_t margin = readDecimal(value);
        if (margin >= 0 && margin <= 7) {
            settings.topMargin = margin;
            sayNumber(run, "\n topmargin set to ", margin, " lines");
        }
        break;
    }
    default:
        settings.query = 1;
        sayText(run, "\n unknown option: ", name, " = ");
        say(run, value);
        break;
    }
    return true;
}

}  // namespace

int parseCommandLine(ListingRun& run, std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            takeMask(run, argument);
            continue;
        }
        std::string value = argument.substr(equals + 1);
        argument.resize(equals);
        for (char& c : argument)
            c = upperAscii(c);
        const std::string& name = argument;
        size_t found = name.empty() ? std::string_view::npos : kOptionTable.find(name);
        if (found == std::string_view::npos) {
            takeMask(run, name);
            continue;
        }
        char code = found == 0 ? ' ' : kOptionTable[found - 1];
        bool isCode = (code >= 'a' && code <= 'z') || code == '#';
        if (!applyOption(run, isCode ? code : ' ', name, value))
            return 255;
    }
    return 0;
}

void showUsage(ListingRun& run, const std::string& programPath)
{
    sayText(run, "\nusage: ", programPath, " options filemask");
    for (const char* const* line = kHelpLines; **line != '\0'; ++line)
        say(run, *line);
    say(run, "\nunknown options or any argument without an = is considered a file mask.\n"
             "Only enough option name to uniquely identify it is required (in caps above).");
    sayText(run, "\n\n", kBannerText, "\n\n");
}

void decodeEscapes(char destination[24], const char* source)
{
    size_t length = std::strlen(source);
    if (length > kPrinterInitLength)
        length = kPrinterInitLength;  // the caller never passes more; never write beyond 24
    std::string_view text(source, length);
    size_t out = 0;
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at++];
        if (c != '\\') {
            destination[out++] = c;
            continue;
        }
        std::string_view rest = text.substr(at);
        int32_t number = 0;
        size_t end = 0;
        if (readAnyBase(rest, number, end) && number != 0) {
            destination[out++] = static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(number)));
            at += end;
            continue;
        }
        constexpr std::string_view kNamed = "0abfnrtv";
        constexpr char kMeaning[] = {0, 7, 8, 12, 10, 13, 9, 11};
        size_t named = rest.empty() ? std::string_view::npos : kNamed.find(rest[0]);
        if (named != std::string_view::npos) {
            destination[out++] = kMeaning[named];
            ++at;
            continue;
        }
        destination[out++] = '\\';
    }
    destination[out] = '\0';
}
