// ASCII letter case for names that DOS compares without regard to case: only a to z
// and A to Z change, every other byte stays as it is. shownName: a name made safe to show.
#pragma once

#include <string>
#include <string_view>

constexpr char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool sameLetterIgnoringCase(char c, char d) { return upperAscii(c) == upperAscii(d); }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameLetterIgnoringCase(a[i], b[i]))
            return false;
    return true;
}

// A name as it is shown on the console or the printer: control bytes (0 to 31 and 127)
// as '?', so that a name cannot steer the printer or the terminal. Other bytes stay.
inline std::string shownName(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return shown;
}
