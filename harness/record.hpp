// The record of every check the black-box cases make, as facts a grader
// words for itself: what was compared, what the run was given, how it
// ended, why a case could not be made. The only texts in it are bytes the
// programs wrote or were given, those the cases expected, and names of
// programs and files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness::grading {

// What a check compared.
enum class Compared {
    standard_output,
    screen,  // a dialogue's transcript on a terminal
    standard_error,
    exit_status,
    end_of_run,  // ended by itself, and not by a signal
    time_limit,  // ended within its time limit
    prompt,      // a dialogue's prompt before its wait
    files,       // the names of the files left
    file,        // the bytes of one file (Label::subject)
    file_mode,   // the mode of one file (Label::subject)
    memory_errors,
    memory_not_given_back,
    peak_memory,
    input_left_unread,  // what a program left of a standard input it shares
    program,            // a case not run, or one the harness could not make
};

struct Label {
    Compared compared = Compared::program;
    std::string subject{};  // the file's name, for file and file_mode
    auto operator<=>(const Label&) const = default;
};

// Why the expected value is what it is, where the case knows.
enum class Note {
    none,
    draws_of_rand,       // girandix's values: the first draws of rand, never seeded
    extended_precision,  // girandix's values: products in a 64-bit significand
    nan_sign,            // valmedio's 0/0: a NaN with its sign bit
    single_rounding,     // valmedio's sums: each rounded once to single precision
    single_precision,    // valmedio's mean: each addition and the division rounded once to float
    open_stretch,        // compared without the stretch a choice decides
    allowed_form,        // compared with the allowed form nearest to what was left
};

// What standard input was.
enum class InputKind {
    bytes,             // a pipe of these bytes, closed once they are written
    kept_open,         // a pipe of these bytes that stays open after them
    resetting,         // a connection that fails the read after these bytes
    closed,            // no standard input at all
    file,              // the file input_path
    write_only_file,   // the file input_path, open only for writing
    descriptor,        // a file the case opened: one shared by several programs, or a terminal
    terminal_answers,  // a terminal, each answer typed once its prompt is on the screen
    pipe_answers,      // a pipe, each answer written once its prompt has come
};

// A file left larger than what is read back of it.
struct CutFile {
    std::uint64_t size = 0;
    std::uint64_t compared = 0;  // its first bytes, the only ones compared
};

// Anything else that shaped the run.
struct Conditions {
    bool output_closed = false;
    std::string output_path{};  // standard output to this file
    std::optional<std::uint64_t> address_space_limit{};
    std::optional<std::uint64_t> file_size_limit{};
    std::optional<std::uint64_t> stack_limit{};
    std::optional<unsigned> umask{};
    bool unprivileged = false;                   // run as a user of no privilege
    bool under_memcheck = false;                 // run under valgrind's memcheck
    bool read_only_folder = false;               // a folder chiusa/ that may be read and not written
    bool input_open_after = false;               // a dialogue's input open after its last answer
    std::uint64_t folder_grew_past = 0;          // stopped when its folder grew past these bytes; 0: not
    std::map<std::string, CutFile> cut_files{};  // files read back only in part, by name
};

// Which preload library a run had, if any.
enum class Preload { none, faults, failing_malloc };

// What one run was given: enough to show it and to repeat it by hand.
struct Given {
    std::string program{};            // "valmedio.x"
    std::vector<std::string> args{};  // after the program name
    InputKind input_kind = InputKind::bytes;
    std::optional<std::string> input{};             // the bytes of a pipe or a dialogue's answers
    std::string input_path{};                       // of a file given as standard input
    std::map<std::string, std::string> files{};     // created in the working folder first
    std::map<std::string, std::uintmax_t> sizes{};  // files made this long, zero bytes after their own
    std::map<std::string, unsigned> modes{};        // files given a mode of their own (0400, ...)
    Preload preload = Preload::none;
    std::vector<std::string> environment{};  // extra NAME=value entries, the preload's settings among them
    Conditions conditions{};
    std::filesystem::path folder{};  // the working folder of the run
    std::vector<Given> earlier{};    // the runs of the same case before it in that folder
};

// Where a run stood when it was stopped.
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
    no_terminal,             // no pseudo-terminal can be had here
    writes_unreachable,      // the preload's faulty write never ran: the program writes some other way
    reads_unreachable,       // the same for read
    closes_unreachable,      // the same for close
    user_cannot_reach,       // as root: the unprivileged user cannot reach a path of the run (Check::actual)
};

