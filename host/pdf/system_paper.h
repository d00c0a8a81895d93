// The system's paper, as libpaper names it (PAPERSIZE, then the file PAPERCONF names,
// then /etc/papersize), for the PDF rendering of OUTPUT= files and standard output; Letter
// when none is set or the name is not Letter, Legal or A4. A PAPERCONF that names no
// regular file of at most 4 KiB is not passed to libpaper (junk there can crash it): it
// counts as none set. Operation: systemPaper.
#pragma once

#include "host/pdf/paper.h"

PdfPaper systemPaper();
