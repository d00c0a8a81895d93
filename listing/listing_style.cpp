// The listing style of one file: the character classes, the code values of the three
// bases, the tab stops and the fast path's byte steps, from the style's inputs.
#include "listing/listing_style.h"

#include "host/dos/streams.h"
#include "listing/settings_record.h"

#include <memory>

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
        style.numbered && utf8LeadOf(static_cast<unsigned>(b)).length >= 2)
        return FastStep::Utf8Lead;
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

namespace {

// The digits of value in base, worked out.
template <uint32_t Base> CodeDigits digitsOf(char32_t value)
{
    static constexpr char kEmpty[24] = {' ', ' ',    ' ', ' ', ' ', ' ', ' ',
                                        ' ', '\033', '&', 'd', '@', ' '};
    static_assert(kUnderlineOff.size() + 1 == 5, "the value's end after its field");
    CodeDigits digits;
    std::memcpy(digits.text, kEmpty, sizeof kEmpty);
    size_t at = CodeDigits::kField;
    uint32_t rest = value;
    do {
        digits.text[--at] = "0123456789ABCDEF"[rest % Base];
        rest /= Base;
    } while (rest != 0 && at > 0);
    digits.count = CodeDigits::kField - at;
    return digits;
}

// The digits of the characters of two UTF-8 bytes and below (U+0000 to U+07FF), the usual
// code values of a text, worked out once for each base.
constexpr char32_t kTabledValues = 0x800;

template <uint32_t Base> const CodeDigits& tabledDigitsOf(char32_t value)
{
    static const auto table = [] {
        auto made = std::make_unique<CodeDigits[]>(kTabledValues);
        for (char32_t each = 0; each < kTabledValues; ++each)
            made[each] = digitsOf<Base>(each);
        return made;
    }();
    return table[value];
}

template <uint32_t Base> CodeDigits digitsInBase(char32_t value)
{
    return value < kTabledValues ? tabledDigitsOf<Base>(value) : digitsOf<Base>(value);
}

}  // namespace

CodeDigits codeDigitsOf(const CodeTexts& codes, char32_t value)
{
    switch (codes.base) {
    case 16: return digitsInBase<16>(value);
    case 8: return digitsInBase<8>(value);
    default: return digitsInBase<10>(value);
    }
}

int wideCodeValueSpan(const ListingStyle& style, char32_t value)
{
    if (style.codes == nullptr)
        return 1;
    return wideCodeValueSpan(style, codeDigitsOf(*style.codes, value));
}

char* putWideCodeValue(char* out, LinePlace& at, const ListingStyle& style,
                       const CodeDigits& digits)
{
    // The field: its blanks and digits, the last positions of the eight, then the end.
    const auto field = static_cast<size_t>(wideCodeValueSpan(style, digits));
    std::memcpy(out, kUnderlineOn.data(), 4);
    std::memcpy(out + 4, digits.text + CodeDigits::kField - field, 16);
    at.column += static_cast<int>(field) + 2;
    return out + 4 + field + kUnderlineOff.size() + 1;
}

char* putWideCodeValue(char* out, LinePlace& at, const ListingStyle& style, char32_t value)
{
    if (style.codes == nullptr)
        return out;
    return putWideCodeValue(out, at, style, codeDigitsOf(*style.codes, value));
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
