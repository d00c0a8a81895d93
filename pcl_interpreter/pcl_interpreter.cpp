// PCL interpreter of the LaserJet II class: parses escape sequences as PCL's syntax
// delimits them, keeps the printer's settings and cursor, and turns characters, rules and
// page ejects into page operations for a back end.
#include "pcl_interpreter/pcl_interpreter.h"

#include "pcl_interpreter/symbol_sets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr double kEpsilon = 1e-6;
constexpr double kHalfInch = 150;  // dots
constexpr double kDotsPerDecipoint = 300.0 / 720.0;
constexpr double kDotsPerHmiUnit = 2.5;   // HMI is counted in 1/120 inch
constexpr double kDotsPerVmiUnit = 6.25;  // VMI is counted in 1/48 inch
constexpr double kBaselineShare = kPclBaselineShare;
constexpr double kUnderlineOffset = 5;  // dots from the baseline to the underline's top
constexpr double kUnderlineThickness = 3;
constexpr double kValueLimit = 32767;  // PCL clamps every value field to this
constexpr int kMaxCopies = 99;
constexpr unsigned char kEscape = 27;

// Sheet sizes in dots, and where the logical page lies on them (short edge first).
struct PaperSize {
    int code;
    double shortEdge, longEdge;
    double portraitLeft, portraitWidth;
    double landscapeLeft, landscapeWidth;
};

constexpr PaperSize kPapers[] = {
    {1, 2175, 3150, 75, 2025, 60, 3030},   // executive
    {2, 2550, 3300, 75, 2400, 60, 3180},   // letter
    {3, 2550, 4200, 75, 2400, 60, 4080},   // legal
    {26, 2480, 3507, 71, 2338, 59, 3389},  // A4
};

const PaperSize* findPaper(int code)
{
    for (const PaperSize& paper : kPapers)
        if (paper.code == code)
            return &paper;
    return nullptr;
}

double pageLength(const PclInterpreter& pcl) { return pcl.env.format.height; }
double firstLine(const PclEnvironment& env) { return env.topMargin + kBaselineShare * env.vmi; }

void emit(PclInterpreter& pcl, const PclOp& op)
{
    if (pcl.consumer != nullptr)
        pcl.consumer(pcl.context, op);
}

void beginPage(PclInterpreter& pcl)
{
    if (pcl.pageBegun)
        return;
    PclOp op;
    op.kind = PclOpKind::PageBegin;
    op.page = pcl.env.format;
    emit(pcl, op);
    pcl.pageBegun = true;
}

bool blank(char32_t c) { return c == 0 || c == U' ' || c == 0xA0; }

// Hands on the collected characters; a run that shows nothing is dropped.
void flushRun(PclInterpreter& pcl)
{
    if (pcl.runLength == 0)
        return;
    bool visible = false;
    for (size_t i = 0; i < pcl.runLength && !visible; ++i)
        visible = !blank(pcl.runCharacters[i]);
    if (visible) {
        beginPage(pcl);
        PclOp op;
        op.kind = PclOpKind::Text;
        op.x = pcl.env.format.logicalLeft + pcl.runX;
        op.y = pcl.runY;
        op.advance = pcl.runAdvance;
        op.lineSpacing = pcl.runVmi;
        op.strokeWeight = pcl.runWeight;
        op.style = pcl.runStyle;
        op.symbolSet = pcl.runSymbolSet;
        op.text = std::string_view(pcl.run, pcl.runBytes);
        op.characters = std::u32string_view(pcl.runCharacters, pcl.runLength);
        emit(pcl, op);
    }
    pcl.runLength = 0;
    pcl.runBytes = 0;
}

void flushUnderline(PclInterpreter& pcl)
{
    if (!pcl.underlineOpen)
        return;
    pcl.underlineOpen = false;
    if (pcl.underlineX1 - pcl.underlineX0 <= kEpsilon)
        return;
    beginPage(pcl);
    PclOp op;
    op.kind = PclOpKind::Underline;
    op.x = pcl.env.format.logicalLeft + pcl.underlineX0;
    op.y = pcl.underlineY + kUnderlineOffset;
    op.width = pcl.underlineX1 - pcl.underlineX0;
    op.height = kUnderlineThickness;
    emit(pcl, op);
}

// Prints the sheet: always (form feed, a line past the text area) or only when it holds
// marks (reset, orientation, page size).
void ejectPage(PclInterpreter& pcl, bool always)
{
    flushRun(pcl);
    flushUnderline(pcl);
    if (!pcl.pageMarked && !always)
        return;
    beginPage(pcl);
    PclOp op;
    op.kind = PclOpKind::PageEnd;
    op.copies = pcl.env.copies;
    emit(pcl, op);
    pcl.pagesPrinted += pcl.env.copies;
    pcl.pageEnds += 1;
    pcl.pageBegun = false;
    pcl.pageMarked = false;
    pcl.y = firstLine(pcl.env);
}

void extendUnderline(PclInterpreter& pcl, double from, double to)
{
    if (pcl.underlineOpen && std::fabs(pcl.underlineY - pcl.y) < kEpsilon &&
        std::fabs(pcl.underlineX1 - from) < kEpsilon) {
        pcl.underlineX1 = to;
    } else {
        flushUnderline(pcl);
        pcl.underlineOpen = true;
        pcl.underlineX0 = from;
        pcl.underlineX1 = to;
        pcl.underlineY = pcl.y;
    }
    pcl.pageMarked = true;
}

