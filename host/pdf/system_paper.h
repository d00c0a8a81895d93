// The system's paper, as libpaper names it (PAPERSIZE, then the file PAPERCONF names,
// then /etc/papersize), for the PDF rendering of OUTPUT= files and standard output. A
// PAPERCONF that names no regular file of at most 4 KiB is not passed to libpaper (junk
// there can crash it): it counts as none set. Operation: systemPaperName.
#pragma once

#include <string>

// The paper's name as given; empty when libpaper names none.
std::string systemPaperName();
