// Command line of tarnel: options NAME=value matched loosely against optionTable,
// their tests and console echoes, INDEX= and OUTPUT= files, PRINTER= escapes, the usage
// text and the help.
#include "listing/settings.h"

#include "common/ascii.h"
#include "host/dos/drives.h"
#include "host/dos/process.h"
#include "host/highlight/syntax_module.h"
#include "listing/highlighting.h"
#include "listing/listing_run.h"
#include "listing/listing_text.h"
#include "listing/path_prefix.h"

#include <cstddef>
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

// What tarnel --help adds to the usage text: what the host adds to the program.
constexpr std::string_view kHostHelp =
    "On Linux:\n"
    "  Every file mask given is listed in turn, in one job; a file that several\n"
    "  masks find is listed once, and a mask that finds no file is named.\n"
    "  Options take the form NAME=value, never -x: an argument that begins with -\n"
    "  ends the run, unless it comes after --, which makes every later argument an\n"
    "  option or a mask (tarnel -- -notes.txt lists the file -notes.txt).\n"
    "  A lone - lists standard input, read to its end first, as the file -.\n"
    "  Without OUTPUT= the job goes to the print queue, as PCL when the queue takes\n"
    "  PCL, else as PDF within the margins the queue reports; the console then\n"
    "  gives its request id as lp does. OUTPUT=name.pdf writes the PDF to that\n"
    "  file, and OUTPUT=- writes the job to standard output.\n"
    "\n"
    "Environment:\n"
    "  LPDEST, PRINTER    the print queue (LPDEST first), else the default queue\n"
    "  TARNEL_FORMAT      pcl or pdf: the job's form for every destination\n"
    "  TARNEL_PDF_THREADS the threads that deflate a PDF's pages, 1 to 64\n"
    "                     (unset: the processors, at most 4)\n"
    "  TARNEL_CHARSET     the listed files' encoding: utf-8, latin1, cp1252,\n"
    "                     cp1250 or cp437 (unset: none, every byte is one\n"
    "                     character); a PDF shows every script its fonts hold\n"
    "  TARNEL_HIGHLIGHT   keywords and types in bold, comments in italics: auto\n"
    "                     takes each file's syntax from its name or its #! line,\n"
    "                     a syntax name (c, c++, python, bash, ...) is for every\n"
    "                     file; list names the syntaxes; unset or off: none\n"
    "  PAPERSIZE          the paper of PDF sheets for a file or standard output\n"
    "                     (then the file PAPERCONF names, then /etc/papersize):\n"
    "                     letter, legal or a4, any other paper Letter (as said)\n"
    "  TMPDIR             where standard input is kept while it is listed\n"
    "  SOURCE_DATE_EPOCH  seconds since 1970 taken as the time, for repeatable jobs\n"
    "  DOS_DRIVE_X        the directory that is drive X (for C its root; C is /\n"
    "                     unless DOS_DRIVE_C names another)\n"
    "\n"
    "Examples:\n"
    "  tarnel TABS=4 *.c *.h\n"
    "      print the C sources, then the headers, on the default queue\n"
    "  tarnel INDEX=files.idx TABS=4 *.c OUTPUT=list.pdf\n"
    "      the sources and an index of them as a PDF, to look at first\n"
    "  TARNEL_FORMAT=pdf tarnel OUTPUT=- *.c | lp\n"
    "      a PDF on standard output, which lp prints on any printer\n"
    "  git diff | tarnel OUTPUT=changes.pdf -\n"
    "      the output of a command, listed as a PDF\n"
    "  TARNEL_HIGHLIGHT=auto tarnel *.c *.py OUTPUT=sources.pdf\n"
    "      the sources with their keywords in bold and comments in italics\n";

constexpr size_t kPrinterInitLength = 23;

// The refusal of a TARNEL_HIGHLIGHT that names no syntax: these texts around the value.
constexpr std::string_view kHighlightRefused = "\ncannot print: TARNEL_HIGHLIGHT names no syntax: ";
constexpr std::string_view kHighlightRefusedEnd = " (TARNEL_HIGHLIGHT=list names them)\n";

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

// Skips the blanks and one sign in front of a number; true for '-'.
bool skipBlanksAndSign(std::string_view text, size_t& at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    return negative;
}