// Horizontal moves stay on the logical page; a move to the right is underlined.
void moveX(PclInterpreter& pcl, double to)
{
    to = std::clamp(to, 0.0, pcl.env.format.logicalWidth);
    if (pcl.env.underline && to > pcl.x + kEpsilon)
        extendUnderline(pcl, pcl.x, to);
    pcl.x = to;
}

void moveY(PclInterpreter& pcl, double to) { pcl.y = std::clamp(to, 0.0, pageLength(pcl)); }

void homeCursor(PclInterpreter& pcl)
{
    pcl.x = pcl.env.leftMargin;
    pcl.y = firstLine(pcl.env);
}

double defaultTextLength(const PclEnvironment& env)
{
    const double room = env.format.height - env.topMargin - kHalfInch;
    if (room <= 0)
        return 0;
    if (env.vmi <= 0)
        return room;
    return std::floor(room / env.vmi + kEpsilon) * env.vmi;
}

// A new sheet size or orientation: margins, top margin and text length take their
// defaults for it, and the cursor goes home.
void setFormat(PclInterpreter& pcl, int orientation, const PaperSize& paper)
{
    PclEnvironment& env = pcl.env;
    PclPageFormat& format = env.format;
    const bool landscape = (orientation & 1) != 0;
    format.orientation = orientation;
    format.paperSize = paper.code;
    format.width = landscape ? paper.longEdge : paper.shortEdge;
    format.height = landscape ? paper.shortEdge : paper.longEdge;
    format.logicalLeft = landscape ? paper.landscapeLeft : paper.portraitLeft;
    format.logicalWidth = landscape ? paper.landscapeWidth : paper.portraitWidth;
    env.leftMargin = 0;
    env.rightMargin = format.logicalWidth;
    env.topMargin = format.height >= kHalfInch ? kHalfInch : 0;
    env.textLength = defaultTextLength(env);
    env.hmi = env.fontHmi;
    homeCursor(pcl);
}

void changeFormat(PclInterpreter& pcl, int orientation, const PaperSize& paper)
{
    ejectPage(pcl, false);
    setFormat(pcl, orientation, paper);
}

// The printer's defaults: the settings of power-on, on the paper it holds, in portrait.
void setDefaults(PclInterpreter& pcl)
{
    pcl.env = PclEnvironment{};
    pcl.stackDepth = 0;
    pcl.utf8Needed = 0;
    setFormat(pcl, 0, *findPaper(pcl.loadedPaper));
}

void resetPrinter(PclInterpreter& pcl)
{
    ejectPage(pcl, false);
    setDefaults(pcl);
}

void carriageReturn(PclInterpreter& pcl) { pcl.x = pcl.env.leftMargin; }

// Moves down by distance; past the text area (with perforation skip) or the logical page,
// the sheet is printed and the cursor goes to the first line of the next one.
void advanceLine(PclInterpreter& pcl, double distance)
{
    const PclEnvironment& env = pcl.env;
    const double to = pcl.y + distance;
    const bool pastText = env.perforationSkip && to > env.topMargin + env.textLength + kEpsilon;
    if (pastText || to > pageLength(pcl) + kEpsilon)
        ejectPage(pcl, true);
    else
        pcl.y = to;
}

void lineFeed(PclInterpreter& pcl) { advanceLine(pcl, pcl.env.vmi); }

void backspace(PclInterpreter& pcl)
{
    const double bound = pcl.x >= pcl.env.leftMargin - kEpsilon ? pcl.env.leftMargin : 0.0;
    pcl.x = std::max(pcl.x - pcl.env.hmi, bound);
}

// Tab stops lie every eight columns from the left margin; a tab goes no further than the
// right margin (or, from beyond it, the logical page's edge).
void horizontalTab(PclInterpreter& pcl)
{
    const PclEnvironment& env = pcl.env;
    const double stop = 8 * env.hmi;
    if (stop <= kEpsilon)
        return;
    double to = env.leftMargin;
    if (pcl.x >= env.leftMargin - kEpsilon)
        to += (std::floor((pcl.x - env.leftMargin) / stop + kEpsilon) + 1) * stop;
    const bool beyond = pcl.x > env.rightMargin + kEpsilon;
    moveX(pcl, std::min(to, beyond ? env.format.logicalWidth : env.rightMargin));
}

bool runContinues(const PclInterpreter& pcl)
{
    const PclEnvironment& env = pcl.env;
    return pcl.runLength > 0 && pcl.runLength < kPclMaxRun &&
           std::fabs(pcl.runY - pcl.y) < kEpsilon &&
           std::fabs(pcl.runX + static_cast<double>(pcl.runLength) * pcl.runAdvance - pcl.x) <
               kEpsilon &&
           pcl.runAdvance == env.hmi && pcl.runVmi == env.vmi &&
           pcl.runWeight == env.strokeWeight && pcl.runStyle == env.style &&
           pcl.runSymbolSet == env.symbolSet && pcl.runUtf8Text == env.utf8Text;
}

// Begins a run at the cursor unless the current one goes on there.
void continueRun(PclInterpreter& pcl)
{
    if (runContinues(pcl))
        return;
    flushRun(pcl);
    pcl.runX = pcl.x;
    pcl.runY = pcl.y;
    pcl.runAdvance = pcl.env.hmi;
    pcl.runVmi = pcl.env.vmi;
    pcl.runWeight = pcl.env.strokeWeight;
    pcl.runStyle = pcl.env.style;
    pcl.runSymbolSet = pcl.env.symbolSet;
    pcl.runUtf8Text = pcl.env.utf8Text;
}

