// Keeps the lines that libraries write on standard error while they start (a display
// connection tried and refused, graphics drivers probed) from the user: the program's
// own messages say what matters. Between begin and end standard error goes to a
// scratch file whose text is dropped; should a library end the process in that time,
// the text is put back on standard error as the process ends.
#pragma once

struct QuietStart {
    int savedError = -1;  // the real standard error while the stretch lasts
    int scratch = -1;
};

// Starts the stretch. Harmless when it cannot (standard error then stays as it is).
void beginQuietStart(QuietStart& quiet);
// Gives standard error back and drops what was written in the stretch.
void endQuietStart(QuietStart& quiet);
