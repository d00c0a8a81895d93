// A PCL interpreter of the LaserJet II class: it takes a printer job in chunks of any size
// and hands the pages, as a printer would print them, to a consumer as page operations
// (text runs, filled rectangles, underlines, page begin and end), drawn by a back end.
// Operations: startPcl, feedPcl (or pclSink as a stream sink callback), finishPcl; and
// pclCharacter, the symbol set's character for a byte. Text operations give each mark
// both as its bytes and as its Unicode character.
//
// The printer's fonts are fixed-pitch ones of 10, 12 and 16.67 characters per inch; a
// pitch asked for selects the next greater of them (else the greatest), and every font
// selection (symbol set, pitch, spacing, height, style, stroke weight, typeface, font
// ID) resets the column width (HMI) to the selected font's, as a PCL printer does. Text
// is parsed one byte a character (method 0) or as UTF-8 (method 83, ESC & t 83 P).
//
// Coordinates of the operations are in printer dots (300 per inch) on the sheet as it is
// oriented: x from the sheet's left edge, y from its top edge, so a back end draws them as
// they are. (PCL positions are relative to the logical page and the top margin; the
// interpreter adds those offsets.)
#pragma once

#include "pcl_interpreter/symbol_sets.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class PclOpKind : uint8_t {
    PageBegin,  // a sheet begins; page holds its size and orientation
    Text,       // characters on one baseline, each advancing by advance
    Rectangle,  // a filled rectangle
    Underline,  // an underline stroke (a black rectangle under text)
    PageEnd,    // the sheet is printed copies times
};

enum class PclFill : uint8_t {
    Black,  // solid black rule
    White,  // erases what lies below
    Shade,  // gray shading of level percent
    Hatch,  // cross-hatch pattern number level (1 to 6)
};

struct PclPageFormat {
    double width = 2550;      // sheet width in dots, as oriented
    double height = 3300;     // sheet height in dots, as oriented
    double logicalLeft = 75;  // the logical page's left edge on the sheet
    double logicalWidth = 2400;
    int orientation = 0;  // 0 portrait, 1 landscape, 2 reverse portrait, 3 reverse landscape
    int paperSize = 2;    // PCL page size: 1 executive, 2 letter, 3 legal, 26 A4
};

struct PclOp {
    PclOpKind kind = PclOpKind::PageBegin;
    PclPageFormat page;  // PageBegin
    double x = 0;        // Text: left end of the baseline; Rectangle, Underline: left
    double y = 0;        // Text: the baseline; Rectangle, Underline: top
    double width = 0;    // Rectangle, Underline
    double height = 0;
    double advance = 0;      // Text: distance from one character to the next (HMI)
    double lineSpacing = 0;  // Text: distance between rows (VMI), for scaling the font
    int strokeWeight = 0;    // Text: -7 (thin) to 7 (black), 0 medium, 3 bold
    int style = 0;           // Text: PCL's style, 0 upright, 1 italic (posture: modulo 4)
    SymbolSet symbolSet = SymbolSet::Roman8;  // Text
    std::string_view text;           // Text: the bytes of the marks, one a mark where the text is
                                     // parsed one byte a character, else their UTF-8 sequences
                                     // (valid during the call only)
    std::u32string_view characters;  // Text: the marks as characters (0 for a byte that
                                     // prints nothing); valid during the call only
    PclFill fill = PclFill::Black;   // Rectangle
    int level = 0;                   // Rectangle: shading percent, or the hatch pattern
    int copies = 1;                  // PageEnd
};

// Consumer of the operations, called in the order the printer would mark the sheet.
using PclOpFn = void (*)(void* context, const PclOp& op);

// The printer's settings, as PCL commands and resets change them.
struct PclEnvironment {
    PclPageFormat format;       // letter portrait until the interpreter sets the loaded paper
    double hmi = 30;            // column width in dots (10 pitch)
    double fontHmi = 30;        // the column width of the selected font, which a font
                                // selection, a new orientation or page size restores
    double vmi = 50;            // row height in dots (6 lines per inch)
    double topMargin = 150;     // dots from the top of the logical page
    double textLength = 3000;   // dots from the top margin to the bottom of the text area
    double leftMargin = 0;      // dots from the logical page's left edge
    double rightMargin = 2400;  // right edge of the text area
    bool perforationSkip = true;
    bool wrap = false;        // end-of-line wrap
    int lineTermination = 0;  // 0: CR, LF and FF as they are; 1 CR adds LF; 2 LF and FF add CR
    int strokeWeight = 0;
    int style = 0;
    SymbolSet symbolSet = SymbolSet::Roman8;
    bool utf8Text = false;  // text parsing method 83: characters arrive as UTF-8
    int copies = 1;
    int paperSource = 1;
    bool underline = false;
    double rectangleWidth = 0;  // dots
    double rectangleHeight = 0;
    int areaFill = 0;  // pattern number: shading percent or hatch pattern
};

