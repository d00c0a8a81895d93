// The papers a PDF rendering's sheets can be: Letter, Legal and A4, each in the size a
// PCL printer gives it (its page size command), and the paper a name (libpaper's, or a
// print queue's medium) denotes. Operations: paperNamed, pclPageSize.
#pragma once

#include <cstdint>
#include <string_view>

enum class PdfPaper : uint8_t {
    Letter,
    Legal,
    A4,
};

// The paper of a name such as "a4", "Letter" or "na_legal_8.5x14in" (any case); any
// other, or none, is Letter.
PdfPaper paperNamed(std::string_view name);
// The PCL page size of the paper: 2 letter, 3 legal, 26 A4.
int pclPageSize(PdfPaper paper);
