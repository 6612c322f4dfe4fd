/*
 * Turns the outcome of a run or a dialogue into a series of checks, each classed as required or
 * under the key of a choice. The wider functions split an outcome into output, status, files and
 * floor; their checks end in one function, which reports to GoogleTest and then hands the check to
 * the recorder. Where a choice covers only part of the bytes, the whole is checked under the
 * choice and the rest again as required. A failed check does not stop those after it, except in a
 * dialogue that stalled.
 */
#include "checks.hpp"

#include "bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace harness {
namespace {

// How a run ended, as an exit status's value.
grading::Value status_value(int exit_status, int signal, bool timed_out)
{
    // The order matters: a run stopped at its limit is told as timed out even if a signal is also
    // set, and the exit status is used only when neither applies.
    if (timed_out)
        return value::of(value::Kind::timed_out);
    if (signal != 0)
        return value::of(value::Kind::signalled, static_cast<std::uint64_t>(signal));
    return value::of(value::Kind::status, static_cast<std::uint64_t>(exit_status));
}

std::uint64_t milliseconds(std::chrono::milliseconds duration)
{
    // A negative count would wrap to a huge number in the unsigned type, so it becomes 0.
    return static_cast<std::uint64_t>(std::max<std::chrono::milliseconds::rep>(0, duration.count()));
}

grading::Value names_of(const std::map<std::string, std::string>& files)
{
    std::string list;
    for (const auto& [name, bytes] : files)
        list += " " + name;
    return value::with_text(value::Kind::names, list);
}

// The expected bytes without their open stretch, and the actual ones
// without what stands in its place: the actual ones as they are unless they
// start and end as the expected ones do around the stretch.
std::pair<std::string, std::string> around(std::string_view expected, std::string_view actual,
                                           std::string_view stretch)
{
    const std::size_t at = expected.find(stretch);
    // Searching again from at + 1, and not from past the match, also catches overlapping copies:
    // "aa" in "aaa" is refused.
    if (at == std::string_view::npos || expected.find(stretch, at + 1) != std::string_view::npos)
        throw std::logic_error("the open stretch is not once in the expected bytes: " + escaped(stretch));
    const std::string_view before = expected.substr(0, at);
    const std::string_view after = expected.substr(at + stretch.size());
    std::string kept = std::string(before) + std::string(after);
    // The size test stops one stretch of actual from serving as both start and end: with "a"
    // before and "a" after, an actual of "a" would otherwise pass. When the test holds, equal
    // strings go back: expected "n=12;" with stretch "12" and actual "n=7;" both give "n=;".
    if (actual.size() >= before.size() + after.size() && actual.starts_with(before) &&
        actual.ends_with(after))
        return {kept, kept};
    // These two always differ, since an actual equal to kept would have passed the test above.
    return {kept, std::string(actual)};
}

// What a choice leaves of bytes required: all but its stretch.
void expect_open_stretch(const grading::Label& label, const std::string& expected, const std::string& actual,
                         const Seen& seen, const std::string& choice)
{
    expect_check({.label = label,
                  .expected = value::bytes(expected),
                  .actual = value::bytes(actual),
                  .passed = expected == actual,
                  .note = grading::Note::open_stretch,
                  .open_choice = choice},
                 seen);
}

}  // namespace

bool expect_check(grading::Check check, const Seen& seen)
{
    // A run's files may be large: copied only for a recorder.
    if (seen.given != nullptr && recording())
        check.given = *seen.given;
    check.stopped = seen.stopped;
    check.signal = seen.signal;
    // For bytes GoogleTest judges by comparing the two texts, not by passed, so a caller must set
    // passed to agree with them, or the recorded verdict and the test's would part. EXPECT_TRUE
    // lets the function go on, so a failed check is recorded too.
    if (check.expected.kind == grading::Value::Kind::bytes) {
        EXPECT_TRUE(same_bytes(check.expected.text, check.actual.text)) << described(check.label);
    } else {
        EXPECT_TRUE(check.passed) << described(check.label) << ": expected " << described(check.expected)
                                  << ", got " << described(check.actual);
    }
    // Read before the move, after which check must not be relied on.
    const bool passed = check.passed;
    record(std::move(check));
    return passed;
}

