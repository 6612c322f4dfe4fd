#include "exchange.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "failed.hpp"
#include "programs.hpp"

namespace fs = std::filesystem;

namespace harness {

using namespace std::chrono_literals;

namespace {

struct IgnoreSigpipe {
    IgnoreSigpipe()
    {
        std::signal(SIGPIPE, SIG_IGN);
    }
} ignore_sigpipe;  // a child that stops reading must not kill the test

}  // namespace

Pipe make_pipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe2");
    return {ends[0], ends[1]};
}

// A connection in place of a pipe. The byte that our end is sent and never
// reads makes our close a reset: once the program has read what we wrote,
// its next read fails with ECONNRESET instead of meeting the end of input.
Pipe make_resetting_connection()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        fail("socketpair");
    const char unread = 0;
    if (::write(ends[0], &unread, 1) != 1)
        fail("write");
    return {ends[0], ends[1]};
}

// The command line that starts the program, through the launcher if there
// is one. The extra environment is then the program's alone, given to the
// emulator as its -E options: in the emulator's own environment a preload
// library would be loaded into the emulator. -E takes a comma as the end
// of an entry, so an entry must have none.
std::vector<std::string> command_line(const std::vector<std::string>& launcher_used,
                                      const std::string& executable, const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment)
{
    std::vector<std::string> words = launcher_used;
    if (!launcher_used.empty()) {
        for (const auto& entry : environment) {
            if (entry.find(',') != std::string::npos)
                throw std::invalid_argument("the launcher cannot pass an entry with a comma: " + entry);
            words.insert(words.end(), {"-E", entry});
        }
    }
    const std::vector<std::string> program_words = starting_words(executable);
    words.insert(words.end(), program_words.begin(), program_words.end());
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Child side: the file-size limit every child gets. Past it the signal's
// default action kills the writer, so a runaway loop fails its test instead
// of filling the disk; a run that asks for a limit of its own ignores the
// signal, so that the write fails with EFBIG and the program reports it.
constexpr rlim_t default_file_size_limit = rlim_t{4} << 30;

void limit_file_size(std::optional<rlim_t> asked)
{
    std::signal(SIGXFSZ, asked ? SIG_IGN : SIG_DFL);
    const rlimit limit{asked.value_or(default_file_size_limit), asked.value_or(default_file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(126);
    // And its processor time, far above what any case takes: a program
    // that someone else wrote may spin where no time limit looks.
    const auto seconds =
        static_cast<rlim_t>(std::chrono::duration_cast<std::chrono::seconds>(time_limit(300s)).count());
    const rlimit cpu{seconds, seconds};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0)
        ::_exit(126);
}

// Child side: the extra environment, unless a launcher or a sandbox has it
// on its command line, then every limit the run asks for (in a sandbox,
// the address space is limited for the program alone).
void prepare_child(const ChildLimits& limits, const std::vector<std::string>& environment, bool sandboxed)
{
    if (settings().launcher.empty() && !sandboxed)
        for (const auto& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
    if (limits.file_mode_mask)
        ::umask(*limits.file_mode_mask);
    const auto set_limit = [](int resource, std::optional<rlim_t> value) {
        const rlimit limit{value.value_or(0), value.value_or(0)};
        if (value && ::setrlimit(resource, &limit) != 0)
            ::_exit(126);
    };
    set_limit(RLIMIT_STACK, limits.stack);
    limit_file_size(limits.file_size);
    set_limit(RLIMIT_AS, sandboxed ? std::nullopt : limits.address_space);
}

// Child side: replaces the process with the program; never returns.
[[noreturn]] void exec_program(char* const* argv, const fs::path& folder)
{
    if (::chdir(folder.c_str()) != 0)
        ::_exit(126);
    // Only the three standard descriptors, as from a shell: whatever the
    // test runner left open must not move the program's own files.
    ::close_range(3, ~0U, 0);
    ::execvp(argv[0], argv);
    ::_exit(127);
}

bool still_open(const Exchange& x)
{
    return x.output >= 0 || x.error >= 0 || !x.exited;
}

// Waits for something to happen, at most until `deadline`; false on timeout.
bool step(Exchange& x, Clock::time_point deadline)
{
    if (!x.exited) {
        // Seen, not reaped: the program stays a zombie until its group is
        // killed, so that its process group cannot be another's meanwhile.
        // A sandbox says how its program ended, and lives on until killed.
        siginfo_t info{};
        if (x.enclosure != nullptr && x.enclosure->sandboxed()
                ? x.enclosure->ended(x.status)
                : ::waitid(P_PID, static_cast<id_t>(x.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                      info.si_pid == x.pid) {
            x.exited = true;
            // Nothing can read any more: an open pipe must not keep us here.
            close_fd(x.input);
        }
    }
    // A run whose folder has grown too much is ended, every process of it.
    if (x.enclosure != nullptr && !x.enclosure->stopped_for_its_folder() && x.enclosure->folder_full())
        x.enclosure->stop(x.pid);
    if (x.input >= 0 && x.pending.empty() && x.close_input_when_written)
        close_fd(x.input);

    pollfd fds[3];
    nfds_t count = 0;
    if (x.output >= 0)
        fds[count++] = {x.output, POLLIN, 0};
    if (x.error >= 0)
        fds[count++] = {x.error, POLLIN, 0};
    if (x.input >= 0 && !x.pending.empty())
        fds[count++] = {x.input, POLLOUT, 0};

    if (count == 0 && x.exited)
        return true;  // nothing more to wait for
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (!x.exited)
        wait_ms = std::min<long long>(wait_ms, 10);  // look at the child again soon
    else if (x.enclosure != nullptr)
        wait_ms = std::min<long long>(wait_ms, 100);  // and at its folder
    if (::poll(fds, count, static_cast<int>(wait_ms)) < 0 && errno != EINTR)
        fail("poll");

    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == x.input) {
            const ssize_t written = ::write(x.input, x.pending.data(), x.pending.size());
            if (written > 0)
                x.pending.erase(0, static_cast<std::size_t>(written));
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                close_fd(x.input);  // the child closed its end: it reads no more
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        std::string& sink = fds[i].fd == x.error ? x.err : x.out;
        // What is kept of an output is bounded, far above any case's: the
        // rest is read and dropped.
        constexpr std::size_t kept_output = std::size_t{1} << 30;
        if (got > 0) {
            sink.append(buffer, std::min(static_cast<std::size_t>(got),
                                         kept_output - std::min(kept_output, sink.size())));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            // End of file, or EIO from a terminal whose last user has gone.
            close_fd(fds[i].fd == x.error ? x.error : x.output);
        }
    }
    return true;
}

// How many times its time limit a run may take before it counts as not
// ending at all: slower than the limit, it only fails the choice
// time-limits.

// Waits for the run to end, at most until `deadline`: true when it ended.
// A program seen blocked reading a standard input that the harness keeps
// open, once it has been given all there is, would wait for ever: the wait
// stops there, and says so.
bool wait_for_the_end(Exchange& x, Clock::time_point deadline, bool input_kept_open,
                      grading::Stopped& stopped)
{
    std::size_t seen_bytes = x.out.size() + x.err.size();
    auto quiet_since = Clock::now();
    while (still_open(x)) {
        if (!step(x, deadline)) {
            stopped = what_it_was_doing(x.pid);
            return false;
        }
        if (!input_kept_open || x.exited || x.input < 0 || !x.pending.empty())
            continue;
        if (x.out.size() + x.err.size() != seen_bytes) {
            seen_bytes = x.out.size() + x.err.size();
            quiet_since = Clock::now();
        } else if (Clock::now() - quiet_since > std::chrono::milliseconds(250)) {
            quiet_since = Clock::now();
            if (what_it_was_doing(x.pid) == grading::Stopped::waiting_for_input) {
                stopped = grading::Stopped::waiting_for_input;
                return false;
            }
        }
    }
    return true;
}

// What the processes of the group were doing when they were stopped for
// taking too long. A few looks, since a busy process may be caught between
// two slices of its time: running in any of them is busy; otherwise a read
// of standard input is a wait for input, and anything else sleep.
grading::Stopped what_it_was_doing(pid_t group)
{
    bool reading = false;
    for (int look = 0; look < 5; ++look) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            std::istringstream fields(line.substr(line.rfind(')') + 1));
            char state = '?';
            long parent = 0;
            long process_group = 0;
            fields >> state >> parent >> process_group;
            if (process_group != group || state == 'Z')
                continue;
            if (state == 'R')
                return grading::Stopped::busy;
            std::ifstream call(entry.path() / "syscall");
            long number = -1;
            std::string first_argument;
            call >> number >> first_argument;
            if ((number == SYS_read || number == SYS_readv || number == SYS_pread64) &&
                first_argument == "0x0")
                reading = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reading ? grading::Stopped::waiting_for_input : grading::Stopped::asleep;
}

// Whatever the program started goes with it: the whole process group,
// and under isolation every process of the run, wherever it went.
void kill_and_reap(Exchange& x)
{
    if (x.enclosure != nullptr && x.enclosure->sandboxed()) {
        if (!x.exited && !x.enclosure->ended(x.status))
            x.status = SIGKILL;  // as a program killed in its group
        x.enclosure->end();
    } else {
        ::kill(-x.pid, SIGKILL);
        if (!x.exited)
            ::kill(x.pid, SIGKILL);
        ::waitpid(x.pid, &x.status, 0);
        if (x.enclosure != nullptr)
            x.enclosure->end();
    }
    x.exited = true;
    close_fd(x.input);
    close_fd(x.output);
    close_fd(x.error);
}

void set_nonblocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void record_status(const Exchange& x, int& exit_status, int& signal)
{
    if (WIFEXITED(x.status))
        exit_status = WEXITSTATUS(x.status);
    else if (WIFSIGNALED(x.status))
        signal = WTERMSIG(x.status);
}

}  // namespace harness
