// The verdict on each case: which of its checks fail, whose a case is,
// and how the cases of a program count.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "choices.hpp"
#include "options.hpp"
#include "programs_found.hpp"
#include "records.hpp"

namespace grader {

// One case as it concerns one program: the checks it made of that
// program's runs, and how it ended.
struct Case {
    std::string test;
    std::string program;
    std::vector<Check> checks;
    Ending ending = Ending::passed;
    std::string skip_reason;
    harness::grading::Unmet unmet = harness::grading::Unmet::no;  // skipped: what the harness could not have
    std::string unrecorded_failure;
    bool not_run = false;          // the program is missing
    bool outcome_changed = false;  // run a second time, it did not fail the same way
    std::string kept_folder;       // with --keep
};

// The cases of a run, from the events of its workers.
std::vector<Case> cases_of(const std::vector<Event>& events, const Found& found);

// Whether a check compared bytes, rather than short values.
inline bool compares_bytes(const Check& check)
{
    return check.expected.kind == harness::grading::Value::Kind::bytes;
}

// What tells one failure of a check from another: what it compared and
// what it found.
std::string check_key(const Check& check);

// The failing checks of one class: required ones, or choices.
std::vector<const Check*> failing_checks(const Case& c, bool choices);
bool fails_required(const Case& c);
bool fails_choice(const Case& c);
bool has_required(const Case& c);
bool has_choice(const Case& c);
// A case that failed with no check of a program to say why: a fault of the
// grader, or of what it runs the cases with, never of the program.
bool grader_error(const Case& c);

// The kind of a choice by its key; a key this grader does not know is
// one it adds, as none of its own would be.
harness::ChoiceKind kind_of_key(const std::string& key);

// How the cases of a program count.
struct Counts {
    int required = 0, required_passed = 0, choices = 0, choices_passed = 0, not_run = 0, skipped = 0,
        grader_errors = 0;
    std::map<harness::ChoiceKind, std::pair<int, int>> by_kind;  // cases with a choice of the kind, passed
    std::map<std::string, int> skip_reasons;                     // by the words of each reason
};
Counts count(const std::vector<const Case*>& cases);

// Why a case was skipped, in words.
std::string skip_words(const Case& c);

}  // namespace grader