// How far right a character at the cursor may reach, within the tolerance: to the right
// margin, or from a cursor placed beyond it to the logical page's edge.
double rightLimit(const PclInterpreter& pcl)
{
    const PclEnvironment& env = pcl.env;
    return (pcl.x <= env.rightMargin + kEpsilon ? env.rightMargin : env.format.logicalWidth) +
           kEpsilon;
}

// A character that would cross the right margin is not printed (unless end-of-line wrap
// takes it to the next line).
bool characterFits(const PclInterpreter& pcl) { return pcl.x + pcl.env.hmi <= rightLimit(pcl); }

// The cursor's row lies on the sheet: a character there marks it.
bool rowOnPage(const PclInterpreter& pcl) { return pcl.y >= 0 && pcl.y <= pageLength(pcl); }

// Whether a run can be taken whole at the cursor (limit: rightLimit's): a character there
// is marked and moves the cursor on, and nothing more (no wrap, no underline, no UTF-8
// sequence open).
bool runsTakenHere(const PclInterpreter& pcl, double limit)
{
    return pcl.x + pcl.env.hmi <= limit && !pcl.env.underline && pcl.utf8Needed == 0 &&
           rowOnPage(pcl);
}

// Prints one mark at the cursor and moves it on: character() gives what the mark stands
// for, bytes(to) puts the bytes it was received as at to and gives their count.
template <typename Character, typename Bytes>
void printMark(PclInterpreter& pcl, Character character, Bytes bytes)
{
    if (!characterFits(pcl)) {
        if (!pcl.env.wrap || pcl.x > pcl.env.rightMargin + kEpsilon)
            return;
        carriageReturn(pcl);
        lineFeed(pcl);
        if (!characterFits(pcl))
            return;
    }
    if (rowOnPage(pcl)) {
        continueRun(pcl);
        const char32_t marked = character();
        pcl.runCharacters[pcl.runLength++] = marked;
        pcl.runBytes += bytes(pcl.run + pcl.runBytes);
        if (!blank(marked))
            pcl.pageMarked = true;
    }
    const double from = pcl.x;
    pcl.x += pcl.env.hmi;
    if (pcl.env.underline && pcl.env.hmi > kEpsilon)
        extendUnderline(pcl, from, pcl.x);
}

// The codes of a symbol set that print (under each text parsing method: only the ASCII
// bytes stand for themselves under UTF-8), their characters, and which of them mark the
// sheet (not blank), for runs taken whole.
struct PrintableCodes {
    bool printable[2][256] = {};  // by method: one byte a character, UTF-8
    bool marks[256] = {};
    char32_t characters[256] = {};
};

const PrintableCodes& printableCodesOf(SymbolSet set)
{
    static const auto tables = [] {
        std::array<PrintableCodes, kSymbolSetCount> made{};
        for (size_t index = 0; index < kSymbolSetCount; ++index) {
            const auto each = static_cast<SymbolSet>(index);
            PrintableCodes& codes = made[index];
            for (unsigned byte = 0; byte < 256; ++byte) {
                const auto code = static_cast<unsigned char>(byte);
                codes.printable[0][byte] = pclPrintable(each, code);
                codes.printable[1][byte] = byte < 0x80 && codes.printable[0][byte];
                codes.characters[byte] = pclCharacter(each, code);
                codes.marks[byte] = !blank(codes.characters[byte]);
            }
        }
        return made;
    }();
    return tables[static_cast<size_t>(set)];
}

// The printable bytes at the start of bytes[0..count), taken as printCharacter takes them
// one by one, as far as they fit before the margin; the bytes taken (0: the first is not
// such a byte, or the cursor is where printCharacter does more: off the page, under an
// underline, or the character does not fit). The settings stay as they are over the
// bytes taken: only the cursor moves on, and a full run is handed on.
size_t takePrintableRun(PclInterpreter& pcl, const char* bytes, size_t count)
{
    const PclEnvironment& env = pcl.env;
    const PrintableCodes& codes = printableCodesOf(env.symbolSet);
    const bool* const printable = codes.printable[env.utf8Text ? 1 : 0];
    const auto* const from = reinterpret_cast<const unsigned char*>(bytes);
    const double hmi = env.hmi;
    const double limit = rightLimit(pcl);
    if (!printable[from[0]] || !runsTakenHere(pcl, limit))
        return 0;
    size_t taken = 0;
    for (;;) {
        continueRun(pcl);
        const size_t length = pcl.runLength;
        const size_t room = std::min(count - taken, kPclMaxRun - length);
        const unsigned char* const next = from + taken;
        // The bytes that print and fit, the cursor moved on as each one moves it.
        size_t n = 0;
        double x = pcl.x;
        while (n < room && printable[next[n]] && x + hmi <= limit) {
            x += hmi;
            ++n;
        }
        char32_t* const characters = pcl.runCharacters + length;
        for (size_t i = 0; i < n; ++i)
            characters[i] = codes.characters[next[i]];
        std::copy(next, next + n, pcl.run + pcl.runBytes);
        for (size_t i = 0; i < n && !pcl.pageMarked; ++i)
            pcl.pageMarked = codes.marks[next[i]];
        pcl.runLength = length + n;
        pcl.runBytes += n;
        pcl.x = x;
        taken += n;
        // A full run is handed on only when another character follows it here.
        if (pcl.runLength < kPclMaxRun || taken == count || !printable[from[taken]] ||
            !(x + hmi <= limit))
            return taken;
    }
}