// What a check expected, or what it found: the bytes compared, or a short
// value of a kind a grader words. `text` and the numbers mean what the
// kind says; a kind that needs neither leaves them empty.
struct Value {
    enum class Kind {
        bytes,              // text: bytes as written, compared whole
        shown,              // text: bytes the case has already made visible, cut to what tells
        name,               // text: the name of a program or the path of a file
        missing,            // no such program
        status,             // number: an exit status
        any_failure,        // any exit status but 0
        signalled,          // not ended by itself: signal `number` ended it
        timed_out,          // not ended by itself: stopped after its time limit
        ended,              // ended by itself
        ended_not_killed,   // ended by itself, and not by a signal
        within,             // number: a time limit, in milliseconds
        duration,           // number: how long a run took, in milliseconds
        names,              // text: names of files, each after a blank; empty: none
        mode,               // number: a file's permission bits
        no_file,            // the file was not made
        byte_count,         // number: a size in bytes
        list_up_to,         // number bytes, the list's last value `other`
        kib,                // number: memory in KiB
        below_kib,          // number: less memory than this many KiB
        below_mib,          // number: less memory than this many MiB
        records,            // number: records taken down
        more_records_than,  // number: more records than these before memory ran out
        no_memory_errors,   // none of memcheck's errors
        memcheck_status,    // number: memcheck's own status, with no error it could say
        no_blocks_lost,     // no block left unreleased
        none_longer_than,   // no first or last name longer than `number` bytes
        none,               // nothing of what was looked for
        numbered_message,   // text (shown) then a number from 1 up and a line end
        drawn_elements,     // number elements, each the next draw of rand
        elements,           // number elements agreeing with the draws
        element_apart,      // element `number` is text (shown), where rand gives `other`
        no_matrix,          // no matrix printed
        pass_of_one,        // a pass of order 1 whose element is `number`
        result_line,        // a result of `number` bytes and its line end
        no_result_line,     // no line of the result
    };
    Kind kind = Kind::bytes;
    std::string text{};
    std::uint64_t number = 0;
    std::uint64_t other = 0;
};

// One comparison a black-box case made.
struct Check {
    std::string test{};    // GoogleTest's full name of the case
    std::string choice{};  // key of the choice the check pins; empty: required
    Label label{};
    Value expected{};
    Value actual{};
    bool passed = false;
    bool not_run = false;     // the case stopped here: the program given (given->program) is missing
    Unmet unmet = Unmet::no;  // the case stopped here: the harness could not make its run
    Note note = Note::none;
    std::string open_choice{};     // with Note::open_stretch: the choice the stretch left out is
    std::optional<Given> given{};  // the run the check looked at
    Stopped stopped = Stopped::no;
    int signal = 0;         // the signal that ended the run, or 0
    int stalled_step = -1;  // a dialogue: the step whose prompt never came, or -1
};

// Receives every check as it is made; by default none does.
using Recorder = std::function<void(const Check&)>;
void set_recorder(Recorder recorder);

// With keep_folders, the name of the file in a run's folder that keeps its
// standard input, written there once the run is over.
inline constexpr const char* kept_input_file = "ingresso-standard";

}  // namespace harness::grading

namespace harness {

// Whether a recorder is set, and hands it a check, with the name of the
// test that made it.
bool recording();
void record(grading::Check check);

// What a label names, and what a value is, in English, for the tests' own
// failure messages.
std::string described(const grading::Label& label);
std::string described(const grading::Value& value);

// The labels the cases give their checks.
namespace label {
inline const grading::Label standard_output{grading::Compared::standard_output};
inline const grading::Label screen{grading::Compared::screen};
inline const grading::Label standard_error{grading::Compared::standard_error};
inline const grading::Label exit_status{grading::Compared::exit_status};
inline const grading::Label end_of_run{grading::Compared::end_of_run};
inline const grading::Label time_limit{grading::Compared::time_limit};
inline const grading::Label prompt{grading::Compared::prompt};
inline const grading::Label files{grading::Compared::files};
inline const grading::Label memory_errors{grading::Compared::memory_errors};
inline const grading::Label memory_not_given_back{grading::Compared::memory_not_given_back};
inline const grading::Label peak_memory{grading::Compared::peak_memory};
inline const grading::Label input_left_unread{grading::Compared::input_left_unread};
inline const grading::Label program{grading::Compared::program};
inline grading::Label file(std::string name)
{
    return {grading::Compared::file, std::move(name)};
}
inline grading::Label file_mode(std::string name)
{
    return {grading::Compared::file_mode, std::move(name)};
}
}  // namespace label

// The values the cases compare when they are not bytes.
namespace value {
using Kind = grading::Value::Kind;
inline grading::Value of(Kind kind, std::uint64_t number = 0, std::uint64_t other = 0)
{
    return {.kind = kind, .number = number, .other = other};
}
inline grading::Value bytes(std::string text)
{
    return {.kind = Kind::bytes, .text = std::move(text)};
}
inline grading::Value with_text(Kind kind, std::string text, std::uint64_t number = 0,
                                std::uint64_t other = 0)
{
    return {.kind = kind, .text = std::move(text), .number = number, .other = other};
}
}  // namespace value

}  // namespace harness