// Decimal value: blanks skipped, one sign, digits accumulated at 32 bits (wrapping),
// the low 16 bits taken as signed. No digits read as 0.
int16_t readDecimal(std::string_view text)
{
    size_t at = 0;
    bool negative = skipBlanksAndSign(text, at);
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
    bool negative = skipBlanksAndSign(text, at);
    int base = 10;
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        digitValue(text[at + 2]) < 16) {
        base = 16;
        at += 2;
    } else if (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' &&
               text[at + 1] <= '7') {
        base = 8;
        at += 1;
    }
    constexpr uint64_t kLimit = 2147483647;
    uint64_t magnitude = 0;
    size_t first = at;
    while (at < text.size() && digitValue(text[at]) < base) {
        magnitude =
            magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(text[at]));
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

void takeMask(ListingSettings& settings, std::string_view mask, bool standardInput = false)
{
    std::string& added = settings.fileMasks.emplace_back(mask);
    settings.standardInputMasks.push_back(standardInput);
    settings.maskGiven = true;
    splitMask(added);  // its backslashes become slashes at once; the texts come later
    if (settings.fileMasks.size() > 1)
        settings.fileMask += ' ';
    settings.fileMask += added;
}

// True when the index file (planned or open) is where the printer stream writes: the
// OUTPUT= file (through links too, or the same target of a dangling link), or the regular
// file that standard output is. The one would overwrite the other.
bool isOutputFile(const ListingRun& run, const StagedFile& index)
{
    FileIdentity output;
    return stagedSameTarget(index, run.printer.outputFile) ||
           (printerFileIdentity(run.printer, output) && stagedTargetIs(index, output));
}

// False when the index is the output file: the run must end.
bool openIndex(ListingRun& run, const std::string& value)
{
    ListingSettings& settings = run.settings;
    if (settings.indexOpen) {
        // An earlier index is no longer used; its file stays as it was.
        streamClose(run.index);
        discardStagedFile(run.indexFile);
        settings.indexOpen = false;
        run.indexHostPath.clear();
    }
    std::string hostPath;
    if (!resolveForCreate(value, hostPath) || !planStagedFile(run.indexFile, hostPath)) {
        sayText(run, "\ncannot open index file ", value);
        return true;
    }
    // Refused before anything is made.
    if (isOutputFile(run, run.indexFile)) {
        sayText(run, "\ncannot open index file ", value, ": it is the output file\n");
        return false;
    }
    const int fd = openPlannedFile(run.indexFile);
    if (fd < 0) {
        sayText(run, "\ncannot open index file ", value);
        return true;
    }
    attachDescriptor(run.index, fd, true, true);
    settings.indexOpen = true;
    settings.indexName = value;
    run.indexHostPath = hostPath;
    sayText(run, "\nindex file ", settings.indexName, " ready");
    return true;
}

