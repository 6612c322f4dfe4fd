/* Preloaded into a program under test: malloc, calloc and realloc fail for
 * blocks of exactly FAIL_MALLOC_SIZE bytes (or of at least FAIL_MALLOC_FROM
 * bytes), so that the program's path for memory that cannot be had can be
 * run for real, whichever of them it asks. With FAIL_MALLOC_SPARE=N the
 * first N of those blocks are still given, so that memory runs out
 * part-way through a run. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static size_t parse(const char* name)
{
    const char* text = getenv(name);
    return text != NULL ? (size_t)strtoull(text, NULL, 10) : 0;
}

/* Whether a block of this size is refused. */
static int refused(size_t size)
{
    static size_t spared;
    const size_t exact = parse("FAIL_MALLOC_SIZE");
    const size_t from = parse("FAIL_MALLOC_FROM");
    if (!((exact != 0 && size == exact) || (from != 0 && size >= from)))
        return 0;
    if (spared < parse("FAIL_MALLOC_SPARE")) {
        ++spared;
        return 0;
    }
    errno = ENOMEM;
    return 1;
}

static void* real_malloc(size_t size)
{
    static void* (*real)(size_t);
    if (real == NULL)
        *(void**)&real = dlsym(RTLD_NEXT, "malloc");
    return real(size);
}

void* malloc(size_t size)
{
    return refused(size) ? NULL : real_malloc(size);
}

/* From malloc, so that no lookup of the real calloc is needed: the loader
 * itself may call calloc before any lookup can be made. */
void* calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    if (refused(count * size))
        return NULL;
    void* block = real_malloc(count * size);
    if (block != NULL)
        memset(block, 0, count * size);
    return block;
}

void* realloc(void* block, size_t size)
{
    static void* (*real)(void*, size_t);
    if (real == NULL)
        *(void**)&real = dlsym(RTLD_NEXT, "realloc");
    return refused(size) ? NULL : real(block, size);
}
