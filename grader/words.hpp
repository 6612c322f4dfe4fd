// The grader's own Italian: the words for every fact the cases hand it as
// data (what a check compared, why a case could not be made, how a run was
// stopped, the kind of a choice). Each is a switch over its enum, so that a
// fact without its words does not compile.
#pragma once

#include <string>

#include "choices.hpp"
#include "grading.hpp"

namespace grader {

// Why a case could not be made here, as a reason for skipping it.
std::string unmet_words(harness::grading::Unmet unmet);

// The kind of a choice: "scelta libera", "correzione di questo progetto"...
std::string kind_words(harness::ChoiceKind kind);
// The same, as a count's plural: "libere", "correzioni", "aggiunte".
std::string kind_plural(harness::ChoiceKind kind);

// What the program was doing when it was stopped.
std::string stopped_words(harness::grading::Stopped stopped);

// A signal that ended a run: its name and what it means.
std::string signal_words(int signal);

// What a check compared, from the harness's label: "standard output",
// "file copia.txt"...
std::string label_words(const std::string& label);

}  // namespace grader
