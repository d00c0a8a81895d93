// The answer line read from the terminal, as DOS reads a line of console input.
#include "host/dos/console.h"

#include "host/dos/streams.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unistd.h>

int readAnswerLine(int fd)
{
    constexpr size_t kMostConsumed = 1 << 16;
    char chunk[256];
    int first = kEndOfInput;
    size_t consumed = 0;
    while (consumed < kMostConsumed) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (first == kEndOfInput)
            first = static_cast<unsigned char>(chunk[0]);
        consumed += static_cast<size_t>(got);
        if (std::memchr(chunk, '\n', static_cast<size_t>(got)) != nullptr)
            break;
    }
    return first;
}