// OUTPUT=- names standard output. The printer device is re-targeted at once, so that
// the file exists (and a failure ends the run) when the option is read.
bool openOutput(ListingRun& run, const std::string& value)
{
    // A file that is the index is refused before anything is made; standard output that
    // is the index file once it is attached.
    std::string hostPath;
    StagedFile planned;
    const bool indexOpen = run.settings.indexOpen;
    if (indexOpen && value != "-" && resolveForCreate(value, hostPath) &&
        planStagedFile(planned, hostPath) && stagedSameTarget(planned, run.indexFile)) {
        sayText(run, "\ncannot open output file ", value, ": it is the index file\n");
        return false;
    }
    if (!openPrinterOutput(run.printer, value, run.standardOutput)) {
        sayText(run, "\ncannot open output file ", value);
        return false;
    }
    if (indexOpen && isOutputFile(run, run.indexFile)) {
        sayText(run, "\ncannot open output file ", value, ": it is the index file\n");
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

// Numeric options that read a decimal value, test its range, set a field and echo.
struct NumberOption {
    char code;
    int16_t ListingSettings::*field;
    int16_t lowest;
    int16_t highest;
    const char* echoBefore;
    const char* echoAfter;
};

constexpr NumberOption kNumberOptions[] = {
    {'h', &ListingSettings::pageHeight, 1, 69, "\npage length set to ", " lines"},
    {'w', &ListingSettings::lineWidth, 1, 80, "\nline length set to ", " chars"},
    {'#', &ListingSettings::copies, 2, 254, "\n", " copies specified"},
    {'n', &ListingSettings::extraNewline, 0, 255, "\nadditional newline char is ", ""},
    {'u', &ListingSettings::topMargin, 0, 7, "\n topmargin set to ", " lines"},
};

// Options that look at the first letter of their value: each accepted letter sets a
// field to a mode and echoes (or not).
struct LetterChoice {
    char code;
    char letter;
    char ListingSettings::*field;
    char mode;
    const char* echo;
};

constexpr LetterChoice kLetterChoices[] = {
    {'c', 'N', &ListingSettings::codesMode, 'n', "\nnon printing codes being ignored"},
    {'c', 'H', &ListingSettings::codesMode, 'h', "\nnon printing codes printed as hex values"},
    {'c', 'O', &ListingSettings::codesMode, 'o', "\nnon printing codes printed as octal values"},
    {'p', 'O', &ListingSettings::pagesMode, 'o', "\nprint odd pages only"},
    {'p', 'E', &ListingSettings::pagesMode, 'e', "\nprint even pages only"},
    {'f', 'M', &ListingSettings::feedMode, 'm', "\nmanual feed specified"},
};

// True when code is a table option (acted on, whatever the value did).
bool applyNumberOption(ListingRun& run, char code, const std::string& value)
{
    for (const NumberOption& option : kNumberOptions) {
        if (option.code != code)
            continue;
        int16_t number = readDecimal(value);
        if (number >= option.lowest && number <= option.highest) {
            run.settings.*option.field = number;
            sayNumber(run, option.echoBefore, number, option.echoAfter);
        }
        return true;
    }
    return false;
}

bool applyLetterChoice(ListingRun& run, char code, const std::string& value)
{
    bool known = false;
    char letter = firstCapital(value);
    for (const LetterChoice& choice : kLetterChoices) {
        if (choice.code != code)
            continue;
        known = true;
        if (choice.letter == letter) {
            run.settings.*choice.field = choice.mode;
            say(run, choice.echo);
            break;
        }
    }
    return known;
}

void setTabs(ListingRun& run, const std::string& value)
{
    int16_t tabs = readDecimal(value);
    if (tabs >= 1 && tabs < run.settings.lineWidth / 2) {
        run.settings.tabWidth = tabs;
        sayNumber(run, "\ntabs set to ", tabs, " spaces");
    }
}

void setStart(ListingRun& run, const std::string& value)
{
    int16_t start = readDecimal(value);
    if (start >= 1 && static_cast<uint16_t>(start) < run.settings.stopPage) {
        run.settings.startPage = static_cast<uint16_t>(start);
        sayNumber(run, "\nstart print at page ", start, "");
    }
}

void setStop(ListingRun& run, const std::string& value)
{
    int16_t stop = readDecimal(value);
    if (stop >= 1) {
        run.settings.stopPage = static_cast<uint16_t>(stop);
        sayNumber(run, "\nstop print at page ", stop, "");
    }
}

void setCharMask(ListingRun& run, const std::string& value)
{
    int32_t mask = 0;
    size_t end = 0;
    if (!readAnyBase(value, mask, end))
        mask = 0;
    uint16_t low = static_cast<uint16_t>(static_cast<uint32_t>(mask));
    if (low != 0) {
        run.settings.charMask = low;
        sayNumber(run, "\ncharacter AND mask set to ", static_cast<int16_t>(low), "");
    }
}

void setLabel(ListingRun& run, const std::string& value)
{
    run.settings.label = value;
    run.settings.labelSet = true;
    sayText(run, "\nleft footer set to ", value);
}

// Acts on one option; false when the program must end (OUTPUT= could not be opened, or
// OUTPUT= and INDEX= name the same file).
bool applyOption(ListingRun& run, char code, const std::string& name, const std::string& value)
{
    if (applyNumberOption(run, code, value) || applyLetterChoice(run, code, value))
        return true;
    switch (code) {
    case 'i': return openIndex(run, value);
    case 't': setTabs(run, value); break;
    case 'l': setLabel(run, value); break;
    case 'a': setStart(run, value); break;
    case 'b': setStop(run, value); break;
    case 'o': return openOutput(run, value);
    case 'q':
        if (firstCapital(value) == 'Y')
            run.settings.query = 1;
        break;
    case 'd': setPrinter(run, value); break;
    case 's': takeMask(run.settings, value); break;
    case 'm': setCharMask(run, value); break;
    default:
        run.settings.query = 1;
        sayText(run, "\n unknown option: ", name, " = ");
        say(run, value);
        break;
    }
    return true;
}

// So that a habit from other tools (-2, -o x.ps) never prints: an argument before the
// first "--" that begins with '-' (other than "-" alone) ends the run, named in the
// message; the first "--" itself is dropped, and end is set to where it stood (the
// arguments before end are the ruled ones). False when the run must end.
bool applyArgumentRules(ListingRun& run, std::vector<std::string>& arguments, size_t& end)
{
    end = doubleDashAt(arguments);
    for (size_t i = 1; i < end; ++i) {
        if (arguments[i].size() > 1 && arguments[i][0] == '-') {
            // Its control bytes as '?': it may be a file name that the shell expanded.
            sayText(run, "\nunknown option ", shownName(arguments[i]),
                    ": tarnel takes NAME=value options (see tarnel --help)\n");
            return false;
        }
    }
    if (end < arguments.size())
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

// The usage text, naming the program by programPath.
void putUsage(OutStream& stream, const std::string& programPath)
{
    streamWrite(stream, "\nusage: ");
    streamWrite(stream, programPath);
    streamWrite(stream, " options filemask");
    for (const char* const* line = kHelpLines; **line != '\0'; ++line)
        streamWrite(stream, *line);
    streamWrite(stream,
                "\nunknown options or any argument without an = is considered a file mask.\n"
                "Only enough option name to uniquely identify it is required (in caps above).");
    streamWrite(stream, "\n\n");
    streamWrite(stream, kBannerText);
    streamWrite(stream, "\n\n");
}

// The encoding TARNEL_CHARSET names. False after the refusal of any other value.
bool takeCharset(ListingRun& run, const char* charset)
{
    const std::string_view value = charset != nullptr ? charset : "";
    if (parseCharset(value, run.settings.encoding))
        return true;
    sayText(run, kCharsetRefused, shownName(value), kCharsetRefusedEnd);
    return false;
}

// The syntaxes' names, one a line, on standard output: the run's answer. False when it
// could not be written (said on the console).
bool listSyntaxes(ListingRun& run, const HighlightSetting& setting)
{
    run.answered = true;
    OutStream& out = run.standardOutput;
    const size_t count = setting.operations->count(setting.library);
    for (size_t syntax = 0; syntax < count; ++syntax) {
        streamWrite(out, setting.operations->name(setting.library, syntax));
        streamPut(out, '\n');
    }
    if (streamFlush(out))
        return true;
    say(run, "\n");
    say(run, writeFailureText("to standard output", errorText(streamErrorNumber(out))));
    say(run, "\n");
    return false;
}

// The highlighting that TARNEL_HIGHLIGHT (highlight, nullptr when unset) asks for, with
// the module's syntaxes for any but none. False after a refusal: the module cannot be
// loaded, or the value names no syntax; and once "list" has been answered, false when
// the answer could not be written.
bool takeHighlight(ListingRun& run, const char* highlight)
{
    HighlightSetting& setting = run.settings.highlight;
    setting = HighlightSetting{};
    const HighlightMode mode = readHighlightValue(highlight);
    if (mode == HighlightMode::Off)
        return true;
    std::string error;
    if (!loadedSyntaxLibrary(setting.operations, setting.library, error)) {
        sayText(run, "\ncannot print: TARNEL_HIGHLIGHT=", shownName(highlight),
                ": the highlighting is not available (");
        sayText(run, "", error, ")\n");
        return false;
    }
    if (mode == HighlightMode::List)
        return listSyntaxes(run, setting);
    if (mode == HighlightMode::Named) {
        setting.syntax = setting.operations->byName(setting.library, highlight);
        if (setting.syntax < 0) {
            sayText(run, kHighlightRefused, shownName(highlight), kHighlightRefusedEnd);
            return false;
        }
    }
    setting.mode = mode;
    return true;
}

}  // namespace

int parseCommandLine(ListingRun& run, std::vector<std::string>& arguments, const char* charset,
                     const char* highlight)
{
    size_t ruled = 0;
    if (!applyArgumentRules(run, arguments, ruled) || !takeCharset(run, charset))
        return 255;
    if (!takeHighlight(run, highlight))
        return 255;
    if (run.answered)
        return 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            // A lone "-" names standard input, unless it follows the "--".
            takeMask(run.settings, argument, argument == "-" && i < ruled);
            continue;
        }
        std::string value = argument.substr(equals + 1);
        argument.resize(equals);
        for (char& c : argument)
            c = upperAscii(c);
        const std::string& name = argument;
        size_t found = name.empty() ? std::string_view::npos : kOptionTable.find(name);
        if (found == std::string_view::npos) {
            takeMask(run.settings, name);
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
    putUsage(run.console, programPath);
}

std::string helpText(const std::string& programPath)
{
    std::string text;
    OutStream stream;
    attachMemory(stream, text, false);
    putUsage(stream, programPath);
    streamWrite(stream, kHostHelp);
    streamClose(stream);
    return text;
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
            destination[out++] =
                static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(number)));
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
