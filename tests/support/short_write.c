/* Preloaded into a program under test: write takes only part of each
 * block, in a repeating pattern of lengths, and every fifth call (the
 * second, the seventh, ...) is interrupted before it writes anything, as a
 * pipe under pressure or a signal would make it. The program must write
 * the rest itself. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

ssize_t write(int fd, const void* bytes, size_t count)
{
    static ssize_t (*real_write)(int, const void*, size_t);
    static const size_t lengths[] = {1, 7, 4093, 2, 100, 65537, 3};
    static unsigned long calls;
    if (real_write == NULL)
        *(void**)&real_write = dlsym(RTLD_NEXT, "write");

    const unsigned long call = calls++;
    if (call % 5 == 1) {
        errno = EINTR;
        return -1;
    }
    size_t length = lengths[call % (sizeof lengths / sizeof lengths[0])];
    if (length >= count)
        length = count > 1 ? count - 1 : count; /* never the whole block at once */
    return real_write(fd, bytes, length);
}
