// Paper names: libpaper's own (a4, letter, legal) and the spooler's media names, whose
// first two parts name the paper (iso_a4_210x297mm, na_letter_8.5x11in).
#include "host/pdf/paper.h"

#include "common/ascii.h"

PdfPaper paperNamed(std::string_view name)
{
    for (std::string_view prefix : {"iso_", "na_"})
        if (name.size() > prefix.size() &&
            equalsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
            name.remove_prefix(prefix.size());
            name = name.substr(0, name.find('_'));
            break;
        }
    if (equalsIgnoringCase(name, "a4"))
        return PdfPaper::A4;
    if (equalsIgnoringCase(name, "legal"))
        return PdfPaper::Legal;
    return PdfPaper::Letter;
}

int pclPageSize(PdfPaper paper)
{
    switch (paper) {
    case PdfPaper::Letter: return 2;
    case PdfPaper::Legal: return 3;
    case PdfPaper::A4: return 26;
    }
    return 2;
}
