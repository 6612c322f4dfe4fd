// The checks of the black-box cases: each one is recorded as a
// grading::Check, with its class, and fails the test when it does not hold.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "choices.hpp"
#include "dialogue.hpp"
#include "record.hpp"
#include "run.hpp"

namespace harness {

// The class of a check: required, or the key of the choice it pins
// ("key"_choice, see choices.hpp).
inline const std::string required{};

// Which checks of a run its choice decides; the others stay required.
struct Pins {
    bool out = true;     // standard output, or a dialogue's screen
    bool status = true;  // the exit status (else the status is every program's own choice)
    bool files = true;   // the files left, names and bytes
};

// What the choice of a run decides, beyond the checks it pins whole.
struct OpenParts {
    // Only this stretch of the expected output (found once in it): the
    // bytes before and after it are also checked as required.
    std::string out{};
    // The same for files, by name; a stretch that is the whole file leaves
    // its bytes to the choice, and that the file is there required.
    std::map<std::string, std::string> in_files{};
    // Other sets of files that what is required allows as well: the files
    // are then a required check that passes on the expected ones or on any
    // of these.
    std::vector<std::map<std::string, std::string>> files_also_allowed{};
};

// The floor of every run: it ends by itself, and is not killed by a signal.
// Where how the run ends is what a choice decides, that part goes with it.
enum class Ending {
    required,     // the run must end by itself, and no signal may end it
    signal_open,  // it must end, but a signal may be how it ends: that part is the choice's
    the_choice,   // ending at all is the choice under test
};

// The status valgrind's memcheck gives a run in which it found an error.
constexpr int memcheck_error_status = 99;

// The run a check looked at.
struct Seen {
    const grading::Given* given = nullptr;
    grading::Stopped stopped = grading::Stopped::no;
    int signal = 0;
    std::chrono::milliseconds elapsed{};
    std::chrono::milliseconds time_limit{};

    Seen() = default;
    Seen(const Outcome& result)  // NOLINT(google-explicit-constructor): any outcome is a run seen
        : given(&result.given), stopped(result.stopped), signal(result.signal), elapsed(result.elapsed),
          time_limit(result.time_limit)
    {
    }
    Seen(const DialogueOutcome& result)  // NOLINT(google-explicit-constructor)
        : given(&result.given), stopped(result.stopped), signal(result.signal), elapsed(result.elapsed),
          time_limit(result.time_limit)
    {
    }
};

// Records the check, with the test's name and the run, and fails the test
// when it does not hold. Gives back whether it held.
bool expect_check(grading::Check check, const Seen& seen = {});

// The same bytes, exactly.
bool expect_bytes(const grading::Label& label, std::string_view expected, std::string_view actual,
                  const Seen& seen, const std::string& choice = required,
                  grading::Note note = grading::Note::none);

// A check of a shape of its own, said in short values.
bool expect_that(const grading::Label& label, bool passed, grading::Value expected, grading::Value actual,
                 const Seen& seen, const std::string& choice = required,
                 grading::Note note = grading::Note::none);

// Every file by name, each with its bytes: one check for the names, one
// for each file found.
void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice = required, grading::Note note = grading::Note::none);

// The output of a run, in the class of its choice where `pins.out`, and what
// `open.out` leaves of it required.
void expect_output(const grading::Label& label, std::string_view expected, std::string_view actual,
                   const Seen& seen, const std::string& choice, const Pins& pins, const OpenParts& open,
                   grading::Note note = grading::Note::none);

// The files left, in the class of the choice where `pins.files`, and what
// `open` leaves of them required.
void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice, const Pins& pins, const OpenParts& open,
                  grading::Note note = grading::Note::none);

// The class of an exit status: required where the status is fixed, the
// choice where it pins it, else the program's own (see status_choice).
std::string status_class(bool status_required, const std::string& choice, const Pins& pins,
                         const std::string& program);

// The exit status; `choice` says whose it is (see status_choice).
void expect_status(const Outcome& result, int status, bool any_failure, const std::string& choice);

// The choice an exit status pins when nothing fixes it: every program's
// own, girandix's of its own.
std::string status_choice(const std::string& program);

// The class of memory that a program does not give back before it ends:
// required where the program releases what it takes, the choice memcheck
// where it leaves that to the end of the process.
std::string release_class(const std::string& program);

// The floor every run keeps: it ends by itself, and nothing is written on
// standard error; and the choice time-limits, that it ends within its limit.
void expect_floor(const Seen& seen, bool timed_out, const std::string& err, Ending ending = Ending::required,
                  const std::string& choice = required);

// What a dialogue must show.
struct Screen {
    std::string transcript;                                     // all the program writes
    std::optional<int> status = 0;                              // empty: not looked at
    std::optional<std::map<std::string, std::string>> files{};  // empty: not looked at
    std::string choice{};          // the choice the dialogue pins; empty: required
    Pins pins{};                   // which checks that choice decides
    OpenParts open{};              // what of them stays required all the same
    bool status_required = false;  // the status is fixed, not a choice
    grading::Note note = grading::Note::none;
};

// A dialogue as the screen says: every prompt there before its wait (on a
// terminal a requirement, through pipes the choice `prompts-through-pipes`),
// then the whole transcript, the status, the files and the floor. Once a
// prompt has not come, nothing after it is looked at: the answers stopped.
void expect_dialogue(const Screen& expected, const DialogueOutcome& result);

}  // namespace harness
