// libpaper's answer, read once per call (it reads the environment and the file anew).
#include "host/pdf/system_paper.h"

#include <paper.h>

#include <cstdlib>

std::string systemPaperName()
{
    if (paperinit() != 0)
        return {};
    char* name = systempapername();
    std::string named = name != nullptr ? name : "";
    std::free(name);
    paperdone();
    return named;
}
