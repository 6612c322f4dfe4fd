// The verdict on each case, and the report a learner reads: in Italian,
// every differing byte shown, what is required kept apart from this
// project's own choices.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "options.hpp"
#include "records.hpp"
#include "visible.hpp"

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

// The failing checks of one class: required ones, or choices of one kind
// (any kind when `kind` is empty).
std::vector<const Check*> failing_checks(const Case& c, bool choices);
bool fails_required(const Case& c);
bool fails_choice(const Case& c);
bool has_required(const Case& c);
bool has_choice(const Case& c);
// A case that failed with no check of a program to say why: a fault of the
// grader, or of what it runs the cases with, never of the program.
bool grader_error(const Case& c);

struct Setting {
    Alphabet alphabet = Alphabet::utf8;
    bool extra = false;
    bool strict = false;
    std::string folder;
    std::vector<std::string> programs;  // asked for, in order
    const Found* found = nullptr;
    // By program: the cases it shares with programs not asked for, which are
    // not run for it.
    std::map<std::string, int> left_out;
};

std::string report(const std::vector<Case>& cases, const Setting& setting);
// The full verdict on the failing checks of one class of a case, for the
// report and the JUnit file alike, and its first line.
std::string verdict(const Case& c, bool choices, const Setting& setting);
std::string summary_of(const Case& c, bool choices, const Setting& setting);

// A shell line that repeats the run a check looked at.
std::string try_it_yourself(const Given& given, const Setting& setting);

std::string junit(const std::vector<Case>& cases, const Setting& setting);

}  // namespace grader
