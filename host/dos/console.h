// The console's input side: readAnswerLine, the answer typed to a question.
#pragma once

// The first byte of the next line read from fd (a terminal's answer), or -1 at the end
// of input. The rest of the line is read too, so that it does not reach whatever reads
// next.
int readAnswerLine(int fd);
