/* case_init --status FD --go FD --stdio FD --procs N [--as BYTES] [--closed FD]...
 *           [--env NAME=VALUE]... -- PROGRAM [ARGUMENT...]
 *
 * The first process of a case's sandbox, its PID 1. Once the harness has
 * written a byte on the go descriptor (it holds this process by then, so
 * that its number cannot be another's), it starts the program: with the
 * standard input, output and error that come on the --stdio socket (so
 * that nothing else holds them open), those named by --closed closed, at
 * most N processes of its user in the sandbox, the address space limited
 * and the environment given with --env, which is the program's alone: a
 * preload library is loaded into the program, not here. It writes the
 * program's wait status on the status descriptor when the program ends,
 * reaps whatever else ends, and ends itself once nothing is left; that
 * ends the sandbox. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

static long number(const char* text)
{
    char* end = NULL;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0)
        _exit(125);
    return value;
}

/* The three descriptors that come with one byte on the socket. */
static int receive(int channel, int fds[3])
{
    char byte = 0;
    struct iovec data = {&byte, 1};
    union {
        char bytes[CMSG_SPACE(3 * sizeof(int))];
        struct cmsghdr align;
    } control;
    struct msghdr message = {0};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    ssize_t got;
    while ((got = recvmsg(channel, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (got != 1 || rights == NULL || rights->cmsg_type != SCM_RIGHTS ||
        rights->cmsg_len != CMSG_LEN(3 * sizeof(int)))
        return -1;
    memcpy(fds, CMSG_DATA(rights), 3 * sizeof(int));
    return 0;
}

int main(int argc, char* argv[])
{
    int status_fd = -1;
    int go_fd = -1;
    int stdio_fd = -1;
    long processes = -1;
    long address_space = -1;
    int closed[3] = {0, 0, 0};
    int at = 1;
    for (; at + 1 < argc && strcmp(argv[at], "--") != 0; at += 2) {
        if (strcmp(argv[at], "--env") == 0)
            continue;
        const long value = number(argv[at + 1]);
        if (strcmp(argv[at], "--status") == 0)
            status_fd = (int)value;
        else if (strcmp(argv[at], "--go") == 0)
            go_fd = (int)value;
        else if (strcmp(argv[at], "--stdio") == 0)
            stdio_fd = (int)value;
        else if (strcmp(argv[at], "--procs") == 0)
            processes = value;
        else if (strcmp(argv[at], "--as") == 0)
            address_space = value;
        else if (strcmp(argv[at], "--closed") == 0 && value <= 2)
            closed[value] = 1;
        else
            _exit(125);
    }
    int given[3];
    if (at + 1 >= argc || status_fd < 0 || go_fd < 0 || stdio_fd < 0 || processes < 0 ||
        receive(stdio_fd, given) != 0)
        _exit(125);
    close(stdio_fd);
    char go = 0;
    ssize_t got;
    while ((got = read(go_fd, &go, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1)
        _exit(125);
    close(go_fd);

    const pid_t program = fork();
    if (program == 0) {
        close(status_fd);
        for (int fd = 0; fd <= 2; ++fd)
            if (closed[fd] ? close(fd) != 0 && errno != EBADF : dup2(given[fd], fd) != fd)
                _exit(126);
        const struct rlimit limit = {(rlim_t)processes, (rlim_t)processes};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(126);
        const struct rlimit room = {(rlim_t)address_space, (rlim_t)address_space};
        if (address_space >= 0 && setrlimit(RLIMIT_AS, &room) != 0)
            _exit(126);
        for (int option = 1; option < at; option += 2)
            if (strcmp(argv[option], "--env") == 0 && putenv(argv[option + 1]) != 0)
                _exit(126);
        execvp(argv[at + 1], argv + at + 1);
        _exit(127);
    }
    /* Its own copies of the program's descriptors would keep them open. */
    for (int fd = 0; fd <= 2; ++fd)
        close(given[fd]);
    if (program < 0) {
        const int failed = 126 << 8;
        (void)!write(status_fd, &failed, sizeof failed);
        return 0;
    }
    for (;;) {
        int status = 0;
        const pid_t ended = wait(&status);
        if (ended == program) {
            while (write(status_fd, &status, sizeof status) < 0 && errno == EINTR) {
            }
            close(status_fd);
        } else if (ended < 0 && errno == ECHILD) {
            return 0;
        }
    }
}
