/* The line-numbering floor: copies the files named (or standard input) to standard output
 * with every line preceded by its number as "%5d " and ended by CR LF, finding each LF with
 * memchr and writing through a large buffer.
 *
 *   number_lines [FILE ...]         the numbering floor: numbers and CR LF only
 *   number_lines -t N [FILE ...]    the listing floor: also expands tabs to stops every N
 *                                   columns (1 to 16), the least work a listing must do */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A piece of a line is written in parts of at most kPart bytes, so that a part expanded
 * at the widest tab stops still fits the buffer. */
enum { kBlock = 1 << 20, kOutSize = 4 << 20, kMaxTabWidth = 16, kPart = 1 << 16 };

typedef struct {
    char* bytes;
    size_t used;
    long number;     /* of the line being written */
    size_t tabWidth; /* 0: tabs are copied as they are */
    size_t column;   /* of the next byte of the line, from 0 */
    int atLineStart;
    int failed;
} Output;

static void flushOutput(Output* out)
{
    if (out->used > 0 && fwrite(out->bytes, 1, out->used, stdout) != out->used)
        out->failed = 1;
    out->used = 0;
}

/* Room for length more bytes; a piece of one read block always fits. */
static char* reserve(Output* out, size_t length)
{
    if (out->used + length > kOutSize)
        flushOutput(out);
    return out->bytes + out->used;
}

/* "%5d ": the number right-aligned in five places, then a blank. */
static size_t formatNumber(char* place, long number)
{
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    *--p = ' ';
    do {
        *--p = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (end - p < 6)
        *--p = ' ';
    size_t length = (size_t)(end - p);
    memcpy(place, p, length);
    return length;
}

/* Copies bytes to place, each tab as spaces up to the next stop; returns the bytes written. */
static size_t copyExpanding(Output* out, char* place, const char* bytes, size_t length)
{
    const char* end = bytes + length;
    size_t used = 0;
    while (bytes < end) {
        const char* tab = memchr(bytes, '\t', (size_t)(end - bytes));
        size_t run = (size_t)((tab ? tab : end) - bytes);
        memcpy(place + used, bytes, run);
        used += run;
        out->column += run;
        if (!tab)
            break;
        size_t spaces = out->tabWidth - out->column % out->tabWidth;
        memset(place + used, ' ', spaces);
        used += spaces;
        out->column += spaces;
        bytes = tab + 1;
    }
    return used;
}

/* Writes one part of a line: the number first when the part starts a line, then the bytes
 * (tabs expanded for the listing floor), then CR LF when it ends one. */
static void putPart(Output* out, const char* bytes, size_t length, int endsLine)
{
    size_t most = out->tabWidth > 0 ? length * out->tabWidth : length;
    char* place = reserve(out, most + 32);
    size_t used = 0;
    if (out->atLineStart) {
        used = formatNumber(place, out->number);
        out->column = 0;
    }
    if (out->tabWidth > 0) {
        used += copyExpanding(out, place + used, bytes, length);
    } else {
        memcpy(place + used, bytes, length);
        used += length;
    }
    out->atLineStart = endsLine;
    if (endsLine) {
        place[used++] = '\r';
        place[used++] = '\n';
        ++out->number;
    }
    out->used += used;
}

/* One piece of a line (up to its LF, or to the end of the block), in parts. */
static void putPiece(Output* out, const char* bytes, size_t length, int endsLine)
{
    while (length > kPart) {
        putPart(out, bytes, kPart, 0);
        bytes += kPart;
        length -= kPart;
    }
    putPart(out, bytes, length, endsLine);
}

static void numberBlock(Output* out, const char* block, size_t length)
{
    const char* p = block;
    const char* end = block + length;
    while (p < end) {
        const char* lf = memchr(p, '\n', (size_t)(end - p));
        if (!lf) {
            putPiece(out, p, (size_t)(end - p), 0);
            return;
        }
        putPiece(out, p, (size_t)(lf - p), 1);
        p = lf + 1;
    }
}

static void numberStream(FILE* in, Output* out, char* block)
{
    size_t got;
    out->number = 1;
    out->atLineStart = 1;
    while ((got = fread(block, 1, kBlock, in)) > 0)
        numberBlock(out, block, got);
    if (!out->atLineStart)
        putPiece(out, "", 0, 1);
    if (ferror(in))
        out->failed = 1;
}

int main(int argc, char** argv)
{
    static char block[kBlock];
    static char outBytes[kOutSize];
    Output out = {outBytes, 0, 1, 0, 0, 1, 0};
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-t") == 0) {
        long width = strtol(argv[2], NULL, 10);
        if (width < 1 || width > kMaxTabWidth) {
            fprintf(stderr, "number_lines: -t takes a tab width from 1 to %d\n", kMaxTabWidth);
            return 2;
        }
        out.tabWidth = (size_t)width;
        first = 3;
    }
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc <= first)
        numberStream(stdin, &out, block);
    for (int i = first; i < argc; ++i) {
        FILE* in = fopen(argv[i], "rb");
        if (!in) {
            perror(argv[i]);
            out.failed = 1;
            continue;
        }
        setvbuf(in, NULL, _IONBF, 0);
        numberStream(in, &out, block);
        fclose(in);
    }
    flushOutput(&out);
    return out.failed;
}
