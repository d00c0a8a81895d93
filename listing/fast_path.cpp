// The listing's fast path: plain runs, tabs, line ends, code values and wraps that stay on
// the page half, from the read buffer into room reserved on the output stream, by the
// rules of the listing style. It hands back to the plain path (textGet, putCharacter):
// - at a CR or a byte 26, which the DOS text reading must see (CR LF as one LF, the end
//   of the file), and at the end of the read buffer;
// - at a backspace, a form feed, a byte that the mask makes another printable byte, an
//   extra line end outside the wrap exemption set, and a control byte other than tab
//   and LF that the mask or NEWLINE= makes a tab or a line end (the 8-bit text check
//   sees it there);
// - under an encoding, at a byte from 128 up after the mask, which the decoding takes
//   (under UTF-8 with no mask, but for a character of two bytes in the read buffer that
//   the job prints: it is written in its symbol set here); with none, at one that the mask
//   makes a tab or a line end;
// - when a line end or a wrap needs a new page half (the half is full);
// - at a NUL beyond the line width, which moves the column on without a wrap;
// - at once when the column is below 1 (after backspaces), when the line width is beyond
//   the tab table's, or when the style turns the fast path off.
#include "listing/fast_path.h"

#include "host/dos/streams.h"
#include "listing/decimal_counter.h"
#include "listing/listing_style.h"
#include "listing/page_layout.h"
#include "listing/utf8_watch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The positions the fast path works with, held in locals and written back at the end.
struct Stretch {
    const char* in;
    const char* inEnd;
    char* out;
    LinePlace at;
    int64_t characters;
    std::string_view lineEnd;
    Utf8Watch& watch;
    const char* checkedTo;  // the watch's: a byte from 128 up from here on is checked
};

inline FastStep stepAt(const ListingStyle& style, const char* in)
{
    return style.fastStepOf[static_cast<unsigned char>(*in)];
}

// A code value is about to be taken: one from 128 up is shown to the UTF-8 check, and a
// control byte is noted (it is the only step that takes such bytes: plain runs are
// printable, and tabs and line ends are bytes 9 and 10).
inline void watchTaken(Stretch& s)
{
    const auto b = static_cast<unsigned char>(*s.in);
    if (b >= 0x80 && s.in >= s.checkedTo)
        s.checkedTo = watchFrom(s.watch, s.in, s.inEnd);
    else if (b < 32)
        watchControlByte(s.watch, b);
}

// The wrap before a character that is not exempt and takes span columns, when the
// continuation row stays on the half. False when it needs a new half.
inline bool wrapOnHalf(Stretch& s, const ListingStyle& style, int span = 1)
{
    if (!wrapsBeforeSpan(style, s.at.column, span))
        return true;
    if (!rowLeftOnHalf(style, s.at.halfLine))
        return false;
    s.out = continueRow(s.out, s.at, style, s.lineEnd);
    return true;
}

// newLine when the next line stays on the half: the line end and the line's number.
inline void nextLineOnHalf(Stretch& s, const ListingStyle& style, PageState& page)
{
    ++s.at.halfLine;
    page.lineNumber += 1;
    s.out = putLineEnd(s.out, s.lineEnd);
    if (style.numbered) {
        std::string_view number = decimalField(page.lineNumberText, page.lineNumber);
        if (number.size() <= DecimalCounter::kShortField)
            std::memcpy(s.out, number.data(), DecimalCounter::kShortField);
        else
            std::memcpy(s.out, number.data(), number.size());
        s.out += number.size();
    }
    s.at.column = 1;
}

inline bool tabInStretch(Stretch& s, const ListingStyle& style)
{
    if (!wrapOnHalf(s, style))
        return false;
    s.out = putTab(s.out, s.at, style);
    ++s.in;
    ++s.characters;
    return true;
}

// The run of plain bytes at the read position, copied (after a wrap if the line is full).
inline bool plainInStretch(Stretch& s, const ListingStyle& style)
{
    if (!wrapOnHalf(s, style))
        return false;
    const auto room = static_cast<size_t>(style.lineWidth - s.at.column + 1);
    const size_t plain =
        plainRun(style.plain, s.in, static_cast<size_t>(s.inEnd - s.in), room, s.out);
    s.out += plain;
    s.in += plain;
    s.at.column += static_cast<int>(plain);
    s.characters += static_cast<int64_t>(plain);
    return true;
}

