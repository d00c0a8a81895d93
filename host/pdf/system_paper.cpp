// libpaper's answer, read once per call (it reads the environment and the file anew).
#include "host/pdf/system_paper.h"

#include <paper.h>

#include <cstdlib>

PdfPaper systemPaper()
{
    if (paperinit() != 0)
        return PdfPaper::Letter;
    char* name = systempapername();
    const PdfPaper paper = name != nullptr ? paperNamed(name) : PdfPaper::Letter;
    std::free(name);
    paperdone();
    return paper;
}
