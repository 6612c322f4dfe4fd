/*
 * Turns what a run or a dialogue left behind into labelled checks, each of them both a test
 * expectation and an entry for the recorder. The comparisons build a check, directly or through
 * expect_bytes and expect_that, and all of them end in expect_check, which adds what is known of
 * the run. A failed expectation does not stop the function, so the checks after it are still made
 * and recorded. The choice passed along with a check says which open decision its result depends
 * on.
 */
#include "checks.hpp"

#include <csignal>
#include <cstring>
#include <utility>

namespace harness {
namespace {

std::string status_text(int exit_status, int signal, bool timed_out)
{
    // The timeout is looked at first, so a run that also carries a signal is still described as
    // out of time.
    if (timed_out)
        return "nessuno: fermato dopo il tempo massimo";
    if (signal != 0)
        return "nessuno: terminato dal segnale " + std::to_string(signal);
    return std::to_string(exit_status);
}

// The map keeps its keys sorted, so two sets with the same names give the same text: b.txt and
// a.txt become "a.txt b.txt".
std::string names_of(const std::map<std::string, std::string>& files)
{
    std::string list;
    for (const auto& [name, bytes] : files)
        list += (list.empty() ? "" : " ") + name;
    return list.empty() ? "(nessuno)" : list;
}

}  // namespace

bool expect_check(grading::Check check, const Seen& seen)
{
    // A run's files may be large: copied only for a recorder.
    if (seen.given != nullptr && recording())
        check.given = *seen.given;
    check.stopped = seen.stopped;
    check.signal = seen.signal;
    // A byte check fails on the comparison made here, while the record keeps the caller's passed:
    // the two have to agree.
    if (check.bytes) {
        EXPECT_TRUE(same_bytes(check.expected, check.actual)) << check.label;
    } else {
        EXPECT_TRUE(check.passed) << check.label << ": expected " << check.expected << ", got "
                                  << check.actual;
    }
    // Read before the check is moved into the record.
    const bool passed = check.passed;
    record(std::move(check));
    return passed;
}

bool expect_bytes(const std::string& label, std::string_view expected, std::string_view actual,
                  const Seen& seen, const std::string& choice, const std::string& note)
{
    return expect_check({.choice = choice,
                         .label = label,
                         .expected = std::string(expected),
                         .actual = std::string(actual),
                         .passed = expected == actual,
                         .note = note},
                        seen);
}

bool expect_that(const std::string& label, bool passed, const std::string& expected,
                 const std::string& actual, const Seen& seen, const std::string& choice,
                 const std::string& note)
{
    return expect_check({.choice = choice,
                         .label = label,
                         .bytes = false,
                         .expected = expected,
                         .actual = actual,
                         .passed = passed,
                         .note = note},
                        seen);
}

// Names are compared first, as one line of text. Contents are then compared only for files present
// on both sides, since a missing or extra file has already failed the first check.
void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice, const std::string& note)
{
    const std::string expected_names = names_of(expected);
    const std::string actual_names = names_of(actual);
    expect_that("files", expected_names == actual_names, expected_names, actual_names, seen, choice, note);
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found != actual.end())
            expect_bytes("file " + name, bytes, found->second, seen, choice, note);
    }
}

std::string status_choice(const std::string& program)
{
    return program == "girandix.x" ? "girandix.exit-status"_choice : "exit-status"_choice;
}

// With any_failure the value of status is ignored: an exit status of 3 passes and 0 fails. A run
// that timed out or died from a signal passes in neither mode.
void expect_status(const Outcome& result, int status, bool any_failure, const std::string& choice)
{
    const bool ended = !result.timed_out && result.signal == 0;
    const bool passed = ended && (any_failure ? result.exit_status != 0 : result.exit_status == status);
    expect_that("exit status", passed, any_failure ? "diverso da 0" : std::to_string(status),
                status_text(result.exit_status, result.signal, result.timed_out), result, choice);
}

void expect_floor(const Seen& seen, bool timed_out, const std::string& err, Ending ending,
                  const std::string& choice)
{
    std::string actual = "finita da sé";
    if (timed_out)
        actual = "non finita entro il tempo massimo";
    else if (seen.signal != 0)
        actual = std::string("terminata dal segnale ") + std::to_string(seen.signal) + " (" +
                 sigabbrev_np(seen.signal) + ")";
    // With signal_open, a death by signal falls under the choice, but running out of time stays
    // required. With the_choice, both fall under it.
    const bool choice_decides = ending == Ending::the_choice || (ending == Ending::signal_open && !timed_out);
    expect_that("end of the run", !timed_out && seen.signal == 0, "finita da sé, non da un segnale", actual,
                seen, choice_decides ? choice : required);
    expect_bytes("standard error", "", err, seen);
}

void expect_dialogue(const Screen& expected, const DialogueOutcome& result)
{
    const bool on_terminal = result.channel == Channel::terminal;
    const std::string prompt_choice = on_terminal ? expected.choice : "prompts-through-pipes"_choice;
    // Steps count from 0 and a negative value means no stall, so step 0 is a stall and the note
    // calls it "la domanda 1".
    const bool stalled = result.stalled_step >= 0;
    // Without a stall both sides are empty and compare equal. The check is made even then, so the
    // record also shows prompts that arrived in time.
    expect_check({.choice = prompt_choice,
                  .label = "prompt",
                  .expected = stalled ? result.awaited : "",
                  .actual = stalled ? result.transcript : "",
                  .passed = !stalled,
                  .note = stalled ? "la domanda " + std::to_string(result.stalled_step + 1) +
                                        " non è arrivata prima che il programma aspettasse la risposta"
                                  : "",
                  .stalled_step = result.stalled_step},
                 result);
    // The transcript, status and files of a stalled dialogue would only repeat the same failure,
    // so just standard error is still checked.
    if (stalled) {
        expect_bytes("standard error", "", result.err, result);
        return;
    }
    expect_bytes(on_terminal ? "screen" : "standard output", expected.transcript, result.transcript, result,
                 expected.choice, expected.note);
    // Judged only when the row gives a status. A required status comes under no choice; otherwise
    // the row's own choice goes before the program's general one.
    if (expected.status) {
        const bool passed = !result.timed_out && result.signal == 0 && result.exit_status == *expected.status;
        expect_that("exit status", passed, std::to_string(*expected.status),
                    status_text(result.exit_status, result.signal, result.timed_out), result,
                    expected.status_required   ? required
                    : !expected.choice.empty() ? expected.choice
                                               : status_choice(result.given.program));
    }
    if (expected.files)
        expect_files(*expected.files, result.files, result, expected.choice, expected.note);
    expect_floor(result, result.timed_out, result.err);
}

}  // namespace harness
