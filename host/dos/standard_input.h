// Standard input as a file that can be listed: read to its end once, into an unnamed
// temporary file (TMPDIR, else /tmp), so that its size is known before it is read and a
// pipe of any length costs no more memory than a short one.
// Operations: copyStandardInput, openStandardInputCopy, releaseStandardInputCopy.
#pragma once

#include "host/dos/streams.h"

#include <cstdint>

struct StandardInputCopy {
    bool taken = false;   // standard input was read (or found closed)
    bool open = false;    // it was open: the copy stands for a file, maybe empty
    int fd = -1;          // the temporary file holding its bytes
    int64_t size = 0;     // the bytes kept
    int errorNumber = 0;  // a read or write that failed: the bytes before it are kept
};

// Reads descriptor fd (standard input: 0) to its end into copy, once; later calls
// change nothing. A descriptor that the process found closed at its start is closed.
void copyStandardInput(StandardInputCopy& copy, int fd = 0);

// Opens the copy's bytes for reading from their start. False when there is no copy.
bool openStandardInputCopy(const StandardInputCopy& copy, InStream& in);

// Closes the temporary file; the copy is as new.
void releaseStandardInputCopy(StandardInputCopy& copy);
