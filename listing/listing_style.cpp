// The listing style of one file: the character classes, the code values of the three
// bases, the tab stops and the fast path's byte steps, from the style's inputs.
#include "listing/listing_style.h"

#include "host/dos/streams.h"
#include "listing/settings_record.h"

namespace {

constexpr std::string_view kUnderlineOn = "\033&dD";

// "\e&dD%*X\e&d@ " (and %*u, %*o) of every byte, right-aligned in width positions.
constexpr CodeTexts makeCodeTexts(unsigned base, size_t width)
{
    CodeTexts texts;
    texts.base = base;
    texts.width = width;
    texts.length = kUnderlineOn.size() + width + kUnderlineOff.size() + 1;
    // The value and its blank are printed; the column moves on one further.
    texts.advance = static_cast<int>(width + 1) + 1;
    for (unsigned value = 0; value < 256; ++value) {
        char* text = texts.text[value];
        size_t at = 0;
        for (char c : kUnderlineOn)
            text[at++] = c;
        for (size_t digit = 0; digit < width; ++digit)
            text[at + digit] = ' ';
        unsigned rest = value;
        size_t place = at + width;
        do {
            text[--place] = "0123456789ABCDEF"[rest % base];
            rest /= base;
        } while (rest != 0);
        at += width;
        for (char c : kUnderlineOff)
            text[at++] = c;
        text[at] = ' ';
    }
    return texts;
}

constexpr CodeTexts kHexCodes = makeCodeTexts(16, 2);
constexpr CodeTexts kDecimalCodes = makeCodeTexts(10, 3);
constexpr CodeTexts kOctalCodes = makeCodeTexts(8, 3);

constexpr CodesMode kCodesModes[] = {
    {'d', &kDecimalCodes, ""},
    {'h', &kHexCodes, " (codes values hexadecimal)"},
    {'o', &kOctalCodes, " (codes values octal)"},
    {'n', nullptr, " (codes ignored)"},
};
constexpr CodesMode kNoCodes = {};

// The classes in the order the listing tests them: 8, 9, 10, 12, 13, the extra line
// end, printable, non-printing.
CharClass classOfCharacter(const StyleInputs& inputs, int c)
{
    switch (c) {
    case 8: return CharClass::Backspace;
    case 9: return CharClass::Tab;
    case 10: return CharClass::LineEnd;
    case 12: return CharClass::FormFeed;
    case 13: return CharClass::LineEnd;
    default: break;
    }
    if (c == inputs.extraNewline)
        return CharClass::LineEnd;
    if (isPrintable(c))
        return CharClass::Printable;
    return CharClass::NonPrinting;
}

// A plain run is copied as it stands, so none of its bytes may be one that the text
// reading translates.
static_assert(!isPrintable('\r') && !isPrintable(kTextEndOfFile));

FastStep fastStepOfByte(const ListingStyle& style, int b)
{
    if (isTextReadingByte(static_cast<unsigned char>(b)))
        return FastStep::HandBack;  // the text reading's own bytes
    if (style.plain.plain[b])
        return FastStep::Plain;
    const int c = b & style.charMask;
    // Under UTF-8 with no mask the usual character of two bytes, the start of one that a
    // symbol set holds, is the fast path's; the decoding takes every other.
    if (c >= 128 && style.encoding == TextEncoding::Utf8 && style.charMask == 0xFF &&
        style.numbered && b >= 0xC2 && b <= 0xDF)
        return FastStep::Utf8Pair;
    if (c >= 128 && style.encoding != TextEncoding::None)
        return FastStep::HandBack;  // the decoding of characters
    // A byte from 128 up, or a control byte other than tab and LF, that the mask (or
    // NEWLINE=) makes a tab or a line end goes back too, so that the fast path meets such
    // bytes only as code values (where the checks for the run's hints see them).
    const bool otherByte = b >= 128 || (b < 32 && b != '\t' && b != '\n');
    switch (style.classOf[c]) {
    case CharClass::Tab: return otherByte ? FastStep::HandBack : FastStep::Tab;
    case CharClass::LineEnd:
        if (otherByte)
            return FastStep::HandBack;
        // An extra line end outside the exemption set wraps a full line first.
        return wrapExempt(c) ? FastStep::LineEnd : FastStep::HandBack;
    case CharClass::NonPrinting: return FastStep::CodeValue;
    default: return FastStep::HandBack;  // backspaces, form feeds, bytes the mask makes printable
    }
}

TabStops buildTabStops(const StyleInputs& inputs)
{
    TabStops stops;
    stops.tabWidth = inputs.tabWidth > 0 ? inputs.tabWidth : 1;
    const int lineWidth = inputs.lineWidth;
    if (lineWidth < 1 || lineWidth > TabStops::kMostWidth)
        return stops;
    stops.tabled = true;
    for (int column = 1; column <= lineWidth; ++column)
        stops.after[column] =
            static_cast<int16_t>(columnAfterTabWorkedOut(column, stops.tabWidth, lineWidth));
    // Under a mask that makes byte 9 something else (a backspace under 0xFE) a line
    // begins with no tabs: none are counted at its start.
    int column = 1;
    stops.afterLeading[0] = 1;
    const bool tabKept = (inputs.charMask & '\t') == '\t';
    while (tabKept && stops.leadingFit < TabStops::kMostLeading && column <= lineWidth) {
        column = stops.after[column];
        stops.afterLeading[++stops.leadingFit] = static_cast<int16_t>(column);
    }
    return stops;
}

}  // namespace

