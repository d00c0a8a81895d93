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

// A stand-in for the C library's function name, of type Fn, taking parameters and
// passing arguments on.
#define STAND_IN(name, Fn, parameters, arguments)                                                  \
    int name parameters                                                                            \
    {                                                                                              \
        va_list rest;                                                                              \
        va_start(rest, flags);                                                                     \
        const mode_t mode = modeOf(flags, rest);                                                   \
        va_end(rest);                                                                              \
        if (unnamed(flags)) {                                                                      \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        return ((Fn)dlsym(RTLD_NEXT, #name))arguments;                                             \
    }

STAND_IN(open, OpenFn, (const char* path, int flags, ...), (path, flags, mode))
STAND_IN(open64, OpenFn, (const char* path, int flags, ...), (path, flags, mode))
STAND_IN(openat, OpenAtFn, (int folder, const char* path, int flags, ...),
         (folder, path, flags, mode))
STAND_IN(openat64, OpenAtFn, (int folder, const char* path, int flags, ...),
         (folder, path, flags, mode))
