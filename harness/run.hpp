// Runs a program from outside, as a user would, with all of its input
// given up front, and hands back every byte it wrote, the files it left,
// and how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

#include "record.hpp"
#include "unavailable.hpp"

namespace harness {

using namespace std::chrono_literals;

// What standard input is, one of these.
namespace input {
// A pipe of these bytes, closed once they are written.
struct Bytes {
    Bytes(std::string written = "")  // NOLINT(google-explicit-constructor): text given is the usual input
        : bytes(std::move(written))
    {
    }
    Bytes(const char* written) : bytes(written) {}  // NOLINT(google-explicit-constructor)
    std::string bytes;
};
// A pipe of these bytes that stays open until the program ends.
struct KeptOpen {
    explicit KeptOpen(std::string written = "") : bytes(std::move(written)) {}
    std::string bytes;
};
// A connection, not a pipe: once these bytes are read, a read fails.
struct Resetting {
    explicit Resetting(std::string written) : bytes(std::move(written)) {}
    std::string bytes;
};
// None at all: the descriptor closed.
struct Closed {};
// This file (in the working folder if relative).
struct File {
    explicit File(std::string name) : path(std::move(name)) {}
    std::string path;
};
// This file, created or emptied, opened for writing only, as by 0>file.
struct WriteOnly {
    explicit WriteOnly(std::string name) : path(std::move(name)) {}
    std::string path;
};
// This open file of the test's, as in `{ a; b; } < file`.
struct Descriptor {
    explicit Descriptor(int open) : fd(open) {}
    int fd;
};
}  // namespace input
using Input = std::variant<input::Bytes, input::KeptOpen, input::Resetting, input::Closed, input::File,
                           input::WriteOnly, input::Descriptor>;

// A preload library the run is started with, and its settings (NAME=value).
struct Preload {
    grading::Preload library = grading::Preload::none;
    std::vector<std::string> settings{};
};
// The file of a preload library in the support folder: "libfaults.so"...
std::string preload_file(grading::Preload library);

// The preload library of faults, with the faults asked for. The library
// counts what it injects, and a run in which a fault asked for never came
// fails the test that made it.
Preload faults(const std::vector<std::string>& settings);
// The preload library whose malloc fails, with its settings.
Preload failing_malloc(const std::vector<std::string>& settings);

// A run of one program with all of its input given up front.
struct Run {
    std::vector<std::string> args{};             // after the program name
    Input input{};                               // an empty pipe unless said
    std::map<std::string, std::string> files{};  // created in the working folder first
    std::map<std::string, std::uintmax_t>
        sizes{};                                  // of those, files made this long: zero bytes follow, sparse
    std::filesystem::path folder{};               // empty: a fresh folder, removed afterwards
    std::optional<std::string> output_path{};     // standard output to this file, not a pipe
    bool close_output = false;                    // standard output closed
    std::optional<rlim_t> address_space_limit{};  // RLIMIT_AS of the child
    std::optional<rlim_t> file_size_limit{};  // RLIMIT_FSIZE of the child: a longer write fails with EFBIG;
                                              // empty: 4 GiB, and a longer write kills the child
    std::optional<rlim_t> stack_limit{};      // RLIMIT_STACK of the child
    std::optional<mode_t> file_mode_mask{};   // umask of the child; empty: the test's own
    Preload preload{};
    std::vector<std::string> environment{};  // extra NAME=value entries
    // The time limit: a run that takes longer fails the choice time-limits;
    // one that takes ten times as long, or waits for more of an input kept
    // open, has not ended.
    std::chrono::milliseconds timeout = 20s;
    bool may_not_end = false;     // whether it ends at all is a choice: stopped at its time limit
    bool measure_memory = false;  // fill Outcome::peak_memory_kib
    bool unprivileged = false;    // as root: run as the unprivileged user, so that permissions hold
};

// What valgrind's memcheck reports of a run, its records parted in two:
// memory used wrongly (read before written, out of bounds, freed twice),
// and memory never given back. Each is "" when there is none.
struct MemcheckReport {
    std::string errors;
    std::string leaks;
};

struct Outcome {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;
    bool timed_out = false;  // it did not end: stopped after ten times its limit, or waiting for input
    std::map<std::string, std::string> files;  // regular files left in the folder
    long peak_memory_kib = 0;                  // with Run::measure_memory: the program's peak resident memory
    grading::Given given{};                    // what the run was given, to show it
    grading::Stopped stopped = grading::Stopped::no;  // with timed_out: what the program was doing
    std::optional<MemcheckReport> memcheck{};         // under memcheck: what valgrind found
    std::chrono::milliseconds elapsed{};              // how long the run took
    std::chrono::milliseconds time_limit{};           // what it should have taken at most
};

// Runs a program under test, by its name ("girandix.x"), or an executable
// of the test's own, by its path.
Outcome run(const std::string& started, const Run& how);

// Why the memory of this run cannot be limited or measured here, or nothing
// when it can: the sanitizer's allocator takes the place of the failing
// one and reserves more address space than any limit, and an emulator's
// own mappings count against a limit and in a peak.
Unavailable memory_limits_unavailable(const Run& how);

}  // namespace harness