bool expect_bytes(const grading::Label& label, std::string_view expected, std::string_view actual,
                  const Seen& seen, const std::string& choice, grading::Note note)
{
    return expect_check({.choice = choice,
                         .label = label,
                         .expected = value::bytes(std::string(expected)),
                         .actual = value::bytes(std::string(actual)),
                         .passed = expected == actual,
                         .note = note},
                        seen);
}

bool expect_that(const grading::Label& label, bool passed, grading::Value expected, grading::Value actual,
                 const Seen& seen, const std::string& choice, grading::Note note)
{
    return expect_check({.choice = choice,
                         .label = label,
                         .expected = std::move(expected),
                         .actual = std::move(actual),
                         .passed = passed,
                         .note = note},
                        seen);
}

void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice, grading::Note note)
{
    grading::Value expected_names = names_of(expected);
    grading::Value actual_names = names_of(actual);
    // Compared before the next call, which moves both values away.
    const bool same_names = expected_names.text == actual_names.text;
    expect_that(label::files, same_names, std::move(expected_names), std::move(actual_names), seen, choice,
                note);
    for (const auto& [name, bytes] : expected) {
        // A missing file gets no bytes check, as the names check has already failed for it; a file
        // found but not expected shows only in that check too.
        const auto found = actual.find(name);
        if (found != actual.end())
            expect_bytes(label::file(name), bytes, found->second, seen, choice, note);
    }
}

void expect_output(const grading::Label& label, std::string_view expected, std::string_view actual,
                   const Seen& seen, const std::string& choice, const Pins& pins, const OpenParts& open,
                   grading::Note note)
{
    // With no choice named there is nothing to pin: the whole output is required and open.out is
    // not looked at.
    const bool pinned = pins.out && !choice.empty();
    expect_bytes(label, expected, actual, seen, pinned ? choice : required, note);
    if (pinned && !open.out.empty()) {
        const auto [kept, seen_kept] = around(expected, actual, open.out);
        expect_open_stretch(label, kept, seen_kept, seen, choice);
    }
}

void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& actual, const Seen& seen,
                  const std::string& choice, const Pins& pins, const OpenParts& open, grading::Note note)
{
    if (!pins.files || choice.empty()) {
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
        const auto alike = [&](const std::map<std::string, std::string>& set) {
            // The names must match before the loop below, where at() would throw on a file that
            // actual lacks.
            if (!std::equal(set.begin(), set.end(), actual.begin(), actual.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }))
                return std::size_t{0};
            // Starting at 1 puts a set with the right names ahead of one without, which gets 0,
            // even when no byte agrees.
            std::size_t bytes = 1;
            for (const auto& [name, wanted] : set) {
                const std::string& got = actual.at(name);
                bytes += static_cast<std::size_t>(
                    std::mismatch(wanted.begin(), wanted.end(), got.begin(), got.end()).first -
                    wanted.begin());
                // The extra point goes to a file alike to its end: for an actual of "abc", "abcd"
                // and "abc" both agree on 3 bytes, but the sets score 4 and 5. A set that equals
                // the actual files therefore scores above one that does not.
                bytes += wanted == got ? 1 : 0;
            }
            return bytes;
        };
        // max_element gives the first of equals, so the expected files win a tie, also when no set
        // has the right names.
        const auto nearest = std::max_element(
            sets.begin(), sets.end(), [&](const auto* a, const auto* b) { return alike(*a) < alike(*b); });
        // This takes the overload without pins, so it does not come back here; in_files is not
        // looked at once other sets are allowed.
        expect_files(**nearest, actual, seen, required, grading::Note::allowed_form);
        return;
    }
    if (open.in_files.empty())
        return;
    // The names were just checked under the choice; here they are required, because a stretch
    // opens only bytes.
    expect_that(label::files, names_of(expected).text == names_of(actual).text, names_of(expected),
                names_of(actual), seen, required, note);
    for (const auto& [name, stretch] : open.in_files) {
        const auto want = expected.find(name);
        const auto found = actual.find(name);
        if (want == expected.end())
            throw std::logic_error("an open stretch of a file not expected: " + name);
        // A missing file has failed the names check, and a stretch that is the whole file leaves
        // nothing around it to compare.
        if (found == actual.end() || stretch == want->second)
            continue;
        const auto [kept, seen_kept] = around(want->second, found->second, stretch);
        expect_open_stretch(label::file(name), kept, seen_kept, seen, choice);
    }
}