// A line end, and the tabs that indent the next line while they fit.
inline bool lineEndInStretch(Stretch& s, const ListingStyle& style, PageState& page)
{
    if (!rowLeftOnHalf(style, s.at.halfLine))
        return false;
    nextLineOnHalf(s, style, page);
    ++s.in;
    ++s.characters;
    // The usual indentation, tabs only, in one step: counted 16 bytes at a time and
    // written as a line's width of blanks, of which the indentation's are kept.
    if (s.inEnd - s.in >= 16) {
        const int tabs = std::min(leadingTabs(s.in), style.tabs.leadingFit);
        std::memset(s.out, ' ', TabStops::kMostWidth);
        s.at.column = style.tabs.afterLeading[tabs];
        s.out += s.at.column - 1;
        s.in += tabs;
        s.characters += tabs;
    }
    while (s.in < s.inEnd && stepAt(style, s.in) == FastStep::Tab &&
           !beyondWidth(style, s.at.column))
        tabInStretch(s, style);
    return true;
}

inline bool codeValueInStretch(Stretch& s, const ListingStyle& style, int c)
{
    watchTaken(s);
    // A NUL beyond the width does not wrap and moves the column on: the plain path keeps
    // the column's 16 bits. Under an encoding a value wraps whole.
    if (beyondWidth(style, s.at.column) && wrapExempt(c))
        return false;
    if (!wrapExempt(c) && !wrapOnHalf(s, style, style.codeSpan))
        return false;
    s.out = putCodeValue(s.out, s.at, style, c);
    ++s.in;
    ++s.characters;
    return true;
}

// A UTF-8 character of two bytes that the job prints, in its symbol set, after the wrap
// of a line it does not fit on. False, taking nothing, for any other (malformed, cut by
// the buffer's end, a code value) and when the wrap needs a new half.
inline bool utf8PairInStretch(Stretch& s, const ListingStyle& style, PageState& page)
{
    if (s.inEnd - s.in < 2)
        return false;
    const auto lead = static_cast<unsigned char>(s.in[0]);
    const auto second = static_cast<unsigned char>(s.in[1]);
    if ((second & 0xC0) != 0x80)
        return false;
    const PrinterCharacter& printed = twoBytePrinterCharacter(
        static_cast<char32_t>(((lead & 0x1Fu) << 6) | (second & 0x3Fu)), page.everyCharacter);
    if (!printed.printable || !wrapOnHalf(s, style, printed.columns))
        return false;
    s.out = putInSymbolSetAt(page, printed, s.out);
    s.at.column += printed.columns;
    s.in += 2;
    ++s.characters;
    return true;
}

// One step: a plain run and the line end that usually ends it, a tab, a line end, a code
// value or a character of two UTF-8 bytes. False when the byte goes back to the plain path.
inline bool stepStretch(Stretch& s, const ListingStyle& style, PageState& page)
{
    const auto b = static_cast<unsigned char>(*s.in);
    switch (style.fastStepOf[b]) {
    case FastStep::Plain:
        if (!plainInStretch(s, style))
            return false;
        if (s.in < s.inEnd && stepAt(style, s.in) == FastStep::LineEnd)
            lineEndInStretch(s, style, page);
        return true;
    case FastStep::Tab: return tabInStretch(s, style);
    case FastStep::LineEnd: return lineEndInStretch(s, style, page);
    case FastStep::CodeValue: return codeValueInStretch(s, style, b & style.charMask);
    case FastStep::Utf8Pair: return utf8PairInStretch(s, style, page);
    case FastStep::HandBack: break;
    }
    return false;
}

// The most one step writes: a wrap and a line's width of text (and the scan's 64 bytes
// behind it), then a line end, a line number and a line's width of tabs.
constexpr size_t kMostStep = kMostContinuation + TabStops::kMostWidth + 64 + 2 +
                             DecimalCounter::kSize + TabStops::kMostWidth + kSpacesStored;
constexpr size_t kSlack = 4 * kMostStep;

}  // namespace

int64_t listFast(PageState& page, const ListingStyle& style, InStream& in, Utf8Watch& watch,
                 size_t most)
{
    if (!style.fastPath || !style.tabs.tabled || page.column < 1)
        return 0;
    OutStream& out = *page.currentStream;
    const std::string_view waiting = streamPeek(in).substr(0, most);
    Stretch s{waiting.data(),
              waiting.data() + waiting.size(),
              nullptr,
              {page.column, page.halfLine},
              0,
              streamLineEnd(out),
              watch,
              watchStart(watch, in)};
    // Room for several steps at a time; more is reserved when it is used up.
    for (bool going = true; going && s.in < s.inEnd;) {
        char* const start = streamReserve(out, kSlack);
        char* const limit = start + (streamRoom(out) - kSlack);
        s.out = start;
        while (going && s.in < s.inEnd && s.out <= limit)
            going = stepStretch(s, style, page);
        streamCommit(out, static_cast<size_t>(s.out - start));
    }
    streamSkip(in, static_cast<size_t>(s.in - waiting.data()));
    page.column = static_cast<int16_t>(s.at.column);
    page.halfLine = static_cast<int16_t>(s.at.halfLine);
    return s.characters;
}
