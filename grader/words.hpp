// The grader's own Italian for every fact the cases hand it as data: what
// a check compared and the values it compared, why an expected value is
// what it is, what a run was given and under what conditions, why a case
// could not be made, why no sandbox starts, how a run was stopped, the
// kind of a choice. Each is a switch over its enum, so that a fact without
// its words does not compile.
#pragma once

#include <string>
#include <vector>

#include "choices.hpp"
#include "isolation.hpp"
#include "record.hpp"

namespace grader {

using harness::grading::Check;
using harness::grading::Given;
using harness::grading::Label;
using harness::grading::Value;

// What a check compared: "uscita standard", "file copia.txt"...
std::string label_words(const Label& label);

// A short value, as said of what its label compared: an exit status of
// "nessuno: terminato dal segnale 11", an end of the run "terminata dal
// segnale 11 (SEGV)".
std::string value_words(const Label& label, const Value& value);

// Why the expected value of a check is what it is, or "".
std::string note_words(const Check& check);

// What standard input was, when it was not a pipe of bytes closed after
// them: "chiuso", "il file risposte.txt"...; else "".
std::string input_words(const Given& given);

// Each condition that shaped a run, one line each; where standard output
// went among them only with `output_too`.
std::vector<std::string> condition_words(const Given& given, bool output_too);

// Why bubblewrap could not start a sandbox here: "bubblewrap (bwrap) non c'è"...
std::string sandbox_words(const harness::isolation::SandboxTrial& trial);

// Why a case could not be made here, as a reason for skipping it.
std::string unmet_words(harness::grading::Unmet unmet);

// The kind of a choice: "scelta libera", "correzione di questo progetto"...
std::string kind_words(harness::ChoiceKind kind);
// The same, as a count's plural: "libere", "correzioni", "aggiunte".
std::string kind_plural(harness::ChoiceKind kind);

// "2 casi richiesti superati su 7", or "1 caso richiesto superato su 7".
std::string required_passed_words(int passed, int total);

// What the program was doing when it was stopped.
std::string stopped_words(harness::grading::Stopped stopped);

// A signal that ended a run: its name and what it means.
std::string signal_words(int signal);

}  // namespace grader
