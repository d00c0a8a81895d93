// The DOS name match written from its rules as a table of places, independent of the
// host's matcher, for the fuzz target to compare against.
#include "fuzz/dos_paths/reference_match.h"

#include <algorithm>
#include <string>

namespace {

// One place of a template.
enum Place : int { kLetter, kAnyOne, kPastEnd };
enum Outcome : int { kMatch, kNoMatch, kSameLetter };

// What a template place does against a name place that holds a character, or that
// lies past the end of the name's field.
// clang-format off
constexpr Outcome kRules[3][2] = {
    //                       character    past the end
    /* a letter */          {kSameLetter, kNoMatch},
    /* '?' */               {kMatch,      kMatch},
    /* past the pattern */  {kNoMatch,    kMatch},
};
// clang-format on

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void splitAtLastDot(std::string_view text, std::string_view& stem, std::string_view& extension)
{
    size_t dot = text.rfind('.');
    stem = text.substr(0, dot);
    extension = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

// The pattern field widened to width places: its characters up to a '*', then '?'
// for the rest when there was a '*', else places past its end.
std::string templateOf(std::string_view pattern, size_t width)
{
    size_t star = std::min(pattern.find('*'), pattern.size());
    std::string out(width, '\0');
    for (size_t i = 0; i < width; ++i)
        out[i] = i < star ? pattern[i] : (star < pattern.size() ? '?' : '\0');
    return out;
}

bool fieldMatches(std::string_view name, std::string_view pattern)
{
    size_t width = std::max(name.size(), pattern.size());
    std::string shape = templateOf(pattern, width);
    for (size_t i = 0; i < width; ++i) {
        char p = shape[i];
        Place place = p == '\0' ? kPastEnd : p == '?' ? kAnyOne : kLetter;
        bool nameEnded = i >= name.size();
        Outcome outcome = kRules[place][nameEnded ? 1 : 0];
        if (outcome == kNoMatch || (outcome == kSameLetter && upperAscii(name[i]) != upperAscii(p)))
            return false;
    }
    return true;
}

struct Example {
    const char* name;
    const char* pattern;
    bool matches;
};

// The examples that the host rules give, and their plain consequences.
constexpr Example kExamples[] = {
    {"A.TXT", "*.*", true},       {"README", "*.*", true},
    {"x.tar.gz", "*.*", true},    {"README", "*", true},
    {"A.TXT", "*", false},        {"main.c", "*.C", true},
    {"MAIN.C", "*.C", true},      {"main.cc", "*.C", false},
    {"A.TXT", "A?.TXT", true},    {"AB.TXT", "A?.TXT", true},
    {"ABC.TXT", "A?.TXT", false}, {"B.TXT", "A?.TXT", false},
    {"AB.TXT", "A*Z.TXT", true},  {"x.tar.gz", "*.GZ", true},
    {"x.tar.gz", "X.TAR", false}, {"ab", "?B", true},
    {"b", "?B", false},           {"LONGNAME.TEXT", "LONG*.TEX?", true},
};

}  // namespace

bool referenceMatch(std::string_view name, std::string_view pattern)
{
    std::string_view nameStem, nameExtension, patternStem, patternExtension;
    splitAtLastDot(name, nameStem, nameExtension);
    splitAtLastDot(pattern, patternStem, patternExtension);
    return fieldMatches(nameStem, patternStem) && fieldMatches(nameExtension, patternExtension);
}

bool referenceKnowsTheExamples()
{
    return std::all_of(std::begin(kExamples), std::end(kExamples), [](const Example& e) {
        return referenceMatch(e.name, e.pattern) == e.matches;
    });
}