// What a byte from 128 up begins in UTF-8: the length of its sequence (0: none, for a
// continuation byte or one that no shortest form uses), and the range of the second byte
// that keeps out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead {
    uint8_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

Utf8Lead utf8Lead(unsigned char byte)
{
    Utf8Lead lead;
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead.length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        lead.length = 3;
        lead.low = byte == 0xE0 ? 0xA0 : 0x80;
        lead.high = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        lead.length = 4;
        lead.low = byte == 0xF0 ? 0x90 : 0x80;
        lead.high = byte == 0xF4 ? 0x8F : 0xBF;
    }
    return lead;
}

// The length of the well-formed UTF-8 sequence that bytes[0..count) begins with, of a
// character from U+0080 up, and its code point; 0 when it is malformed or cut short.
inline size_t wholeSequence(const unsigned char* bytes, size_t count, char32_t& codePoint)
{
    const Utf8Lead lead = utf8Lead(bytes[0]);
    const size_t length = lead.length;
    if (length == 0 || length > count || bytes[1] < lead.low || bytes[1] > lead.high)
        return 0;
    codePoint = bytes[0] & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i > 1 && (bytes[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3Fu);
    }
    return length;
}

// The same as takePrintableRun for the Unicode set under UTF-8 text parsing: its ASCII
// bytes and its whole sequences of the characters from U+00A0 up, each one mark, as
// printSequence takes them one by one.
size_t takeUnicodeRun(PclInterpreter& pcl, const char* bytes, size_t count)
{
    const PclEnvironment& env = pcl.env;
    const PrintableCodes& codes = printableCodesOf(SymbolSet::Unicode);
    const auto* const from = reinterpret_cast<const unsigned char*>(bytes);
    const double hmi = env.hmi;
    const double limit = rightLimit(pcl);
    if (!runsTakenHere(pcl, limit))
        return 0;
    // The mark at from[at]: its bytes (0: not one this run takes) and character.
    const auto markAt = [&](size_t at, char32_t& character) -> size_t {
        const unsigned char byte = from[at];
        if (byte < 0x80) {
            character = codes.characters[byte];
            return codes.printable[1][byte] ? 1 : 0;
        }
        const size_t length = wholeSequence(from + at, count - at, character);
        return character >= 0xA0 ? length : 0;
    };
    char32_t character = 0;
    if (markAt(0, character) == 0)
        return 0;
    size_t taken = 0;
    for (;;) {
        continueRun(pcl);
        size_t length = pcl.runLength;
        size_t runBytes = pcl.runBytes;
        double x = pcl.x;
        size_t size = 0;
        while (length < kPclMaxRun && taken < count && x + hmi <= limit &&
               (size = markAt(taken, character)) > 0) {
            pcl.runCharacters[length++] = character;
            std::copy(from + taken, from + taken + size, pcl.run + runBytes);
            runBytes += size;
            pcl.pageMarked = pcl.pageMarked || !blank(character);
            x += hmi;
            taken += size;
        }
        pcl.runLength = length;
        pcl.runBytes = runBytes;
        pcl.x = x;
        // A full run is handed on only when another character follows it here.
        if (length < kPclMaxRun || taken == count || !(x + hmi <= limit) ||
            markAt(taken, character) == 0)
            return taken;
    }
}

void printCharacter(PclInterpreter& pcl, unsigned char byte)
{
    printMark(
        pcl, [&pcl, byte] { return pclCharacter(pcl.env.symbolSet, byte); },
        [byte](char* to) {
            *to = static_cast<char>(byte);
            return size_t{1};
        });
}

// The UTF-8 sequence just read as one mark that stands for character.
void printSequence(PclInterpreter& pcl, char32_t character)
{
    printMark(
        pcl, [character] { return character; },
        [&pcl](char* to) {
            std::copy(pcl.utf8Bytes, pcl.utf8Bytes + pcl.utf8Length, to);
            return size_t{pcl.utf8Length};
        });
}

// A character that UTF-8 text parsing read whole: the Unicode set prints every code point
// but the C1 controls; another set the codes of its own below 256.
void printCodePoint(PclInterpreter& pcl, char32_t codePoint)
{
    const SymbolSet set = pcl.env.symbolSet;
    if (set == SymbolSet::Unicode) {
        if (codePoint >= 0xA0)
            printSequence(pcl, codePoint);
    } else if (codePoint < 256 && pclPrintable(set, static_cast<unsigned char>(codePoint))) {
        printSequence(pcl, pclCharacter(set, static_cast<unsigned char>(codePoint)));
    }
}

// A byte from 128 up under UTF-8 text parsing. A malformed sequence prints nothing; the
// byte that shows it malformed begins anew.
void utf8TextByte(PclInterpreter& pcl, unsigned char byte)
{
    if (pcl.utf8Needed > 0) {
        if (byte >= pcl.utf8Low && byte <= pcl.utf8High) {
            pcl.utf8Character = (pcl.utf8Character << 6) | (byte & 0x3Fu);
            pcl.utf8Bytes[pcl.utf8Length++] = static_cast<char>(byte);
            pcl.utf8Low = 0x80;
            pcl.utf8High = 0xBF;
            if (--pcl.utf8Needed == 0)
                printCodePoint(pcl, pcl.utf8Character);
            return;
        }
        pcl.utf8Needed = 0;
    }
    const Utf8Lead lead = utf8Lead(byte);
    if (lead.length == 0)
        return;
    pcl.utf8Needed = static_cast<uint8_t>(lead.length - 1);
    pcl.utf8Character = byte & (0x7Fu >> lead.length);
    pcl.utf8Bytes[0] = static_cast<char>(byte);
    pcl.utf8Length = 1;
    pcl.utf8Low = lead.low;
    pcl.utf8High = lead.high;
}

