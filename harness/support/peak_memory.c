/* peak_memory <report file> <program> [<argument>...]
 *
 * Runs the program and writes its peak resident memory, in KiB, to the
 * report file; ends as the program ended. A child forked from a large
 * process starts with that process's high-water mark, so the measured
 * program is forked from this small one instead of from the test. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 126;
    const pid_t child = fork();
    if (child < 0)
        return 126;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); /* a test that kills us kills the program too */
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {0};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 126;
    FILE* report = fopen(argv[1], "w");
    if (report == NULL || fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || fclose(report) != 0)
        return 126;
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WEXITSTATUS(status);
}
