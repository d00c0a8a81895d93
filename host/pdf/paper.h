// The papers a PDF rendering's sheets can be: Letter, Legal and A4, each in the size a
// PCL printer gives it (its page size command), the paper a name (libpaper's, or a
// print queue's medium) denotes, and the margins a printer cannot print in.
// Operations: knownPaper, paperNamed, paperFallbackText, pclPageSize.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class PdfPaper : uint8_t {
    Letter,
    Legal,
    A4,
};

// True, with paper set, when a name such as "a4", "Letter" or "na_legal_8.5x14in" (any
// case) denotes Letter, Legal or A4.
bool knownPaper(std::string_view name, PdfPaper& paper);
// The paper of a name; any other, or none, is Letter.
PdfPaper paperNamed(std::string_view name);
// The console's line for a PDF that is on Letter paper since the paper named (not empty)
// is none of the three; empty for a name that is one of them, or none.
std::string paperFallbackText(std::string_view name);

// The margins that a printer cannot print in, on the paper as it is fed (portrait), in
// hundredths of a millimetre, as the spooler reports them; all 0 when none are reported.
struct PaperMargins {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    bool operator==(const PaperMargins&) const = default;
};
// The PCL page size of the paper: 2 letter, 3 legal, 26 A4.
int pclPageSize(PdfPaper paper);