void textByte(PclInterpreter& pcl, unsigned char byte)
{
    if (pcl.env.utf8Text && (byte >= 0x80 || pcl.utf8Needed > 0)) {
        if (byte >= 0x80) {
            utf8TextByte(pcl, byte);
            return;
        }
        pcl.utf8Needed = 0;  // a sequence cut short prints nothing
    }
    const int termination = pcl.env.lineTermination;
    switch (byte) {
    case '\r':
        carriageReturn(pcl);
        if (termination == 1 || termination == 3)
            lineFeed(pcl);
        return;
    case '\n':
        if (termination >= 2)
            carriageReturn(pcl);
        lineFeed(pcl);
        return;
    case '\f':
        if (termination >= 2)
            carriageReturn(pcl);
        ejectPage(pcl, true);
        return;
    case '\b': backspace(pcl); return;
    case '\t': horizontalTab(pcl); return;
    case kEscape: pcl.parse = PclParse::Escape; return;
    default: break;
    }
    if (pclPrintable(pcl.env.symbolSet, byte))
        printCharacter(pcl, byte);
}

int shadingLevel(int pattern)
{
    if (pattern <= 0 || pattern > 100)
        return 0;
    constexpr int kUpper[] = {2, 10, 20, 35, 55, 80, 99, 100};
    constexpr int kLevel[] = {2, 10, 15, 30, 45, 70, 90, 100};
    size_t i = 0;
    while (pattern > kUpper[i])
        ++i;
    return kLevel[i];
}

// A rule at the cursor, of the rectangle size set, clipped to the logical page. The cursor
// does not move.
void fillRectangle(PclInterpreter& pcl, int type)
{
    const PclEnvironment& env = pcl.env;
    PclOp op;
    op.kind = PclOpKind::Rectangle;
    if (type == 0) {
        op.fill = PclFill::Black;
        op.level = 100;
    } else if (type == 1) {
        op.fill = PclFill::White;
    } else if (type == 2) {
        op.fill = PclFill::Shade;
        op.level = shadingLevel(env.areaFill);
        if (op.level == 0)
            return;
    } else if (type == 3 && env.areaFill >= 1 && env.areaFill <= 6) {
        op.fill = PclFill::Hatch;
        op.level = env.areaFill;
    } else {
        return;
    }
    const double left = std::max(pcl.x, 0.0);
    const double right = std::min(pcl.x + env.rectangleWidth, env.format.logicalWidth);
    const double top = std::max(pcl.y, 0.0);
    const double bottom = std::min(pcl.y + env.rectangleHeight, pageLength(pcl));
    if (right - left <= kEpsilon || bottom - top <= kEpsilon)
        return;
    flushRun(pcl);
    flushUnderline(pcl);
    beginPage(pcl);
    op.x = env.format.logicalLeft + left;
    op.y = top;
    op.width = right - left;
    op.height = bottom - top;
    emit(pcl, op);
    pcl.pageMarked = true;
}

// --- Commands -------------------------------------------------------------------------

struct Command {
    char letter;    // the final or parameter character, upper case
    double value;   // clamped to +-32767
    bool relative;  // the value carried a sign
};

int wholeValue(const Command& command) { return static_cast<int>(command.value); }

bool pageControl(PclInterpreter& pcl, const Command& command)
{
    PclEnvironment& env = pcl.env;
    const double v = command.value;
    const int n = wholeValue(command);
    switch (command.letter) {
    case 'O':
        if (n >= 0 && n <= 3 && n != env.format.orientation)
            changeFormat(pcl, n, *findPaper(env.format.paperSize));
        return true;
    case 'A':
        if (const PaperSize* paper = findPaper(n); paper && n != env.format.paperSize)
            changeFormat(pcl, env.format.orientation, *paper);
        return true;
    case 'E':
        if (env.vmi > 0 && v >= 0 && v * env.vmi <= pageLength(pcl)) {
            env.topMargin = v * env.vmi;
            env.textLength = defaultTextLength(env);
            pcl.y = firstLine(env);
        }
        return true;
    case 'F':
        if (v >= 1 && env.topMargin + v * env.vmi <= pageLength(pcl) + kEpsilon)
            env.textLength = v * env.vmi;
        return true;
    case 'C':
        if (v >= 0 && v <= 126)
            env.vmi = v * kDotsPerVmiUnit;
        return true;
    case 'D':
        if (n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 12 || n == 16 ||
            n == 24 || n == 48)
            env.vmi = 300.0 / n;
        return true;
    case 'X':
        if (n >= 1)
            env.copies = std::min(n, kMaxCopies);
        return true;
    case 'H':
        if (n == 0)
            ejectPage(pcl, false);
        else if (n >= 1 && n <= 6)
            env.paperSource = n;
        return true;
    case 'L':
        if (n == 0 || n == 1)
            env.perforationSkip = n == 1;
        return true;
    default: return false;
    }
}

// The column width of the printer's font for a pitch asked for: its fonts have 10, 12
// and 16.67 characters per inch (30, 25 and 18 dots); the next greater pitch is taken,
// else the greatest.
double fontHmiForPitch(double pitch)
{
    constexpr double kFontHmis[] = {30, 25, 18};
    for (double hmi : kFontHmis)
        if (300 / hmi >= pitch - 0.005)
            return hmi;
    return kFontHmis[std::size(kFontHmis) - 1];
}

