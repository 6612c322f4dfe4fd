/* Preloaded into a program under test, to make the system calls behind its
 * reads, writes and closes fail as a busy or failing system would. Each
 * fault is asked for by an environment variable:
 *
 *   FAULT_SHORT_WRITES=1      write takes only part of each block, in a
 *                             repeating pattern of lengths, and every fifth
 *                             call (the second, the seventh, ...) is
 *                             interrupted before it writes anything;
 *   FAULT_INTERRUPTED_READS=1 every other read (the first, the third, ...)
 *                             is interrupted before it reads anything;
 *   FAULT_CLOSE_FD=n          closing descriptor n, while it is open for
 *                             writing, releases it but fails with EIO, as
 *                             a disk that fills up at the last moment does.
 *
 * The program must write the rest itself, read again, and report the
 * close. FAULT_CLOSE_FD=1 makes the final close of the console fail.
 *
 * A fault asked for may never come: a program that writes each block whole
 * in one call is cut short by nothing. So each one is counted, and with
 * FAULT_REPORT=path the counts are written to that file when the program
 * exits, a line for each fault asked for: the count, a blank, its name. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int asked(const char* name)
{
    const char* value = getenv(name);
    return value != NULL && value[0] == '1' && value[1] == '\0';
}

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_read)(int, void*, size_t);
static int (*real_close)(int);

static unsigned long short_writes;
static unsigned long interrupted_writes;
static unsigned long interrupted_reads;
static unsigned long failed_closes;

ssize_t write(int fd, const void* bytes, size_t count)
{
    static const size_t lengths[] = {1, 7, 4093, 2, 100, 65537, 3};
    static unsigned long calls;
    if (real_write == NULL)
        *(void**)&real_write = dlsym(RTLD_NEXT, "write");
    if (!asked("FAULT_SHORT_WRITES"))
        return real_write(fd, bytes, count);

    const unsigned long call = calls++;
    if (call % 5 == 1) {
        ++interrupted_writes;
        errno = EINTR;
        return -1;
    }
    size_t length = lengths[call % (sizeof lengths / sizeof lengths[0])];
    if (length >= count)
        length = count > 1 ? count - 1 : count; /* never the whole block at once */
    if (length < count)
        ++short_writes;
    return real_write(fd, bytes, length);
}

ssize_t read(int fd, void* bytes, size_t count)
{
    static unsigned long calls;
    if (real_read == NULL)
        *(void**)&real_read = dlsym(RTLD_NEXT, "read");
    if (asked("FAULT_INTERRUPTED_READS") && calls++ % 2 == 0) {
        ++interrupted_reads;
        errno = EINTR;
        return -1;
    }
    return real_read(fd, bytes, count);
}

int close(int fd)
{
    if (real_close == NULL)
        *(void**)&real_close = dlsym(RTLD_NEXT, "close");
    const char* chosen = getenv("FAULT_CLOSE_FD");
    /* A descriptor only read from has nothing left to lose. */
    const int flags = fcntl(fd, F_GETFL);
    const int writing = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
    const int fails = chosen != NULL && atoi(chosen) == fd && writing;
    const int result = real_close(fd);
    if (result == 0 && fails) {
        ++failed_closes;
        errno = EIO;
        return -1;
    }
    return result;
}

/* Run at exit, after the program's own ending; the report goes out through
 * the real calls, so that it is neither cut short nor counted. */
__attribute__((destructor)) static void report(void)
{
    const char* path = getenv("FAULT_REPORT");
    if (path == NULL)
        return;
    char text[256];
    int length = 0;
    if (asked("FAULT_SHORT_WRITES"))
        length += snprintf(text + length, sizeof text - (size_t)length,
                           "%lu short writes\n%lu interrupted writes\n", short_writes, interrupted_writes);
    if (asked("FAULT_INTERRUPTED_READS"))
        length += snprintf(text + length, sizeof text - (size_t)length, "%lu interrupted reads\n",
                           interrupted_reads);
    if (getenv("FAULT_CLOSE_FD") != NULL)
        length += snprintf(text + length, sizeof text - (size_t)length,
                           "%lu failed closes of descriptor %s\n", failed_closes, getenv("FAULT_CLOSE_FD"));
    if (length >= (int)sizeof text)
        length = (int)sizeof text - 1;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (real_write == NULL)
        *(void**)&real_write = dlsym(RTLD_NEXT, "write");
    if (real_close == NULL)
        *(void**)&real_close = dlsym(RTLD_NEXT, "close");
    (void)!real_write(fd, text, (size_t)length);
    real_close(fd);
}
