/* Preloaded into a program under test: malloc fails for blocks of exactly
 * FAIL_MALLOC_SIZE bytes (or of at least FAIL_MALLOC_FROM bytes), so that
 * the program's path for memory that cannot be had can be run for real.
 * With FAIL_MALLOC_SPARE=N the first N of those blocks are still given, so
 * that memory runs out part-way through a run. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>

static size_t parse(const char* name)
{
    const char* text = getenv(name);
    return text != NULL ? (size_t)strtoull(text, NULL, 10) : 0;
}

void* malloc(size_t size)
{
    static void* (*real_malloc)(size_t);
    static size_t spared;
    if (real_malloc == NULL)
        *(void**)&real_malloc = dlsym(RTLD_NEXT, "malloc");
    const size_t exact = parse("FAIL_MALLOC_SIZE");
    const size_t from = parse("FAIL_MALLOC_FROM");
    if ((exact != 0 && size == exact) || (from != 0 && size >= from)) {
        if (spared < parse("FAIL_MALLOC_SPARE")) {
            ++spared;
            return real_malloc(size);
        }
        errno = ENOMEM;
        return NULL;
    }
    return real_malloc(size);
}
