// Runs a built program from outside, as a user would, and hands back
// every byte it wrote.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include "grading.hpp"

namespace harness {

using namespace std::chrono_literals;

// Why a run cannot be made here: what is missing, as data for a grader, and
// for whoever runs the tests what to do about it.
struct Unavailable {
    grading::Unmet why = grading::Unmet::no;
    std::string detail{};  // in English, a path or what to do; may be empty

    bool empty() const
    {
        return why == grading::Unmet::no;
    }
};
// What is missing, in English, for a test that skips.
std::ostream& operator<<(std::ostream& out, const Unavailable& unavailable);
// A skip for a grader to see: the case says nothing of the program.
void record_unavailable(const Unavailable& unavailable);

// A file of the test's own, written into `folder` before a run, with the
// permissions given: for a file that may be read and not written, or not
// read at all.
std::filesystem::path prepared_file(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& bytes, std::filesystem::perms permissions);
constexpr std::filesystem::perms readable_by_all = std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read;

// Path of a program under test: in the build tree, or in the folder that
// grading::use_programs names.
std::string program(std::string_view executable);

// The words that start the program at this path: the path itself, or the
// command that grading::use_programs gives for it.
std::vector<std::string> command_words(const std::string& executable);
// The folder of the preload libraries and helpers, the build tree's unless
// grading::use_programs names another.
std::string support_path(const std::string& built_in);
// A time limit of a run, as the grader scales it for slow programs.
std::chrono::milliseconds time_limit(std::chrono::milliseconds limit);
// Whether scratch folders stay in place when they go, for the grader.
bool keeping_folders();
std::string program_path(std::string_view executable, const std::string& built_in);
// Records a case that comes to a missing program under test as not run,
// and stops it (see grading::program_kind).
void refuse_a_missing_program(const std::string& executable);

// A fresh folder of the test's own, removed with all it holds, even what
// was made read-only, when it goes.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// A run of one program with all of its input given up front.
struct Run {
    std::vector<std::string> args{};        // after the program name
    std::optional<std::string> input = "";  // standard input; nullopt: closed
    std::optional<std::string>
        input_path{};               // standard input from this path (in the working folder if relative)
    bool input_write_only = false;  // `input_path` opened for writing only, created or emptied, as by 0>file
    std::optional<int> input_fd{};  // standard input: this open file, as in `{ a; b; } < file`
    bool keep_input_open = false;   // the pipe stays open until the program ends
    bool reset_input = false;       // a connection, not a pipe: once `input` is read, a read fails
    std::map<std::string, std::string> files{};   // created in the working folder first
    std::map<std::string, std::uintmax_t> sizes{};  // of those, files made this long: zero bytes follow, sparse
    std::filesystem::path folder{};               // empty: a fresh folder, removed afterwards
    std::optional<std::string> output_path{};     // standard output to this file, not a pipe
    bool close_output = false;                    // standard output closed
    std::optional<rlim_t> address_space_limit{};  // RLIMIT_AS of the child
    std::optional<rlim_t> file_size_limit{};  // RLIMIT_FSIZE of the child: a longer write fails with EFBIG;
                                              // empty: 4 GiB, and a longer write kills the child
    std::optional<rlim_t> stack_limit{};      // RLIMIT_STACK of the child
    std::optional<mode_t> file_mode_mask{};   // umask of the child; empty: the test's own
    std::vector<std::string> environment{};   // extra NAME=value entries
    // The time limit: a run that takes longer fails the choice time-limits;
    // one that takes ten times as long, or waits for more of an input kept
    // open, has not ended.
    std::chrono::milliseconds timeout = 20s;
    bool may_not_end = false;     // whether it ends at all is a choice: stopped at its time limit
    bool measure_memory = false;  // fill Outcome::peak_memory_kib
    bool unprivileged = false;    // as root: run as `unprivileged_user`, so that permissions hold
};

// Who runs the program of an unprivileged run when the suite runs as root.
// The working folder becomes that user's; the files the run is given and
// every folder above them must be open to that user, and a run they are not
// open to throws, naming the first path that is closed. The program, the
// launcher and the preload libraries are run from copies in the scratch
// root where that user cannot reach them.
constexpr uid_t unprivileged_user = 65534;
constexpr gid_t unprivileged_group = 65534;

// A folder of the suite's own in the system's /tmp (P_tmpdir), mode 0711,
// that the unprivileged user can reach wherever the build tree is: as root,
// every ScratchFolder is made in it, and the copies of what an unprivileged
// run starts. Made on first use; the test fixtures remove it before the
// tests and after them. Throws, saying why, where it cannot be made.
std::filesystem::path reachable_scratch_root();

// Why the runs as the unprivileged user cannot be made here, or nothing when
// they can (always, unless the suite runs as root): there is no user 65534,
// or /tmp is not mode 1777 or is mounted noexec.
Unavailable unprivileged_runs_unavailable();

// The preload library of faults, with the faults asked for (NAME=value), as
// the extra environment of a run. The library counts what it injects, and
// a run in which a fault asked for never came fails the test that made it.
std::vector<std::string> faults(const std::vector<std::string>& settings);
// The preload library whose malloc fails, with its settings (NAME=value),
// as the extra environment of a run.
std::vector<std::string> failing_malloc(const std::vector<std::string>& settings);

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

Outcome run(const std::string& executable, const Run& how);

// A dialogue: wait for `prompt` to appear (after what earlier steps
// matched), then type `answer`. The answer is typed only once the prompt is
// there, so a prompt left in a buffer while the program waits stalls the
// dialogue, which is reported, never waited on for ever.
struct Step {
    std::string prompt;
    std::string answer;
};

enum class Channel { terminal, pipes };

struct Dialogue {
    std::vector<std::string> args{};
    std::vector<Step> steps{};
    Channel channel = Channel::terminal;
    bool end_input = true;  // after the last answer: end of input (^D, or the pipe closed)
    bool echo = false;      // terminal only: show what is typed, as a user's screen does
    std::map<std::string, std::string> files{};  // created in the working folder first
    std::filesystem::path folder{};              // empty: a fresh folder, removed afterwards
    std::chrono::milliseconds timeout = 20s;
};

struct DialogueOutcome {
    std::string transcript;  // everything the program wrote to its output
    std::string err;
    int exit_status = -1;
    int signal = 0;
    bool timed_out = false;
    int stalled_step = -1;  // the step whose prompt never came, or -1
    std::map<std::string, std::string> files;
    std::string awaited{};  // the prompt of the stalled step
    Channel channel = Channel::terminal;
    grading::Given given{};
    grading::Stopped stopped = grading::Stopped::no;
    std::chrono::milliseconds elapsed{};
    std::chrono::milliseconds time_limit{};
};

DialogueOutcome converse(const std::string& executable, const Dialogue& how);

// Exact comparison; on a difference, the first differing offset and both
// sides escaped.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);
std::string escaped(std::string_view bytes);
// The same files, by name, each with the same bytes.
::testing::AssertionResult same_files(const std::map<std::string, std::string>& expected,
                                      const std::map<std::string, std::string>& actual);

bool running_as_root();

// The programs are of another machine and run under its emulator, whose own
// mappings count against any memory limit or peak a test would look at.
bool through_emulator();

// The width in bytes (4 or 8) of a pointer on the machine the programs are
// built for, read from the class in the header of one of them.
std::size_t program_pointer_bytes();

// AddressSanitizer reserves far more address space than any limit a test
// would set, so tests that limit it skip themselves in that build.
// GCC says so with __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HARNESS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNESS_ADDRESS_SANITIZER 1
#endif
#endif
constexpr bool address_sanitizer_build =
#if defined(HARNESS_ADDRESS_SANITIZER)
    true;
#else
    false;
#endif

// Why the memory of this run cannot be limited or measured here, or nothing
// when it can: the sanitizer's allocator takes the place of the failing
// one and reserves more address space than any limit, and an emulator's
// own mappings count against a limit and in a peak.
Unavailable memory_limits_unavailable(const Run& how);

}  // namespace harness

// Expects two byte strings to be the same, byte for byte (see same_bytes).
#define EXPECT_BYTES(expected, actual) EXPECT_TRUE(::harness::same_bytes((expected), (actual)))

// Skips the test, saying why, when `expression` says the run cannot be
// made here; a grader is told too.
#define SKIP_IF_UNAVAILABLE(expression)                                                                      \
    if (const ::harness::Unavailable why_not = (expression); !why_not.empty()) {                             \
        ::harness::record_unavailable(why_not);                                                              \
        GTEST_SKIP() << why_not;                                                                             \
    }

// The first line of a test whose runs are unprivileged: it skips, saying
// why and what to do, where they cannot be made.
#define SKIP_UNLESS_UNPRIVILEGED_RUNS() SKIP_IF_UNAVAILABLE(::harness::unprivileged_runs_unavailable())
