/* The copying floor: reads the files named (or standard input) in large blocks and writes
 * each block to standard output unchanged. */
#include <stdio.h>

enum { kBlock = 1 << 20 };

static int copyStream(FILE* in, FILE* out, char* block)
{
    size_t got;
    while ((got = fread(block, 1, kBlock, in)) > 0) {
        if (fwrite(block, 1, got, out) != got)
            return 1;
    }
    return ferror(in);
}

int main(int argc, char** argv)
{
    static char block[kBlock];
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc < 2)
        return copyStream(stdin, stdout, block);
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        FILE* in = fopen(argv[i], "rb");
        if (!in) {
            perror(argv[i]);
            failed = 1;
            continue;
        }
        setvbuf(in, NULL, _IONBF, 0);
        failed |= copyStream(in, stdout, block);
        fclose(in);
    }
    return failed;
}
