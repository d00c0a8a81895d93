// A stand-in for a file system without unnamed files, loaded into a program by
// LD_PRELOAD: open and openat with O_TMPFILE fail with EOPNOTSUPP, as such a file system
// answers; every other call goes on to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);

static int unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

static mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || unnamed(flags) ? va_arg(arguments, mode_t) : 0;
}

#define STAND_IN_OPEN(name)                                                                        \
    int name(const char* path, int flags, ...)                                                     \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (unnamed(flags)) {                                                                      \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        return ((OpenFn)dlsym(RTLD_NEXT, #name))(path, flags, mode);                               \
    }

#define STAND_IN_OPENAT(name)                                                                      \
    int name(int folder, const char* path, int flags, ...)                                         \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (unnamed(flags)) {                                                                      \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        return ((OpenAtFn)dlsym(RTLD_NEXT, #name))(folder, path, flags, mode);                     \
    }

STAND_IN_OPEN(open)
STAND_IN_OPEN(open64)
STAND_IN_OPENAT(openat)
STAND_IN_OPENAT(openat64)
