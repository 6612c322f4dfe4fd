/*
 * Compares what a run of a program gave with what a case expects, and turns each comparison into a
 * check that is recorded and can fail the running test. The comparisons all end in expect_check:
 * expect_bytes and expect_that build one check, and the larger functions split output, files,
 * status and ending into several. Where a case pins a choice, the whole is checked under that
 * choice and then, if part of it is open, again under required without that part or against an
 * allowed form. expect_dialogue takes prompt, output, status, files and floor in that order, and
 * stops early at a stall.
 */
#include "checks.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace harness {
namespace {

std::string status_text(int exit_status, int signal, bool timed_out)
{
    if (timed_out)
        return "nessuno: fermato dopo il tempo massimo";
    if (signal != 0)
        return "nessuno: terminato dal segnale " + std::to_string(signal);
    return std::to_string(exit_status);
}

// A duration as the report shows it, to the tenth of a second.
std::string seconds(std::chrono::milliseconds duration)
{
    // Adding 50 before the division rounds to the nearest tenth: 1250 ms gives 13 and reads 1,3 s,
    // while 1249 ms gives 12 and reads 1,2 s.
    const long long tenths = (duration.count() + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

std::string names_of(const std::map<std::string, std::string>& files)
{
    std::string list;
    for (const auto& [name, bytes] : files)
        list += (list.empty() ? "" : " ") + name;
    return list.empty() ? "(nessuno)" : list;
}

// The expected bytes without their open stretch, and the actual ones
// without what stands in its place: the actual ones as they are unless they
// start and end as the expected ones do around the stretch.
std::pair<std::string, std::string> around(std::string_view expected, std::string_view actual,
                                           std::string_view stretch)
{
    const std::size_t at = expected.find(stretch);
    // The second search starts one byte further on, so overlapping occurrences count too: aa in
    // aaa throws. An empty stretch also throws for a non-empty expected text, as it is found at 0
    // and again at 1.
    if (at == std::string_view::npos || expected.find(stretch, at + 1) != std::string_view::npos)
        throw std::logic_error("the open stretch is not once in the expected bytes: " + escaped(stretch));
    const std::string_view before = expected.substr(0, at);
    const std::string_view after = expected.substr(at + stretch.size());
    std::string kept = std::string(before) + std::string(after);
    // The size test keeps the two ends from sharing bytes. With ab before the stretch and bc after
    // it, abc starts and ends as wanted, but its 3 bytes are fewer than 4, so it comes back whole
    // and differs from abbc.
    if (actual.size() >= before.size() + after.size() && actual.starts_with(before) && actual.ends_with(after))
        return {kept, kept};
    return {kept, std::string(actual)};
}

std::string open_note(const std::string& choice)
{
    return "confrontato senza il tratto che è la scelta " + choice + ": il resto è richiesto";
}

}  // namespace

// For a byte check the test fails on the comparison of the two texts, while the recorder and the
// caller get passed as it was given, so whoever builds the check must keep the two in agreement.
bool expect_check(grading::Check check, const Seen& seen)
{
    // A run's files may be large: copied only for a recorder.
    if (seen.given != nullptr && recording())
        check.given = *seen.given;
    check.stopped = seen.stopped;
    check.signal = seen.signal;
    if (check.bytes) {
        EXPECT_TRUE(same_bytes(check.expected, check.actual)) << check.label;
    } else {
        EXPECT_TRUE(check.passed) << check.label << ": expected " << check.expected << ", got "
                                  << check.actual;
    }
    // Read before the check is moved away. The expectations above do not return on failure, so a
    // check that does not hold is recorded too.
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

// A missing or extra file fails only the check of the names; bytes are compared for names found on
// both sides. Expected a and b against actual a and c gives one failed check of the names and one
// check of the bytes of a.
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

void expect_output(const std::string& label, std::string_view expected, std::string_view actual,
                   const Seen& seen, const std::string& choice, const Pins& pins, const OpenParts& open,
                   const std::string& note)
{
    // With "Tot: 5 ok" expected, 5 open and "Tot: 7 ok" written, the check of the whole fails
    // under the choice, and the second, which compares both texts without the digit, holds under
    // required. Without a pinned choice the whole is required and the open stretch is not used.
    const bool pinned = pins.out && !choice.empty();
    expect_bytes(label, expected, actual, seen, pinned ? choice : required, note);
    if (pinned && !open.out.empty()) {
        const auto [kept, seen_kept] = around(expected, actual, open.out);
        expect_bytes(label, kept, seen_kept, seen, required, open_note(choice));
    }
}

void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen, const std::string& choice,
                  const Pins& pins, const OpenParts& open, const std::string& note)
{
    if (!pins.files || choice.empty()) {
        // The fifth argument is a string and not a Pins, so this calls the shorter overload and
        // does not recurse.
        expect_files(expected, actual, seen, required, note);
        return;
    }
    expect_files(expected, actual, seen, choice, note);
    if (!open.files_also_allowed.empty()) {
        // Checked against the allowed set nearest to what is there: the same
        // names, and the most bytes alike before the first that differs.
        std::vector<const std::map<std::string, std::string>*> sets = {&expected};
        for (const auto& set : open.files_also_allowed)
            sets.push_back(&set);
        // Scores a set: 0 when the names differ, otherwise 1, plus the leading bytes each file has
        // in common, plus 1 for each file that is equal. That last point tells an exact match from
        // a longer text with the same start: for a single file holding ab, the set wanting ab
        // scores 4 and the one wanting abc scores 3. No set can score above an exact match.
        const auto alike = [&](const std::map<std::string, std::string>& set) {
            if (!std::equal(set.begin(), set.end(), actual.begin(), actual.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }))
                return std::size_t{0};
            std::size_t bytes = 1;
            for (const auto& [name, wanted] : set) {
                const std::string& got = actual.at(name);
                bytes += static_cast<std::size_t>(
                    std::mismatch(wanted.begin(), wanted.end(), got.begin(), got.end()).first - wanted.begin());
                bytes += wanted == got ? 1 : 0;
            }
            return bytes;
        };
        // max_element keeps the first of equal scores, so expected, which stands first, wins ties,
        // also when no set has the right names.
        const auto nearest = std::max_element(sets.begin(), sets.end(), [&](const auto* a, const auto* b) {
            return alike(*a) < alike(*b);
        });
        expect_files(**nearest, actual, seen, required, "una delle forme che il resto richiesto ammette");
        return;
    }
    if (open.in_files.empty())
        return;
    expect_that("files", names_of(expected) == names_of(actual), names_of(expected), names_of(actual), seen,
                required, note);
    for (const auto& [name, stretch] : open.in_files) {
        const auto want = expected.find(name);
        const auto found = actual.find(name);
        if (want == expected.end())
            throw std::logic_error("an open stretch of a file not expected: " + name);
        // A file that is not there has already failed the check of the names, and a stretch that
        // is the whole file leaves nothing to require.
        if (found == actual.end() || stretch == want->second)
            continue;
        const auto [kept, seen_kept] = around(want->second, found->second, stretch);
        expect_bytes("file " + name, kept, seen_kept, seen, required, open_note(choice));
    }
}

std::string status_class(bool status_required, const std::string& choice, const Pins& pins,
                         const std::string& program)
{
    if (status_required)
        return required;
    return pins.status && !choice.empty() ? choice : status_choice(program);
}

std::string release_class(const std::string& program)
{
    // The records of anagrafica.x and the cell of sillabix.x are never
    // released by the program: the end of the process gives them back.
    return program == "anagrafica.x" || program == "sillabix.x" ? "memcheck"_choice : required;
}

std::string status_choice(const std::string& program)
{
    return program == "girandix.x" ? "girandix.exit-status"_choice : "exit-status"_choice;
}

void expect_status(const Outcome& result, int status, bool any_failure, const std::string& choice)
{
    // A run that was stopped or killed does not pass even with any_failure, where status is
    // ignored: exit status 1 holds, signal 11 does not.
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
    // With signal_open a signal falls under the choice but a timeout stays required; with
    // the_choice both fall under it.
    const bool choice_decides = ending == Ending::the_choice || (ending == Ending::signal_open && !timed_out);
    expect_that("end of the run", !timed_out && seen.signal == 0, "finita da sé, non da un segnale", actual,
                seen, choice_decides ? choice : required);
    // A limit of zero or less adds no check, and neither does a run that timed out, which has
    // already failed the check above.
    if (!timed_out && seen.time_limit.count() > 0)
        expect_that("time limit", seen.elapsed <= seen.time_limit, "entro " + seconds(seen.time_limit),
                    seconds(seen.elapsed), seen, "time-limits"_choice);
    expect_bytes("standard error", "", err, seen);
}

void expect_dialogue(const Screen& expected, const DialogueOutcome& result)
{
    const bool on_terminal = result.channel == Channel::terminal;
    const std::string prompt_choice = on_terminal ? expected.choice : "prompts-through-pipes"_choice;
    const bool stalled = result.stalled_step >= 0;
    const std::string label = on_terminal ? "screen" : "standard output";
    // A dialogue that stalled on what the program wrote before the prompt
    // did not stall for want of a prompt: the bytes already differ.
    if (stalled && !std::string_view(expected.transcript).starts_with(result.transcript)) {
        // With "Nome: Eta: " expected, a stall after "Nome: " goes on to the prompt check below,
        // while a stall after "Name: " is compared here as output.
        expect_output(label, expected.transcript, result.transcript, result, expected.choice, expected.pins,
                      expected.open, expected.note);
        expect_bytes("standard error", "", result.err, result);
        return;
    }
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
    // Without further answers the status and files would only repeat the same failure; standard
    // error is still worth a check.
    if (stalled) {
        expect_bytes("standard error", "", result.err, result);
        return;
    }
    expect_output(label, expected.transcript, result.transcript, result, expected.choice, expected.pins,
                  expected.open, expected.note);
    if (expected.status) {
        const bool passed = !result.timed_out && result.signal == 0 && result.exit_status == *expected.status;
        expect_that("exit status", passed, std::to_string(*expected.status),
                    status_text(result.exit_status, result.signal, result.timed_out), result,
                    status_class(expected.status_required, expected.choice, expected.pins,
                                 result.given.program));
    }
    if (expected.files)
        expect_files(*expected.files, result.files, result, expected.choice, expected.pins, expected.open,
                     expected.note);
    // Called with the default ending, so a timeout or a signal fails here as required even where
    // the status check above went to a choice.
    expect_floor(result, result.timed_out, result.err);
}

}  // namespace harness
