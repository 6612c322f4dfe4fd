// What a grader needs of the harness: where the programs under test are,
// and a record of every check the black-box cases make, so that a report
// can be built from the checks themselves rather than from failure texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness::grading {

// --- The programs under test ---------------------------------------------

// How each program is started, by its name ("girandix.x"): the words of a
// command, the first an executable. Relative words are taken relative to
// `folder`, since every case runs in a scratch folder of its own.
struct ProgramsUnderTest {
    std::filesystem::path folder{};
    std::map<std::string, std::vector<std::string>> commands{};
    std::filesystem::path support{};  // the preload libraries and helpers; empty: the build tree's
    // Every time limit of a run, multiplied: for slow languages or machines.
    double time_scale = 1.0;
    // Scratch folders are left in place, for the grader to keep those of
    // the failing cases; each run's folder is in its Given.
    bool keep_folders = false;
};

// With keep_folders, the name of the file in a run's folder that keeps its
// standard input, written there once the run is over.
inline constexpr const char* kept_input_file = "ingresso-standard";

// Points every later run at these programs. Without a call, the programs
// of the build tree are run, as ctest does.
void use_programs(const ProgramsUnderTest& programs);
// Whether use_programs has pointed the runs at other programs than the
// build tree's, as a grader does.
bool grading_other_programs();

// What a case may assume of a program: the preload, valgrind and
// address-space cases need a dynamically linked native executable.
// A case that comes to run a missing program (one whose command is empty,
// or with no executable in the folder) records a check with `not_run` set
// and stops there, its test failed: its cases are not run.
enum class ProgramKind { dynamic_native, static_native, command, missing };
ProgramKind program_kind(const std::string& name);

// The name ("girandix.x") of the program that this path or command word
// starts, or "" when it is none of the programs under test.
std::string program_name(const std::string& executable);

// --- The record of each check --------------------------------------------

// What one run was given: enough to show it and to repeat it by hand.
struct Given {
    std::string program{};                       // "valmedio.x"
    std::vector<std::string> args{};             // after the program name
    std::optional<std::string> input{};          // standard input's bytes, when it is a pipe of bytes
    std::string input_note{};                    // otherwise what it is: "closed", "a terminal", ...
    std::map<std::string, std::string> files{};  // created in the working folder first
    std::map<std::string, std::uintmax_t> sizes{};  // files made this long, zero bytes after their own
    std::map<std::string, unsigned> modes{};        // files given a mode of their own (0400, ...)
    std::vector<std::string> environment{};         // extra NAME=value entries
    std::vector<std::string> conditions{};          // anything else that shapes the run, in words
    std::filesystem::path folder{};                 // the working folder of the run
    std::vector<Given> earlier{};                   // the runs of the same case before it in that folder
};

// Where a run stood when it was stopped for taking too long.
enum class Stopped { no, waiting_for_input, busy, asleep };

// What the harness needed of a run and could not have: the case then says
// nothing of the program, which a grader shows as a case skipped.
enum class Unmet {
    no,
    preload_needs_dynamic_native,   // a preload library acts only in a dynamically linked program
    memory_of_a_command,            // a command's memory is its interpreter's too
    command_as_unprivileged,        // as root, a command is not run as the unprivileged user
    memcheck_needs_dynamic_native,  // valgrind runs only dynamically linked programs of this machine
    valgrind_missing,
    valgrind_sanitized,      // valgrind does not run sanitized programs
    valgrind_emulated,       // valgrind cannot look inside an emulator
    sanitizer_allocator,     // the sanitizer's allocator cannot be replaced nor its address space limited
    emulator_address_space,  // the emulator's mappings count against an address-space limit
    emulator_memory,         // the emulator's memory would be measured with the program's
    no_unprivileged_user,    // as root: no user 65534 to run the permission cases as
    tmp_not_sticky,          // as root: /tmp is not mode 1777
    tmp_noexec,              // as root: /tmp is mounted noexec
    scratch_root_unusable,   // as root: the scratch root cannot be made or is another's
    writes_unreachable,      // the preload's faulty write never ran: the program writes some other way
    reads_unreachable,       // the same for read
    closes_unreachable,      // the same for close
    user_cannot_reach,       // as root: the unprivileged user cannot reach a path of the run (Check::actual)
};

// One comparison a black-box case made. The labels the harness gives:
// "standard output", "screen" (a terminal dialogue's transcript),
// "standard error", "exit status", "end of the run" (ended by itself, not
// by a signal), "prompt" (a dialogue's prompt before its wait), "files"
// (the names of the files left), "file <name>", "mode of <name>",
// "memcheck", "peak memory", and "program" for a case not run. Short texts
// (bytes false), notes, Given's input_note and conditions are in Italian,
// to be shown as they are.
struct Check {
    std::string test{};    // GoogleTest's full name of the case
    std::string choice{};  // key of the README choice the check pins; empty: required
    std::string label{};   // "standard output", "file copia.txt", "screen", "exit status", ...
    bool bytes = true;     // expected and actual are bytes as written; false: short texts
    std::string expected{};
    std::string actual{};
    bool passed = false;
    bool not_run = false;          // the case stopped here: the program given (given->program) is missing
    Unmet unmet = Unmet::no;       // the case stopped here: the harness could not make its run
    std::string note{};            // why the expected value is what it is, where the case knows
    std::optional<Given> given{};  // the run the check looked at
    Stopped stopped = Stopped::no;
    int signal = 0;         // the signal that ended the run, or 0
    int stalled_step = -1;  // a dialogue: the step whose prompt never came, or -1
};

// Receives every check as it is made; by default none does.
using Recorder = std::function<void(const Check&)>;
void set_recorder(Recorder recorder);

}  // namespace harness::grading