bool motionControl(PclInterpreter& pcl, const Command& command)
{
    PclEnvironment& env = pcl.env;
    switch (command.letter) {
    case 'H':
        if (command.value >= 0)
            env.hmi = command.value * kDotsPerHmiUnit;
        return true;
    case 'S':
        if (command.value == 0 || command.value == 2 || command.value == 4) {
            const double pitch = command.value == 0 ? 10 : command.value == 2 ? 16.67 : 12;
            env.fontHmi = env.hmi = fontHmiForPitch(pitch);
        }
        return true;
    case 'G':
        if (command.value >= 0 && command.value <= 3)
            env.lineTermination = wholeValue(command);
        return true;
    default: return false;
    }
}

bool setMargin(PclInterpreter& pcl, const Command& command)
{
    PclEnvironment& env = pcl.env;
    if (command.value < 0)
        return true;
    if (command.letter == 'L') {
        const double left = command.value * env.hmi;
        if (left <= env.rightMargin + kEpsilon) {
            env.leftMargin = left;
            pcl.x = std::max(pcl.x, left);
        }
    } else {
        const double right = std::min((command.value + 1) * env.hmi, env.format.logicalWidth);
        if (right >= env.leftMargin - kEpsilon) {
            env.rightMargin = right;
            pcl.x = std::min(pcl.x, right);
        }
    }
    return true;
}

bool cursorControl(PclInterpreter& pcl, const Command& command)
{
    const PclEnvironment& env = pcl.env;
    const double v = command.value;
    switch (command.letter) {
    case 'C': moveX(pcl, (command.relative ? pcl.x : 0) + v * env.hmi); return true;
    case 'H': moveX(pcl, (command.relative ? pcl.x : 0) + v * kDotsPerDecipoint); return true;
    case 'R':
        moveY(pcl, command.relative ? pcl.y + v * env.vmi
                                    : env.topMargin + (v + kBaselineShare) * env.vmi);
        return true;
    case 'V':
        moveY(pcl, (command.relative ? pcl.y : env.topMargin) + v * kDotsPerDecipoint);
        return true;
    case 'L':
    case 'M': return setMargin(pcl, command);
    default: return false;
    }
}

bool cursorStack(PclInterpreter& pcl, const Command& command)
{
    if (command.letter != 'S')
        return false;
    if (command.value == 0 && pcl.stackDepth < kPclCursorStack) {
        pcl.stackX[pcl.stackDepth] = pcl.x;
        pcl.stackY[pcl.stackDepth] = pcl.y;
        ++pcl.stackDepth;
    } else if (command.value == 1 && pcl.stackDepth > 0) {
        --pcl.stackDepth;
        pcl.x = std::clamp(pcl.stackX[pcl.stackDepth], 0.0, pcl.env.format.logicalWidth);
        moveY(pcl, pcl.stackY[pcl.stackDepth]);
    }
    return true;
}

bool dotControl(PclInterpreter& pcl, const Command& command)
{
    if (command.letter == 'X')
        moveX(pcl, (command.relative ? pcl.x : 0) + command.value);
    else if (command.letter == 'Y')
        moveY(pcl, (command.relative ? pcl.y : pcl.env.topMargin) + command.value);
    else
        return false;
    return true;
}

bool rectangleControl(PclInterpreter& pcl, const Command& command)
{
    PclEnvironment& env = pcl.env;
    const double v = command.value;
    if (v < 0)
        return true;
    switch (command.letter) {
    case 'A': env.rectangleWidth = v; return true;
    case 'B': env.rectangleHeight = v; return true;
    case 'H': env.rectangleWidth = std::ceil(v * kDotsPerDecipoint - kEpsilon); return true;
    case 'V': env.rectangleHeight = std::ceil(v * kDotsPerDecipoint - kEpsilon); return true;
    case 'G': env.areaFill = wholeValue(command); return true;
    case 'P':
        if (v >= 4 && v <= 5)
            return false;  // user-defined and current patterns: not on this printer class
        fillRectangle(pcl, wholeValue(command));
        return true;
    default: return false;
    }
}

// A font selection: the column width becomes the selected font's, whatever HMI was set.
void selectFont(PclEnvironment& env) { env.hmi = env.fontHmi; }

bool fontControl(PclInterpreter& pcl, const Command& command)
{
    PclEnvironment& env = pcl.env;
    switch (command.letter) {
    case 'H':
        if (command.value > 0)
            env.fontHmi = fontHmiForPitch(command.value);
        break;
    case 'B':
        if (command.value >= -7 && command.value <= 7)
            env.strokeWeight = wholeValue(command);
        break;
    case 'S':
        if (command.value >= 0)
            env.style = wholeValue(command);
        break;
    case 'V':  // height, typeface and spacing choose among fonts of one pitch
    case 'T':
    case 'P': break;
    default: return false;
    }
    selectFont(env);
    return true;
}

// A symbol set (ESC ( ID) or a font by its ID (ESC ( # X): either selects a font.
bool symbolSetControl(PclInterpreter& pcl, const Command& command)
{
    if (command.letter != 'X' &&
        !findSymbolSet(wholeValue(command), command.letter, pcl.env.symbolSet))
        return false;
    selectFont(pcl.env);
    return true;
}