std::string status_class(bool status_required, const std::string& choice, const Pins& pins,
                         const std::string& program)
{
    if (status_required)
        return required;
    // A choice that does not pin the status leaves it to the program's own key, as does an empty
    // choice.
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
    const bool ended = !result.timed_out && result.signal == 0;
    // A run that was killed or timed out never passes, whatever exit_status holds. With
    // any_failure an exit status of 2 passes and status is not looked at; without it, 2 fails
    // against a status of 1.
    const bool passed = ended && (any_failure ? result.exit_status != 0 : result.exit_status == status);
    expect_that(label::exit_status, passed,
                any_failure ? value::of(value::Kind::any_failure)
                            : value::of(value::Kind::status, static_cast<std::uint64_t>(status)),
                status_value(result.exit_status, result.signal, result.timed_out), result, choice);
}

void expect_floor(const Seen& seen, bool timed_out, const std::string& err, Ending ending,
                  const std::string& choice)
{
    grading::Value actual = value::of(value::Kind::ended);
    if (timed_out)
        actual = value::of(value::Kind::timed_out);
    else if (seen.signal != 0)
        actual = value::of(value::Kind::signalled, static_cast<std::uint64_t>(seen.signal));
    // Under signal_open a death by signal goes to the choice, but a run that timed out still fails
    // a required check.
    const bool choice_decides = ending == Ending::the_choice || (ending == Ending::signal_open && !timed_out);
    expect_that(label::end_of_run, !timed_out && seen.signal == 0, value::of(value::Kind::ended_not_killed),
                actual, seen, choice_decides ? choice : required);
    // A limit of zero gives no time check, and a run that timed out has already failed the check
    // above. The bound is inclusive: 2000 ms against a limit of 2000 passes.
    if (!timed_out && seen.time_limit.count() > 0)
        expect_that(label::time_limit, seen.elapsed <= seen.time_limit,
                    value::of(value::Kind::within, milliseconds(seen.time_limit)),
                    value::of(value::Kind::duration, milliseconds(seen.elapsed)), seen, "time-limits"_choice);
    expect_bytes(label::standard_error, "", err, seen);
}

void expect_dialogue(const Screen& expected, const DialogueOutcome& result)
{
    const bool on_terminal = result.channel == Channel::terminal;
    const std::string prompt_choice = on_terminal ? expected.choice : "prompts-through-pipes"_choice;
    const bool stalled = result.stalled_step >= 0;
    const grading::Label& shown_on = on_terminal ? label::screen : label::standard_output;
    // A dialogue that stalled on what the program wrote before the prompt
    // did not stall for want of a prompt: the bytes already differ.
    if (stalled && !std::string_view(expected.transcript).starts_with(result.transcript)) {
        // With "Name: Age: " expected, a stalled transcript of "Name: " is a prefix and goes on to
        // the prompt check, while "Nome: " is judged here as output.
        expect_output(shown_on, expected.transcript, result.transcript, result, expected.choice,
                      expected.pins, expected.open, expected.note);
        expect_bytes(label::standard_error, "", result.err, result);
        return;
    }
    // Without a stall both texts are left empty, so that the byte comparison in expect_check
    // agrees with passed.
    expect_check({.choice = prompt_choice,
                  .label = label::prompt,
                  .expected = value::bytes(stalled ? result.awaited : ""),
                  .actual = value::bytes(stalled ? result.transcript : ""),
                  .passed = !stalled,
                  .stalled_step = result.stalled_step},
                 result);
    // This path does not reach expect_floor, which checks standard error for a dialogue that ran
    // through, so that check is made here.
    if (stalled) {
        expect_bytes(label::standard_error, "", result.err, result);
        return;
    }
    expect_output(shown_on, expected.transcript, result.transcript, result, expected.choice, expected.pins,
                  expected.open, expected.note);
    if (expected.status) {
        const bool passed = !result.timed_out && result.signal == 0 && result.exit_status == *expected.status;
        expect_that(
            label::exit_status, passed,
            value::of(value::Kind::status, static_cast<std::uint64_t>(*expected.status)),
            status_value(result.exit_status, result.signal, result.timed_out), result,
            status_class(expected.status_required, expected.choice, expected.pins, result.given.program));
    }
    // A map that is present but empty is still checked: it expects that no file is left.
    if (expected.files)
        expect_files(*expected.files, result.files, result, expected.choice, expected.pins, expected.open,
                     expected.note);
    expect_floor(result, result.timed_out, result.err);
}

}  // namespace harness
