// The system's paper, as libpaper names it (PAPERSIZE, then the file PAPERCONF names,
// then /etc/papersize), for the PDF rendering of OUTPUT= files and standard output.
// Operation: systemPaperName.
#pragma once

#include <string>

// The paper's name as given; empty when libpaper names none.
std::string systemPaperName();
