// One failing case in the report's words: what it was given, each check
// that failed with the bytes that differ, what stopped its run, and the
// settings that shape those words.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "class_table.hpp"
#include "options.hpp"
#include "programs_found.hpp"
#include "verdict.hpp"
#include "visible.hpp"

namespace grader {

// How the report words what it shows.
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

// Bytes a case was given, on one line, cut after the first 120.
std::string shown_given_bytes(const std::string& bytes, const Setting& setting);

// The gravest kind of failure among these checks: "PROMPT MANCANTE"...
std::string kind_of(const std::vector<const Check*>& failing);
// Required, or each failing choice's kind and key.
std::string class_words(const Case& c, bool choices);
// What the failing checks of one class of a case show, for telling the
// same difference in other cases.
std::string signature(const Case& c, bool choices, const Setting& setting);

// The cases of these that fail in one class, grouped by the difference
// they show, each group in the order its first case came.
std::vector<std::vector<const Case*>> same_differences(const std::vector<const Case*>& cases, bool choices,
                                                       const Setting& setting);

// One failing check as the class's page shows it.
ShownDifference shown_difference(const Check& check, const Setting& setting);
// One failing case of one class, as data for the class's page; `also_in`
// is left to whoever groups the cases.
FailingCase failing_case(const Case& c, bool choices, const Setting& setting);

// The full account of the failing checks of one class of a case, for the
// report and the JUnit file alike, and its first line.
std::string failure_text(const Case& c, bool choices, const Setting& setting);
std::string summary_of(const Case& c, bool choices, const Setting& setting);

}  // namespace grader
