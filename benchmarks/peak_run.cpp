// Runs a program and reports its wall time, peak resident memory and exit
// status on standard error as "<seconds> <peak KiB> <status>". A child keeps
// the peak of the process that exec'd it, so a program started straight
// from a large one (a Python script) would show that one's memory; started
// from this small one, it shows its own.
#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: peak_run <program> [arguments...]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return 2;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(stderr, "%.6f %ld %d\n", seconds.count(), usage.ru_maxrss, exit_status);
    return 0;
}
