/* Writes the benchmark's inputs, the same bytes on every machine: source-like text with
 * tabs, text with long wrapping lines, text with one byte in eight unprintable, the
 * source-like text with one accented letter (UTF-8) a line, a Russian text in the form of
 * a manual page's source (UTF-8), and folders of small source-like files. */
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

/* The source-like line with one of its letters (never the line end) made an accented
 * one, two bytes in UTF-8. */
static size_t accentedLine(Random* r, char* line, int* depth)
{
    size_t used = sourceLine(r, line, depth, 64);
    if (used < 2)
        return used;
    static const char* const accents[] = {"\xC3\xA9", "\xC3\xBC", "\xC3\xB1", "\xC3\xA0"};
    size_t at = below(r, (unsigned)(used - 1));
    memmove(line + at + 2, line + at + 1, used - at - 1);
    memcpy(line + at, accents[below(r, 4)], 2);
    return used + 1;
}

static const char* const kRussianWords[] = {
    "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",                                         /* файл */
    "\xD0\xBA\xD0\xBE\xD0\xBC\xD0\xB0\xD0\xBD\xD0\xB4\xD0\xB0",                 /* команда */
    "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0", /* программа */
    "\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0",                         /* строка */
    "\xD0\xB8",                                                                 /* и */
    "\xD0\xB2",                                                                 /* в */
    "\xD0\xBD\xD0\xB5",                                                         /* не */
    "\xD0\xB4\xD0\xBB\xD1\x8F",                                                 /* для */
    "\xD0\xB2\xD1\x8B\xD0\xB2\xD0\xBE\xD0\xB4",                                 /* вывод */
    "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80", /* параметр */
    "\xD0\xBE\xD0\xBF\xD1\x86\xD0\xB8\xD1\x8F",                         /* опция */
    "\xD0\xB7\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5", /* значение */
};

/* A line of a Russian manual page's source: a macro line now and then, else words and
 * punctuation up to 40 to 100 bytes. */
static size_t russianLine(Random* r, char* line)
{
    static const char* const macros[] = {".PP\n", ".TP\n", ".B ", ".I ", ".SH "};
    size_t used = 0;
    unsigned kind = below(r, 10);
    if (kind < 2) {
        used = append(line, used, macros[below(r, 2)]);
        return used;
    }
    if (kind < 4)
        used = append(line, used, macros[2 + below(r, 3)]);
    size_t goal = 40 + below(r, 61);
    while (used < goal) {
        used = append(line, used,
                      kRussianWords[below(r, sizeof kRussianWords / sizeof kRussianWords[0])]);
        used = append(line, used, below(r, 8) == 0 ? ", " : " ");
    }
    line[used - 1] = '\n';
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
        else if (strcmp(kind, "accented") == 0)
            length = accentedLine(&r, line, &depth);
        else if (strcmp(kind, "russian") == 0)
            length = russianLine(&r, line);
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
        fprintf(stderr, "usage: make_inputs text|long|codes|accented|russian BYTES FILE\n"
                        "       make_inputs files COUNT FOLDER\n");
        return 2;
    }
    unsigned long long amount = strtoull(argv[2], NULL, 10);
    if (strcmp(argv[1], "files") == 0)
        return writeFolder(argv[3], (unsigned long)amount);
    return writeFile(argv[3], argv[1], amount, 1);
}