// ESC & t # P: text parsed one byte a character (0) or as UTF-8 (83).
bool textParsingControl(PclInterpreter& pcl, const Command& command)
{
    if (command.letter != 'P' || (command.value != 0 && command.value != 83))
        return false;
    pcl.env.utf8Text = command.value == 83;
    pcl.utf8Needed = 0;
    return true;
}

void universalExit(PclInterpreter& pcl)
{
    resetPrinter(pcl);
    pcl.parse = PclParse::JobLanguage;
    pcl.jobLanguageMatched = 0;
    pcl.jobLanguageLine = false;
}

// Runs one command of a parameterized sequence. Returns false for a command that is not
// known (it is counted and skipped).
bool runCommand(PclInterpreter& pcl, const Command& command)
{
    const char p = pcl.parameterized;
    const char g = pcl.group;
    const char letter = command.letter;
    if (p == '&') {
        switch (g) {
        case 'l': return pageControl(pcl, command);
        case 'k': return motionControl(pcl, command);
        case 'a': return cursorControl(pcl, command);
        case 'f': return cursorStack(pcl, command);
        case 'd':
            if (letter == 'D' && (command.value == 0 || command.value == 3))
                pcl.env.underline = true;
            else if (letter == '@')
                pcl.env.underline = false;
            return letter == 'D' || letter == '@';
        case 's':
            if (letter == 'C' && (command.value == 0 || command.value == 1))
                pcl.env.wrap = command.value == 0;
            return letter == 'C';
        case 't': return textParsingControl(pcl, command);
        default: return false;
        }
    }
    if (p == '*') {
        switch (g) {
        case 'p': return dotControl(pcl, command);
        case 'c': return rectangleControl(pcl, command);
        case 't': return letter == 'R';                   // raster resolution: no rows are drawn
        case 'r': return letter == 'A' || letter == 'B';  // raster start and end
        default: return false;
        }
    }
    if (p == '(' && g == 's')
        return fontControl(pcl, command);
    if (p == '(' && g == 0)
        return symbolSetControl(pcl, command);
    if (p == ')' && (g == 0 || g == 's'))
        return true;  // the secondary font is not used without shift out
    if (p == '%' && g == 0 && letter == 'X' && command.value == -12345) {
        universalExit(pcl);
        return true;
    }
    return false;
}

// Commands followed by binary data: transparent print data is printed, any other data
// (fonts, patterns, raster rows) is skipped with its command.
bool dataCommand(const PclInterpreter& pcl, const Command& command, bool& printed)
{
    printed = pcl.parameterized == '&' && pcl.group == 'p' && command.letter == 'X';
    return printed || command.letter == 'W' ||
           (pcl.parameterized == '*' && pcl.group == 'b' && command.letter == 'V');
}

void resetValue(PclInterpreter& pcl)
{
    pcl.valueSigned = pcl.valueNegative = pcl.valueHasDigits = pcl.valueFraction = false;
    pcl.value = 0;
    pcl.fractionScale = 1;
    pcl.valueDigits = 0;
}

void finishCommand(PclInterpreter& pcl, char letter, bool continues)
{
    Command command;
    command.letter = letter;
    command.value =
        std::clamp(pcl.valueNegative ? -pcl.value : pcl.value, -kValueLimit, kValueLimit);
    command.relative = pcl.valueSigned;
    resetValue(pcl);
    bool printed = false;
    if (dataCommand(pcl, command, printed)) {
        if (!printed)
            ++pcl.unknownSequences;
        pcl.dataPrinted = printed;
        pcl.dataLeft = static_cast<uint32_t>(std::max(command.value, 0.0));
        pcl.dataContinues = continues;
        pcl.parse = pcl.dataLeft > 0 ? PclParse::Data
                    : continues      ? PclParse::Value
                                     : PclParse::Text;
        return;
    }
    if (!runCommand(pcl, command))
        ++pcl.unknownSequences;
    if (pcl.parse == PclParse::Value)
        pcl.parse = continues ? PclParse::Value : PclParse::Text;
}

void twoCharacterCommand(PclInterpreter& pcl, unsigned char byte)
{
    switch (byte) {
    case 'E': resetPrinter(pcl); return;
    case '9':
        pcl.env.leftMargin = 0;
        pcl.env.rightMargin = pcl.env.format.logicalWidth;
        return;
    case '=': advanceLine(pcl, pcl.env.vmi / 2); return;
    default: ++pcl.unknownSequences; return;
    }
}

void feedByte(PclInterpreter& pcl, unsigned char byte);

// A byte that does not belong in the sequence ends it; the byte is then taken as text.
void abandonSequence(PclInterpreter& pcl, unsigned char byte)
{
    ++pcl.unknownSequences;
    resetValue(pcl);
    pcl.parse = PclParse::Text;
    textByte(pcl, byte);
}

void escapeByte(PclInterpreter& pcl, unsigned char byte)
{
    if (byte >= 0x21 && byte <= 0x2F) {
        pcl.parameterized = static_cast<char>(byte);
        pcl.parse = PclParse::Group;
    } else if (byte >= 0x30 && byte <= 0x7E) {
        pcl.parse = PclParse::Text;
        twoCharacterCommand(pcl, byte);
    } else {
        abandonSequence(pcl, byte);
    }
}

