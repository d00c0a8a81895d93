/* A test-matrix writer in the plain printf manner, for comparing: the same arguments, the
 * same generator and the same bytes as vostrim, every value through printf("%-4d") or
 * printf("%d\n"). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static uint32_t readArgument(const char* text) { return (uint32_t)strtol(text, NULL, 10); }

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: matrix_printf n [S]\n");
        return 1;
    }
    static char buffer[1 << 20];
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int n = (int16_t)readArgument(argv[1]);
    uint32_t state = argc > 2 ? (uint16_t)readArgument(argv[2]) : 0;
    if (state == 0)
        state = (uint16_t)time(NULL);
    int bound = 3 * n;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column <= n; ++column) {
            state = state * 22695477u + 1u;
            int drawn = (int)((state >> 16) & 0x7FFFu);
            printf(column < n ? "%-4d" : "%d\n", drawn % bound);
        }
    }
    return fflush(stdout) != 0;
}
