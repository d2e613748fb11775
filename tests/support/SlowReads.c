// Preloaded (LD_PRELOAD) into a program under test: the reads of one file come slowly,
// a few kilobytes at a time, as from storage that hardly answers. Set by the test:
//   TW_SLOW_READ_FILE     the file's path, as the program opens it;
//   TW_SLOW_READ_MS       the wait before each read of it, in milliseconds;
//   TW_SLOW_READ_STARTED  a file created at the first slow read, for the test to wait on.
// Or the opens or reads of one file fail with EIO, as on a failing disk, for as long as
// the test lets them (tests run as root, where permissions stop no read):
//   TW_FAIL_FILE          the file's path, as the program opens it;
//   TW_FAIL_MODE          "open": its opens fail; "read": they succeed and its reads fail;
//   TW_FAIL_WHILE         a file whose removal by the test ends the failures.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { kMaxFds = 4096, kChunk = 4096 };

static atomic_bool slowFds[kMaxFds];
static atomic_bool failingFds[kMaxFds];
static atomic_bool started;

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int isPath(const char *path, const char *variable)
{
    const char *named = getenv(variable);
    return path && named && *named && strcmp(path, named) == 0;
}

static int isSlowPath(const char *path)
{
    return isPath(path, "TW_SLOW_READ_FILE");
}

static int failMode(const char *mode)
{
    const char *m = getenv("TW_FAIL_MODE");
    return m && strcmp(m, mode) == 0;
}

static int failing(void)
{
    const char *control = getenv("TW_FAIL_WHILE");
    return control && *control && NEXT(access)(control, F_OK) == 0;
}

static int refuseOpen(const char *path)
{
    if (!isPath(path, "TW_FAIL_FILE") || !failMode("open") || !failing())
        return 0;
    errno = EIO;
    return 1;
}

static int refuseRead(int fd)
{
    if (fd < 0 || fd >= kMaxFds || !atomic_load(&failingFds[fd]) || !failing())
        return 0;
    errno = EIO;
    return 1;
}

static int opened(int fd, const char *path)
{
    if (fd >= 0 && fd < kMaxFds) {
        atomic_store(&slowFds[fd], isSlowPath(path));
        atomic_store(&failingFds[fd], isPath(path, "TW_FAIL_FILE") && failMode("read"));
    }
    return fd;
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

// Each of the opens: the mode read where the flags give one, the path refused or watched.
#define WATCHED_OPEN(name, params, args)                                                       \
    int name params                                                                          \
    {                                                                                        \
        va_list list;                                                                        \
        va_start(list, flags);                                                               \
        const mode_t mode = modeOf(flags, list);                                             \
        va_end(list);                                                                        \
        if (refuseOpen(path))                                                                \
            return -1;                                                                       \
        return opened(NEXT(name) args, path);                                                \
    }

WATCHED_OPEN(open, (const char *path, int flags, ...), (path, flags, mode))
WATCHED_OPEN(open64, (const char *path, int flags, ...), (path, flags, mode))
WATCHED_OPEN(openat, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))
WATCHED_OPEN(openat64, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))

int close(int fd)
{
    if (fd >= 0 && fd < kMaxFds) {
        atomic_store(&slowFds[fd], 0);
        atomic_store(&failingFds[fd], 0);
    }
    return NEXT(close)(fd);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    if (refuseRead(fd))
        return -1;
    if (fd >= 0 && fd < kMaxFds && atomic_load(&slowFds[fd])) {
        if (!atomic_exchange(&started, 1)) {
            const char *marker = getenv("TW_SLOW_READ_STARTED");
            if (marker && *marker) {
                const int m = NEXT(open)(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (m >= 0)
                    NEXT(close)(m);
            }
        }
        const char *ms = getenv("TW_SLOW_READ_MS");
        const long wait = ms ? atol(ms) : 100;
        struct timespec pause = {wait / 1000, (wait % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        if (count > kChunk)
            count = kChunk;
    }
    return NEXT(read)(fd, buffer, count);
}
