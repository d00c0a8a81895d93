// Fields of expected texts, as printf's "%*s" and "%-*s" make them.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// text right-aligned in width positions; a longer text whole.
inline std::string rjust(std::string_view text, size_t width)
{
    std::string out(text.size() >= width ? 0 : width - text.size(), ' ');
    out.append(text);
    return out;
}

// text left-aligned in width positions; a longer text whole.
inline std::string ljust(std::string_view text, size_t width)
{
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

}  // namespace testsupport
