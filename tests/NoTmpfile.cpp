// Preloaded into the program by tst_commandline: the file system seems to
// have no unnamed temporary files (O_TMPFILE), as NFS and older ones do not,
// so that each PDF is written under a temporary name beside its own until it
// is put in place, and a stopped run can be seen to remove it. With
// BLANKIR_TEST_FSYNC_FAILS set, flushing a file whose name holds its value
// fails as a disk that lost the write would (EIO): the last step of writing a
// file, after every byte was taken. With BLANKIR_TEST_FSYNC_FAILS_AFTER_MS
// too, it fails only after that many milliseconds, as a slow disk would, so
// that the files after it are in place first.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool Unnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

mode_t ModeOf(va_list arguments)
{
    return static_cast<mode_t>(va_arg(arguments, int));
}

template<class Function> Function Next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

#define BLANKIR_OPEN(name)                                                                                             \
    extern "C" int name(const char *path, int flags, ...)                                                              \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = ModeOf(arguments);                                                                         \
        va_end(arguments);                                                                                             \
        if (Unnamed(flags)) {                                                                                          \
            errno = EOPNOTSUPP;                                                                                        \
            return -1;                                                                                                 \
        }                                                                                                              \
        static const auto next = Next<int (*)(const char *, int, ...)>(#name);                                         \
        return next(path, flags, mode);                                                                                \
    }
#define BLANKIR_OPENAT(name)                                                                                           \
    extern "C" int name(int folder, const char *path, int flags, ...)                                                  \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = ModeOf(arguments);                                                                         \
        va_end(arguments);                                                                                             \
        if (Unnamed(flags)) {                                                                                          \
            errno = EOPNOTSUPP;                                                                                        \
            return -1;                                                                                                 \
        }                                                                                                              \
        static const auto next = Next<int (*)(int, const char *, int, ...)>(#name);                                    \
        return next(folder, path, flags, mode);                                                                        \
    }

BLANKIR_OPEN(open)
BLANKIR_OPEN(open64)
BLANKIR_OPENAT(openat)
BLANKIR_OPENAT(openat64)

extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    if (const char *marker = std::getenv("BLANKIR_TEST_FSYNC_FAILS"); marker && *marker) {
        char link[64];
        char target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t size = ::readlink(link, target, sizeof target - 1);
        if (size > 0) {
            target[size] = '\0';
            if (std::strstr(target, marker)) {
                if (const char *after = std::getenv("BLANKIR_TEST_FSYNC_FAILS_AFTER_MS"))
                    ::usleep(static_cast<useconds_t>(std::atoi(after)) * 1000);
                errno = EIO;
                return -1;
            }
        }
    }
    return next(fd);
}