const CodesMode& codesModeOf(char codesMode)
{
    for (const CodesMode& mode : kCodesModes)
        if (mode.mode == codesMode)
            return mode;
    return kNoCodes;
}

int columnAfterTabWorkedOut(int column, int tabWidth, int lineWidth)
{
    const int atLeast = column + 1 > lineWidth ? column + 1 : lineWidth;
    if (tabWidth <= 1)
        return atLeast;
    const int stop = column < 1 ? 1 : column + tabWidth - (column - 1) % tabWidth;
    return stop < atLeast ? stop : atLeast;
}

StyleInputs styleInputsOf(const ListingSettings& settings)
{
    return {settings.charMask,     settings.lineWidth,  settings.pageHeight, settings.tabWidth,
            settings.extraNewline, settings.rawPrinter, settings.codesMode,  settings.encoding};
}

ListingStyle buildListingStyle(const StyleInputs& inputs)
{
    ListingStyle style;
    const bool raw = inputs.rawPrinter != 0;
    style.charMask = inputs.charMask;
    style.lineWidth = inputs.lineWidth;
    style.pageHeight = inputs.pageHeight;
    style.numbered = !raw;
    // A raw printer marks no continuation row: the marker is the continuation's first 0 bytes.
    style.marker = kContinuation.substr(0, raw ? 0 : kContinuation.size());
    // A raw printer gets nothing of a non-printing character.
    style.codes = raw ? nullptr : codesModeOf(inputs.codesMode).texts;
    style.tabs = buildTabStops(inputs);
    style.encoding = inputs.encoding;
    if (style.encoding != TextEncoding::None && style.codes != nullptr)
        style.codeSpan = static_cast<int>(style.codes->width);
    for (int c = 0; c < 256; ++c)
        style.classOf[c] = classOfCharacter(inputs, c);
    style.plain = buildPlainBytes(inputs.charMask, inputs.extraNewline);
    for (int b = 0; b < 256; ++b)
        style.fastStepOf[b] = fastStepOfByte(style, b);
    return style;
}

int wideCodeValueSpan(const ListingStyle& style, char32_t value)
{
    if (style.codes == nullptr)
        return 1;
    char digits[24];
    const auto count = static_cast<size_t>(formatUnsigned(digits, value, style.codes->base));
    return static_cast<int>(count < style.codes->width ? style.codes->width : count);
}

char* putWideCodeValue(char* out, LinePlace& at, const ListingStyle& style, char32_t value)
{
    const CodeTexts* codes = style.codes;
    if (codes == nullptr)
        return out;
    char digits[24];
    const auto count = static_cast<size_t>(formatUnsigned(digits, value, codes->base));
    const size_t blanks = count < codes->width ? codes->width - count : 0;
    std::memcpy(out, kUnderlineOn.data(), kUnderlineOn.size());
    out += kUnderlineOn.size();
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, digits, count);
    out += blanks + count;
    std::memcpy(out, kUnderlineOff.data(), kUnderlineOff.size());
    out += kUnderlineOff.size();
    *out++ = ' ';
    at.column += static_cast<int>(blanks + count) + 2;
    return out;
}

const ListingStyle& cachedListingStyle(StyleCache& cache, const ListingSettings& settings)
{
    const StyleInputs wanted = styleInputsOf(settings);
    if (!cache.made || !(cache.madeFrom == wanted)) {
        cache.style = buildListingStyle(wanted);
        cache.madeFrom = wanted;
        cache.made = true;
    }
    return cache.style;
}
