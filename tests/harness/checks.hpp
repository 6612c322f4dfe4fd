// The checks of the black-box cases: each one is recorded as a
// grading::Check, with its class, and fails the test when it does not hold.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "grading.hpp"
#include "program_run.hpp"

namespace harness {

// The class of a check: required, or the key of the README choice it pins,
// written as a literal with the suffix _choice, so that a test can find every
// key the cases name
// and check that README.md's Choices has it.
inline const std::string required{};
inline std::string operator""_choice(const char* key, std::size_t length)
{
    return {key, length};
}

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

    Seen() = default;
    Seen(const Outcome& result)  // NOLINT(google-explicit-constructor): any outcome is a run seen
        : given(&result.given), stopped(result.stopped), signal(result.signal)
    {
    }
    Seen(const DialogueOutcome& result)  // NOLINT(google-explicit-constructor)
        : given(&result.given), stopped(result.stopped), signal(result.signal)
    {
    }
};

// Records the check, with the test's name and the run, and fails the test
// when it does not hold. Gives back whether it held.
bool expect_check(grading::Check check, const Seen& seen = {});

// The same bytes, exactly.
bool expect_bytes(const std::string& label, std::string_view expected, std::string_view actual,
                  const Seen& seen, const std::string& choice = required, const std::string& note = "");

// A check of a shape of its own, said in short texts.
bool expect_that(const std::string& label, bool passed, const std::string& expected,
                 const std::string& actual, const Seen& seen, const std::string& choice = required,
                 const std::string& note = "");

// Every file by name, each with its bytes: one check for the names, one
// for each file found.
void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice = required, const std::string& note = "");

// The exit status; `choice` says whose it is (see status_choice).
void expect_status(const Outcome& result, int status, bool any_failure, const std::string& choice);

// The choice an exit status pins when nothing fixes it: every program's
// own, girandix's of its own.
std::string status_choice(const std::string& program);

// The floor every run keeps: it ends by itself, and nothing is written on
// standard error.
void expect_floor(const Seen& seen, bool timed_out, const std::string& err, Ending ending = Ending::required,
                  const std::string& choice = required);

// What a dialogue must show.
struct Screen {
    std::string transcript;                                     // all the program writes
    std::optional<int> status = 0;                              // empty: not looked at
    std::optional<std::map<std::string, std::string>> files{};  // empty: not looked at
    std::string choice{};          // the choice the dialogue pins; empty: required
    bool status_required = false;  // the status is fixed, not a choice
    std::string note{};
};

// A dialogue as the screen says: every prompt there before its wait (on a
// terminal a requirement, through pipes the choice `prompts-through-pipes`),
// then the whole transcript, the status, the files and the floor. Once a
// prompt has not come, nothing after it is looked at: the answers stopped.
void expect_dialogue(const Screen& expected, const DialogueOutcome& result);

// Internal: whether a recorder is set, and hands it a check.
bool recording();
void record(grading::Check check);

}  // namespace harness
