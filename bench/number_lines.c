/* The line-numbering floor: copies the files named (or standard input) to standard output
 * with every line preceded by its number as "%5d " and ended by CR LF, finding each LF with
 * memchr and writing through a large buffer. The least work a numbered listing needs. */
#include <stdio.h>
#include <string.h>

enum { kBlock = 1 << 20, kOutSize = 4 << 20 };

typedef struct {
    char* bytes;
    size_t used;
    long number; /* of the line being written */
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

/* Writes one piece of a line (up to its LF, or to the end of the block): the number first
 * when the piece starts a line, then the bytes, then CR LF when it ends one. */
static void putPiece(Output* out, const char* bytes, size_t length, int endsLine)
{
    char* place = reserve(out, length + 32);
    size_t used = 0;
    if (out->atLineStart)
        used = formatNumber(place, out->number);
    memcpy(place + used, bytes, length);
    used += length;
    out->atLineStart = endsLine;
    if (endsLine) {
        place[used++] = '\r';
        place[used++] = '\n';
        ++out->number;
    }
    out->used += used;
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
    Output out = {outBytes, 0, 1, 1, 0};
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc < 2)
        numberStream(stdin, &out, block);
    for (int i = 1; i < argc; ++i) {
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
