#include "verdict.hpp"

#include <algorithm>

#include "programs.hpp"
#include "words.hpp"

namespace grader {

namespace {

// Which program a case without any recorded run is about, from its name.
std::string program_from_name(const std::string& text)
{
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const std::string_view name : harness::program_names)
        if (lower.find(name.substr(0, name.size() - 2)) != std::string::npos)
            return std::string(name);
    return "";
}

}  // namespace

std::vector<Case> cases_of(const std::vector<Event>& events, const Found& found)
{
    std::vector<Case> cases;
    std::map<std::string, std::vector<Check>> checks_by_test;
    for (const Event& event : events) {
        if (event.check) {
            checks_by_test[event.check->test].push_back(*event.check);
            continue;
        }
        if (!event.end)
            continue;
        const CaseEnd& end = *event.end;
        // The checks of each program in the order they were made; a check
        // without a run of its own goes with the run before it. Programs
        // that run in turn share their answers: once one has failed, what
        // fails after it, in the programs that follow, is its failure too.
        std::vector<std::string> order;
        std::map<std::string, std::vector<Check>> by_program;
        std::string program;
        std::string first_failed;
        for (Check& check : checks_by_test[end.test]) {
            if (check.given && !check.given->program.empty())
                program = check.given->program;
            if (program.empty())
                program = program_from_name(end.test);
            const bool failed = !check.passed && check.unmet == harness::grading::Unmet::no;
            const std::string& owner = failed && !first_failed.empty() ? first_failed : program;
            if (failed && first_failed.empty())
                first_failed = program;
            if (!by_program.contains(owner))
                order.push_back(owner);
            by_program[owner].push_back(std::move(check));
        }
        checks_by_test.erase(end.test);
        // A case of several programs fails by the check that failed: the
        // programs whose own checks all held pass.
        bool some_check_failed = false;
        harness::grading::Unmet unmet = harness::grading::Unmet::no;
        for (const auto& [name, checks] : by_program)
            for (const Check& check : checks) {
                some_check_failed =
                    some_check_failed || (!check.passed && check.unmet == harness::grading::Unmet::no);
                if (check.unmet != harness::grading::Unmet::no)
                    unmet = check.unmet;
            }
        if (order.empty()) {
            std::string named = program_from_name(end.skip_reason + " " + end.unrecorded_failure);
            if (named.empty())
                named = program_from_name(end.test);
            order.push_back(named);
        }
        for (const std::string& name : order) {
            Case c;
            c.test = end.test;
            c.program = name;
            c.checks = std::move(by_program[name]);
            c.ending = end.ending;
            if (c.ending == Ending::failed && some_check_failed &&
                std::all_of(c.checks.begin(), c.checks.end(),
                            [](const Check& check) { return check.passed; }))
                c.ending = Ending::passed;
            c.skip_reason = end.skip_reason;
            // What the harness could not have makes the case say nothing of
            // the program, whatever its checks gave.
            if (unmet != harness::grading::Unmet::no) {
                c.ending = Ending::skipped;
                c.unmet = unmet;
            }
            c.unrecorded_failure = end.unrecorded_failure;
            // A failure of the case that no check of this program explains
            // belongs to the program whose checks failed, if any did.
            c.not_run =
                found.missing.contains(name) || std::any_of(c.checks.begin(), c.checks.end(),
                                                            [](const Check& check) { return check.not_run; });
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

std::string check_key(const Check& check)
{
    const harness::grading::Value& found = check.actual;
    return std::to_string(static_cast<int>(check.label.compared)) + '\0' + check.label.subject + '\0' +
           std::to_string(static_cast<int>(found.kind)) + '\0' + found.text + '\0' +
           std::to_string(found.number) + '\0' + std::to_string(found.other) + '\0';
}

std::vector<const Check*> failing_checks(const Case& c, bool choices)
{
    std::vector<const Check*> failing;
    for (const Check& check : c.checks)
        if (!check.passed && !check.not_run && check.unmet == harness::grading::Unmet::no &&
            check.choice.empty() != choices)
            failing.push_back(&check);
    return failing;
}

bool has_required(const Case& c)
{
    return c.checks.empty() || std::any_of(c.checks.begin(), c.checks.end(),
                                           [](const Check& check) { return check.choice.empty(); });
}

bool has_choice(const Case& c)
{
    return std::any_of(c.checks.begin(), c.checks.end(),
                       [](const Check& check) { return !check.choice.empty(); });
}

bool grader_error(const Case& c)
{
    return c.ending == Ending::failed && !c.not_run && failing_checks(c, false).empty() &&
           failing_checks(c, true).empty();
}

bool fails_required(const Case& c)
{
    if (c.not_run || c.ending == Ending::skipped)
        return false;
    return !failing_checks(c, false).empty();
}

bool fails_choice(const Case& c)
{
    if (c.not_run || c.ending == Ending::skipped)
        return false;
    return !failing_checks(c, true).empty();
}

// The kind of a choice by its key; a key this grader does not know is
// one it adds, as none of its own would be.
harness::ChoiceKind kind_of_key(const std::string& key)
{
    const harness::ChoiceEntry* entry = harness::choice_entry(key);
    return entry != nullptr ? entry->kind : harness::ChoiceKind::extra;
}

// Why a case was skipped.
std::string skip_words(const Case& c)
{
    return c.unmet != harness::grading::Unmet::no ? unmet_words(c.unmet) : "senza motivo";
}

Counts count(const std::vector<const Case*>& cases)
{
    Counts counts;
    for (const Case* c : cases) {
        if (c->not_run) {
            ++counts.not_run;
            continue;
        }
        if (c->ending == Ending::skipped) {
            ++counts.skipped;
            ++counts.skip_reasons[skip_words(*c)];
            continue;
        }
        if (grader_error(*c)) {
            ++counts.grader_errors;
            continue;
        }
        if (has_required(*c)) {
            ++counts.required;
            counts.required_passed += fails_required(*c) ? 0 : 1;
        }
        if (has_choice(*c)) {
            ++counts.choices;
            counts.choices_passed += fails_choice(*c) ? 0 : 1;
        }
        std::map<harness::ChoiceKind, bool> kinds;  // each kind the case has, and whether it passed
        for (const Check& check : c->checks)
            if (!check.choice.empty() && check.unmet == harness::grading::Unmet::no && !check.not_run) {
                const auto [at, first] = kinds.try_emplace(kind_of_key(check.choice), true);
                at->second = at->second && check.passed;
            }
        for (const auto& [kind, passed] : kinds) {
            ++counts.by_kind[kind].first;
            counts.by_kind[kind].second += passed ? 1 : 0;
        }
    }
    return counts;
}

}  // namespace grader