void valueByte(PclInterpreter& pcl, unsigned char byte)
{
    if ((byte == '+' || byte == '-') && !pcl.valueSigned && !pcl.valueHasDigits &&
        !pcl.valueFraction) {
        pcl.valueSigned = true;
        pcl.valueNegative = byte == '-';
    } else if (byte >= '0' && byte <= '9') {
        pcl.valueHasDigits = true;
        if (++pcl.valueDigits > 12)
            return;  // beyond any value a printer keeps: the value is clamped anyway
        const double digit = byte - '0';
        if (pcl.valueFraction) {
            pcl.fractionScale /= 10;
            pcl.value += digit * pcl.fractionScale;
        } else {
            pcl.value = pcl.value * 10 + digit;
        }
    } else if (byte == '.' && !pcl.valueFraction) {
        pcl.valueFraction = true;
    } else if (byte >= 0x60 && byte <= 0x7E) {
        finishCommand(pcl, static_cast<char>(byte - 0x20), true);
    } else if (byte >= 0x40 && byte <= 0x5E) {
        finishCommand(pcl, static_cast<char>(byte), false);
    } else {
        abandonSequence(pcl, byte);
    }
}

void dataByte(PclInterpreter& pcl, unsigned char byte)
{
    if (pcl.dataPrinted)
        printCharacter(pcl, byte);
    if (--pcl.dataLeft == 0)
        pcl.parse = pcl.dataContinues ? PclParse::Value : PclParse::Text;
}

// After a universal exit, lines that begin with "@PJL" are job language, not print data;
// anything else returns to PCL with the bytes held so far.
void jobLanguageByte(PclInterpreter& pcl, unsigned char byte)
{
    static constexpr char kPrefix[] = "@PJL";
    if (pcl.jobLanguageLine) {
        if (byte == '\n') {
            pcl.jobLanguageLine = false;
            pcl.jobLanguageMatched = 0;
        }
        return;
    }
    const unsigned char upper =
        byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
    if (upper == static_cast<unsigned char>(kPrefix[pcl.jobLanguageMatched])) {
        if (++pcl.jobLanguageMatched == 4)
            pcl.jobLanguageLine = true;
        return;
    }
    if (pcl.jobLanguageMatched == 0 && (byte == '\r' || byte == '\n'))
        return;
    const uint8_t held = pcl.jobLanguageMatched;
    pcl.jobLanguageMatched = 0;
    pcl.parse = PclParse::Text;
    for (uint8_t i = 0; i < held; ++i)
        feedByte(pcl, static_cast<unsigned char>(kPrefix[i]));
    feedByte(pcl, byte);
}

void feedByte(PclInterpreter& pcl, unsigned char byte)
{
    switch (pcl.parse) {
    case PclParse::Text: textByte(pcl, byte); return;
    case PclParse::Escape: escapeByte(pcl, byte); return;
    case PclParse::Group:
        resetValue(pcl);
        pcl.parse = PclParse::Value;
        if (byte >= 0x60 && byte <= 0x7E) {
            pcl.group = static_cast<char>(byte);
            return;
        }
        pcl.group = 0;
        valueByte(pcl, byte);
        return;
    case PclParse::Value: valueByte(pcl, byte); return;
    case PclParse::Data: dataByte(pcl, byte); return;
    case PclParse::JobLanguage: jobLanguageByte(pcl, byte); return;
    }
}

}  // namespace

void startPcl(PclInterpreter& pcl, PclOpFn consumer, void* context, int loadedPaper)
{
    pcl = PclInterpreter{};
    pcl.consumer = consumer;
    pcl.context = context;
    if (loadedPaper == 3 || loadedPaper == 26)
        pcl.loadedPaper = loadedPaper;
    setDefaults(pcl);
}

void feedPcl(PclInterpreter& pcl, const char* bytes, size_t count)
{
    pcl.bytesTaken += static_cast<int64_t>(count);
    size_t i = 0;
    while (i < count) {
        if (pcl.parse == PclParse::Text) {
            const bool unicode = pcl.env.utf8Text && pcl.env.symbolSet == SymbolSet::Unicode;
            i += unicode ? takeUnicodeRun(pcl, bytes + i, count - i)
                         : takePrintableRun(pcl, bytes + i, count - i);
            if (i == count)
                break;
        }
        if (pcl.parse == PclParse::Data && !pcl.dataPrinted) {
            const size_t skip = std::min<size_t>(pcl.dataLeft, count - i);
            pcl.dataLeft -= static_cast<uint32_t>(skip);
            i += skip;
            if (pcl.dataLeft == 0)
                pcl.parse = pcl.dataContinues ? PclParse::Value : PclParse::Text;
            continue;
        }
        feedByte(pcl, static_cast<unsigned char>(bytes[i++]));
    }
}

bool pclSink(void* interpreter, const char* bytes, size_t count)
{
    feedPcl(*static_cast<PclInterpreter*>(interpreter), bytes, count);
    return true;
}

void finishPcl(PclInterpreter& pcl)
{
    if (pcl.parse == PclParse::Escape || pcl.parse == PclParse::Group ||
        pcl.parse == PclParse::Value)
        ++pcl.unknownSequences;
    pcl.parse = PclParse::Text;
    resetValue(pcl);
    ejectPage(pcl, false);
}

char32_t pclCharacter(SymbolSet set, unsigned char byte)
{
    // Codes below 32 draw nothing here, whatever the set holds there.
    if (byte < 32)
        return 0;
    return symbolSetCharacter(set, byte);
}

bool pclPrintable(SymbolSet set, unsigned char byte)
{
    // Codes below 32 are controls here, whatever the set holds there.
    return byte >= 32 && symbolSetPrintable(set, byte);
}
