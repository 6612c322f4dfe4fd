/* A broken copy of one of the six programs: it runs the real program and
 * changes one thing about what it does. Which thing, and where the real
 * program is, it reads from the file beside itself named after it with
 * ".guasto" added: the fault on the first line, the real program on the
 * second. Linked statically, so that the cases which need a dynamically
 * linked program skip it, as they would a learner's static build. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { chunk_size = 65536 };

static int write_all(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        bytes += written;
        size -= (size_t)written;
    }
    return 0;
}

static char* held;
static size_t held_size;
static size_t held_room;

static void hold(const char* bytes, size_t size)
{
    if (held_size + size > held_room) {
        held_room = (held_size + size) * 2;
        held = realloc(held, held_room);
        if (held == NULL)
            exit(125);
    }
    memcpy(held + held_size, bytes, size);
    held_size += size;
}

/* The file that valmedio.x writes its mean to, its second argument, with
 * every `from` in it written `to`. */
static void replace_in_copy(const char* path, const char* from, const char* to)
{
    static char bytes[1 << 24];
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return;
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    file = fopen(path, "wb");
    if (file == NULL)
        return;
    const size_t length = strlen(from);
    for (size_t i = 0; i < size;) {
        if (i + length <= size && memcmp(bytes + i, from, length) == 0) {
            fputs(to, file);
            i += length;
        } else {
            fputc(bytes[i++], file);
        }
    }
    fclose(file);
}

int main(int argc, char** argv)
{
    char setting[4096];
    char self[4000];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 125;
    self[length] = '\0';
    snprintf(setting, sizeof setting, "%s.guasto", self);
    FILE* file = fopen(setting, "r");
    char fault[256] = "";
    char real[4096] = "";
    if (file == NULL || fgets(fault, sizeof fault, file) == NULL || fgets(real, sizeof real, file) == NULL)
        return 125;
    fclose(file);
    fault[strcspn(fault, "\n")] = '\0';
    real[strcspn(real, "\n")] = '\0';

    if (strcmp(fault, "file-in-piu") == 0) {
        const int stray = open("avanzo.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stray >= 0) {
            (void)write_all(stray, "avanzo\n", 7);
            close(stray);
        }
    }
    int ends[2];
    if (pipe(ends) != 0)
        return 125;
    const pid_t child = fork();
    if (child < 0)
        return 125;
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        argv[0] = real;
        execv(real, argv);
        _exit(127);
    }
    close(ends[1]);
    /* A hang-up or a reader gone must reach the real program as a failed
     * write of its own, not end this one. */
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);

    int saw_usage = 0;
    static char in[chunk_size];
    static char out[chunk_size * 2];
    for (;;) {
        const ssize_t got = read(ends[0], in, sizeof in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size_t n = 0;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = in[i];
            if (strcmp(fault, "senza-spazio-a-fine-riga") == 0 && c == ' ' && i + 1 < got &&
                in[i + 1] == '\n')
                continue;
            if (strcmp(fault, "cr-prima-di-lf") == 0 && c == '\n')
                out[n++] = '\r';
            out[n++] = c;
        }
        if (memmem(in, (size_t)got, "Usage:", 6) != NULL)
            saw_usage = 1;
        if (strcmp(fault, "uscita-trattenuta") == 0) {
            hold(out, n);
            continue;
        }
        (void)write_all(1, out, n);
        if (strcmp(fault, "uscita-anche-su-errore") == 0)
            (void)write_all(2, out, n);
    }
    if (held_size > 0)
        (void)write_all(1, held, held_size);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    if (strcmp(fault, "nan-senza-segno") == 0 && argc > 2)
        replace_in_copy(argv[2], "-nan", "nan");
    if (strcmp(fault, "media-senza-uguale") == 0 && argc > 2)
        replace_in_copy(argv[2], "Media = ", "Media: ");
    if (strcmp(fault, "uscita-0-dopo-uso") == 0 && saw_usage)
        return 0;
    return WEXITSTATUS(status);
}