enum class PclParse : uint8_t {
    Text,         // printable characters and control codes
    Escape,       // ESC seen
    Group,        // ESC and a parameterized character seen; a group character may follow
    Value,        // inside the value field of a parameterized sequence
    Data,         // binary data that a command announced
    JobLanguage,  // after a universal exit: job language lines are skipped
};

constexpr size_t kPclMaxRun = 256;  // characters of one text operation at most
constexpr size_t kPclMaxRunBytes = 4 * kPclMaxRun;
constexpr double kPclBaselineShare = 0.75;  // a row's baseline lies 3/4 of the VMI below its top
constexpr size_t kPclCursorStack = 20;

struct PclInterpreter {
    PclOpFn consumer = nullptr;
    void* context = nullptr;
    PclEnvironment env;
    double x = 0;             // cursor from the logical page's left edge, in dots
    double y = 187.5;         // cursor (baseline) from the top of the logical page
    bool pageBegun = false;   // PageBegin was handed on for the current sheet
    bool pageMarked = false;  // something was put on the current sheet

    // Parser.
    PclParse parse = PclParse::Text;
    char parameterized = 0;    // character after ESC: & * ( ) %
    char group = 0;            // group character, 0 for none
    bool valueSigned = false;  // a + or - led the value
    bool valueNegative = false;
    bool valueHasDigits = false;
    bool valueFraction = false;
    double value = 0;
    double fractionScale = 1;
    int valueDigits = 0;
    uint32_t dataLeft = 0;           // bytes of data still to take
    bool dataPrinted = false;        // the data is transparent print data (printed)
    bool dataContinues = false;      // after the data the combined sequence goes on
    uint8_t jobLanguageMatched = 0;  // bytes of "@PJL" matched at the start of a line
    bool jobLanguageLine = false;    // inside a job language line (up to its LF)

    int loadedPaper = 2;  // the PCL page size of the paper in the printer: a reset's own

    // A UTF-8 sequence being read (text parsing method 83).
    char32_t utf8Character = 0;
    uint8_t utf8Needed = 0;  // continuation bytes still due
    uint8_t utf8Low = 0x80;  // the range of the next continuation byte
    uint8_t utf8High = 0xBF;
    uint8_t utf8Length = 0;  // the bytes read of it
    char utf8Bytes[4] = {};

    // The text run being collected, and the underline being drawn.
    char run[kPclMaxRunBytes] = {};
    char32_t runCharacters[kPclMaxRun] = {};
    size_t runLength = 0;  // marks
    size_t runBytes = 0;   // bytes of run
    double runX = 0;
    double runY = 0;
    double runAdvance = 0;
    double runVmi = 0;
    int runWeight = 0;
    int runStyle = 0;
    SymbolSet runSymbolSet = SymbolSet::Roman8;
    bool underlineOpen = false;
    double underlineX0 = 0;
    double underlineX1 = 0;
    double underlineY = 0;

    double stackX[kPclCursorStack] = {};
    double stackY[kPclCursorStack] = {};
    size_t stackDepth = 0;

    // Counters of the job.
    int64_t unknownSequences = 0;  // escape sequences skipped (not known, or malformed)
    int64_t pagesPrinted = 0;      // sheets, each copy counted
    int64_t pageEnds = 0;          // PageEnd operations
    int64_t bytesTaken = 0;
};

// Starts a job at the printer's defaults (as after power-on), handing operations to consumer.
// loadedPaper is the PCL page size of the paper the printer holds (2 letter, 3 legal, 26 A4;
// another one is taken as letter): the page size of a job that names none.
void startPcl(PclInterpreter& pcl, PclOpFn consumer, void* context, int loadedPaper = 2);
// Takes the next bytes of the job.
void feedPcl(PclInterpreter& pcl, const char* bytes, size_t count);
// StreamSinkFn for a PclInterpreter: feedPcl, always delivered.
bool pclSink(void* interpreter, const char* bytes, size_t count);
// Ends the job: a sequence cut short is counted as skipped and a sheet that holds marks is
// printed, as the printer prints the last page when the job ends.
void finishPcl(PclInterpreter& pcl);

// The character a byte stands for in a symbol set, as a Unicode code point; 0 for a byte
// that prints nothing (it still advances when it is printable).
char32_t pclCharacter(SymbolSet set, unsigned char byte);
// Whether a byte is a printable character code of the symbol set (others are control codes
// and are ignored).
bool pclPrintable(SymbolSet set, unsigned char byte);
