/* Writes the benchmark's inputs, the same bytes on every machine: source-like text with
 * tabs, text with long wrapping lines, text with one byte in eight unprintable, and
 * folders of small source-like files. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kChunk = 1 << 20, kLineMax = 8192 };

typedef struct {
    uint64_t state;
} Random;

/* splitmix64: small, fast and the same everywhere. */
static uint64_t next(Random* r)
{
    uint64_t z = (r->state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

static unsigned below(Random* r, unsigned bound) { return (unsigned)(next(r) % bound); }

static const char* const kWords[] = {
    "int",    "return", "if",     "else",     "for",    "while",    "const",   "char*", "size_t",
    "static", "struct", "void",   "unsigned", "buffer", "length",   "count",   "index", "stream",
    "page",   "line",   "column", "value",    "result", "settings", "entry",   "next",  "state",
    "width",  "height", "offset", "limit",    "total",  "name",     "text",    "file",  "0",
    "1",      "8",      "42",     "0x1B",     "\"%s\"", "'\\n'",    "nullptr", "true",  "false",
};
static const char* const kPunctuation[] = {
    " = ", " == ", " + ", " - ", " * ", " < ",  " <= ", "; ",   ", ",   "(",
    ")",   "[",    "]",   "->",  ".",   " && ", " || ", " != ", " += ",
};

static size_t append(char* line, size_t used, const char* text)
{
    size_t length = strlen(text);
    memcpy(line + used, text, length);
    return used + length;
}

/* One line of source-like text: tab indentation, then words and operators up to a length
 * between 8 and target; some blank lines, braces and aligned comments. Ends with LF. */
static size_t sourceLine(Random* r, char* line, int* depth, size_t target)
{
    size_t used = 0;
    unsigned kind = below(r, 100);
    if (kind < 10) {
        line[used++] = '\n';
        return used;
    }
    if (kind < 16 && *depth > 0)
        --*depth;
    for (int i = 0; i < *depth; ++i)
        line[used++] = '\t';
    if (kind < 16) {
        line[used++] = '}';
    } else if (kind < 22 && *depth < 5) {
        used = append(line, used, "if (count < limit) {");
        ++*depth;
    } else {
        size_t goal = 8 + below(r, (unsigned)target);
        while (used < goal) {
            used = append(line, used, kWords[below(r, sizeof kWords / sizeof kWords[0])]);
            used = append(line, used,
                          kPunctuation[below(r, sizeof kPunctuation / sizeof kPunctuation[0])]);
        }
        if (below(r, 8) == 0)
            used = append(line, used, "\t\t/* keep the offset */");
    }
    line[used++] = '\n';
    return used;
}

/* A long line: words and tabs, 150 to 3000 bytes, ending with LF. */
static size_t longLine(Random* r, char* line)
{
    size_t goal = 150 + below(r, 2851);
    size_t used = 0;
    while (used < goal) {
        used = append(line, used, kWords[below(r, sizeof kWords / sizeof kWords[0])]);
        line[used++] = below(r, 12) == 0 ? '\t' : ' ';
    }
    line[used++] = '\n';
    return used;
}

/* Bytes shown as code values: control bytes and 127 to 255, leaving out those with a
 * meaning of their own (NUL, backspace, tab, LF, form feed, CR and the end-of-file 26). */
static unsigned char unprintable(Random* r)
{
    static const unsigned char controls[] = {1,  2,  3,  4,  5,  6,  7,  11, 14, 15, 16, 17, 18,
                                             19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31};
    unsigned pick = below(r, (unsigned)sizeof controls + 129);
    return pick < sizeof controls ? controls[pick] : (unsigned char)(127 + pick - sizeof controls);
}

/* Source-like text in which one byte of every eight (never an LF) is unprintable. */
static size_t codesLine(Random* r, char* line, int* depth, size_t* phase, size_t* slot)
{
    size_t used = sourceLine(r, line, depth, 64);
    for (size_t i = 0; i < used; ++i) {
        if (*phase == *slot && line[i] != '\n')
            line[i] = (char)unprintable(r);
        if (++*phase == 8) {
            *phase = 0;
            *slot = below(r, 8);
        }
    }
    return used;
}

static int writeStream(FILE* out, const char* kind, uint64_t size, uint64_t seedValue)
{
    static char chunk[kChunk + kLineMax];
    char line[kLineMax];
    Random r = {seedValue};
    int depth = 0;
    size_t phase = 0, slot = 3, used = 0;
    uint64_t written = 0;
    while (written < size) {
        size_t length;
        if (strcmp(kind, "long") == 0)
            length = longLine(&r, line);
        else if (strcmp(kind, "codes") == 0)
            length = codesLine(&r, line, &depth, &phase, &slot);
        else
            length = sourceLine(&r, line, &depth, 64);
        if (written + length > size) {
            length = (size_t)(size - written);
            if (length > 0)
                line[length - 1] = '\n';
        }
        memcpy(chunk + used, line, length);
        used += length;
        written += length;
        if (used >= kChunk) {
            if (fwrite(chunk, 1, used, out) != used)
                return 1;
            used = 0;
        }
    }
    return fwrite(chunk, 1, used, out) != used;
}

static int writeFile(const char* path, const char* kind, uint64_t size, uint64_t seedValue)
{
    FILE* out = fopen(path, "wb");
    if (!out) {
        perror(path);
        return 1;
    }
    int failed = writeStream(out, kind, size, seedValue);
    if (fclose(out) != 0 || failed) {
        perror(path);
        return 1;
    }
    return 0;
}

/* count files F00001.TXT ... in the folder, 100 to 2000 bytes of source-like text each. */
static int writeFolder(const char* folder, unsigned long count)
{
    Random sizes = {12345};
    char path[4096];
    for (unsigned long i = 1; i <= count; ++i) {
        snprintf(path, sizeof path, "%s/F%05lu.TXT", folder, i);
        if (writeFile(path, "text", 100 + below(&sizes, 1901), i))
            return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: make_inputs text|long|codes BYTES FILE\n"
                        "       make_inputs files COUNT FOLDER\n");
        return 2;
    }
    unsigned long long amount = strtoull(argv[2], NULL, 10);
    if (strcmp(argv[1], "files") == 0)
        return writeFolder(argv[3], (unsigned long)amount);
    return writeFile(argv[3], argv[1], amount, 1);
}
