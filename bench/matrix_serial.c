/* The previous vostrim's writing loop, kept as the reference for its speed-up: the same
 * arguments and bytes as vostrim, the texts of every draw made once for the bound, then one
 * draw at a time from a single chain of multiply-adds, with room in a 64 KiB buffer and a
 * failed write checked for every value, and each text's length read from a table beside
 * the texts. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kDrawCount = 32768, kBufferSize = 1 << 16 };

typedef struct {
    char coefficient[kDrawCount][8];
    uint8_t coefficientLength[kDrawCount];
    char rightSide[kDrawCount][8];
    uint8_t rightSideLength[kDrawCount];
} ValueTexts;

typedef struct {
    char bytes[kBufferSize];
    size_t used;
    int failed;
} Output;

static uint32_t readArgument(const char* text) { return (uint32_t)strtol(text, NULL, 10); }

static int formatDigits(char* out, uint32_t value)
{
    char reversed[16];
    int length = 0;
    do {
        reversed[length++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < length; ++i)
        out[i] = reversed[length - 1 - i];
    return length;
}

static void buildTexts(ValueTexts* texts, uint32_t bound)
{
    for (uint32_t drawn = 0; drawn < kDrawCount; ++drawn) {
        char digits[16];
        int length = formatDigits(digits, drawn % bound);
        memset(texts->coefficient[drawn], ' ', 8);
        memcpy(texts->coefficient[drawn], digits, (size_t)length);
        texts->coefficientLength[drawn] = (uint8_t)(length < 4 ? 4 : length);
        memset(texts->rightSide[drawn], ' ', 8);
        memcpy(texts->rightSide[drawn], digits, (size_t)length);
        texts->rightSide[drawn][length] = '\n';
        texts->rightSideLength[drawn] = (uint8_t)(length + 1);
    }
}

static void drain(Output* out)
{
    if (out->used > 0 && fwrite(out->bytes, 1, out->used, stdout) != out->used)
        out->failed = 1;
    out->used = 0;
}

/* Room for count bytes, flushing first when needed (the stream's reserve). */
static char* reserve(Output* out, size_t count)
{
    if (kBufferSize - out->used < count)
        drain(out);
    return out->bytes + out->used;
}

static void writeMatrix(Output* out, const ValueTexts* texts, uint32_t state, int n)
{
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column <= n; ++column) {
            char* place = reserve(out, 8);
            if (out->failed)
                return;
            state = state * 22695477u + 1u;
            unsigned drawn = (state >> 16) & 0x7FFFu;
            if (column < n) {
                memcpy(place, texts->coefficient[drawn], 8);
                out->used += texts->coefficientLength[drawn];
            } else {
                memcpy(place, texts->rightSide[drawn], 8);
                out->used += texts->rightSideLength[drawn];
            }
        }
    }
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: matrix_serial n [S]\n");
        return 1;
    }
    static ValueTexts texts;
    static Output out;
    setvbuf(stdout, NULL, _IONBF, 0);
    int n = (int16_t)readArgument(argv[1]);
    uint32_t state = argc > 2 ? (uint16_t)readArgument(argv[2]) : 0;
    if (state == 0)
        state = (uint16_t)time(NULL);
    if (n <= 0)
        return 0;
    buildTexts(&texts, 3 * (uint32_t)n);
    writeMatrix(&out, &texts, state, n);
    drain(&out);
    return out.failed;
}
