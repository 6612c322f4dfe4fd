// The parent's and the child's sides of a run as a process: the pipes, the
// limits and the exec in the child, and in the parent the exchange of
// bytes with it, the wait for its end, what it was doing when stopped, and
// the end of every process it started.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

#include "failed.hpp"
#include "isolation.hpp"
#include "record.hpp"

namespace harness {

using Clock = std::chrono::steady_clock;

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};
Pipe make_pipe();
// A connection in place of a pipe. The byte that our end is sent and never
// reads makes our close a reset: once the program has read what we wrote,
// its next read fails with ECONNRESET instead of meeting the end of input.
Pipe make_resetting_connection();
void set_nonblocking(int fd);

// The command line that starts a program under test (by its name) or an
// executable (by its path), through the launcher if there is one. The extra
// environment is then the program's alone, given to the emulator as its -E
// options. -E takes a comma as the end of an entry, so an entry must have
// none.
std::vector<std::string> command_line(const std::vector<std::string>& launcher_used,
                                      const std::string& executable, const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment);

// Child side: the file-size limit every child gets (4 GiB, past which the
// signal kills it; a limit of its own, past which a write fails), and its
// processor time.
void limit_file_size(std::optional<rlim_t> asked);

// What a run asks of its child's limits.
struct ChildLimits {
    std::optional<mode_t> file_mode_mask{};
    std::optional<rlim_t> stack{};
    std::optional<rlim_t> file_size{};
    std::optional<rlim_t> address_space{};
};
// Child side: the extra environment, unless a launcher or a sandbox has it
// on its command line, then every limit the run asks for (in a sandbox,
// the address space is limited for the program alone).
void prepare_child(const ChildLimits& limits, const std::vector<std::string>& environment, bool sandboxed);

// Child side: replaces the process with the program (argv from argv_of,
// made before the fork) in its folder; never returns.
[[noreturn]] void exec_program(char* const* argv, const std::filesystem::path& folder);

// Parent side: what it feeds the child and what it collects from it.
struct Exchange {
    pid_t pid = -1;
    int input = -1;       // to the child's standard input, or -1
    int output = -1;      // from the child's standard output (pipe or terminal), or -1
    int error = -1;       // from the child's standard error, or -1
    std::string pending;  // still to be written to `input`
    bool close_input_when_written = false;
    std::string out;
    std::string err;
    bool exited = false;
    int status = 0;
    isolation::Enclosure* enclosure = nullptr;  // under isolation
};

bool still_open(const Exchange& x);
// Waits for something to happen, at most until `deadline`; false on timeout.
bool step(Exchange& x, Clock::time_point deadline);

// How many times its time limit a run may take before it counts as not
// ending at all: slower than the limit, it only fails the choice
// time-limits.
constexpr int patience = 10;

// Waits for the run to end, at most until `deadline`: true when it ended.
// A program seen blocked reading a standard input that the harness keeps
// open, once it has been given all there is, would wait for ever: the wait
// stops there, and says so.
bool wait_for_the_end(Exchange& x, Clock::time_point deadline, bool input_kept_open,
                      grading::Stopped& stopped);

// What the processes of the group were doing when they were stopped.
grading::Stopped what_it_was_doing(pid_t group);

// Whatever the program started goes with it: the whole process group,
// and under isolation every process of the run, wherever it went.
void kill_and_reap(Exchange& x);
void record_status(const Exchange& x, int& exit_status, int& signal);

}  // namespace harness
