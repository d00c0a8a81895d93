// Paper names: libpaper's own (a4, letter, legal) and the spooler's media names, whose
// first two parts name the paper (iso_a4_210x297mm, na_letter_8.5x11in).
#include "host/pdf/paper.h"

#include "common/ascii.h"

// Turns a paper's name into one of three papers, and a paper into its PCL number. A media name
// loses its prefix and whatever follows its next underscore, so na_legal_8.5x14in is compared as
// legal; a name without such a prefix is compared whole. When nothing matches, the lookup leaves
// paper untouched, and the other functions choose Letter or word the notice themselves.
bool knownPaper(std::string_view name, PdfPaper& paper)
{
    for (std::string_view prefix : {"iso_", "na_"})
        if (name.size() > prefix.size() &&
            equalsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
            name.remove_prefix(prefix.size());
            // With no further underscore, find gives npos and the rest is kept whole.
            name = name.substr(0, name.find('_'));
            break;
        }
    constexpr struct {
        std::string_view name;
        PdfPaper paper;
    } kPapers[] = {{"letter", PdfPaper::Letter}, {"legal", PdfPaper::Legal}, {"a4", PdfPaper::A4}};
    for (const auto& known : kPapers)
        if (equalsIgnoringCase(name, known.name)) {
            paper = known.paper;
            return true;
        }
    return false;
}

PdfPaper paperNamed(std::string_view name)
{
    PdfPaper paper = PdfPaper::Letter;
    return knownPaper(name, paper) ? paper : PdfPaper::Letter;
}

std::string paperFallbackText(std::string_view name)
{
    PdfPaper paper = PdfPaper::Letter;
    if (name.empty() || knownPaper(name, paper))
        return {};
    return "\nthe PDF is on Letter paper: tarnel prints on Letter, Legal or A4, not " +
           shownName(name) + "\n";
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
