// What a worker tells the grader, one event at a time through a pipe: each
// check as it is made, and how each case ended. Plain length-prefixed
// fields, so that any byte a program wrote goes through unchanged.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "record.hpp"

namespace grader {

using harness::grading::Check;
using harness::grading::Given;
using harness::grading::Stopped;

enum class Ending { passed, failed, skipped };

// How one case ended, as GoogleTest saw it.
struct CaseEnd {
    std::string test;
    Ending ending = Ending::passed;
    std::string skip_reason;
    // A failure that no recorded check accounts for: the case stopped
    // before it compared anything (the harness could not start the run...).
    std::string unrecorded_failure;
};

struct Event {
    std::optional<Check> check;
    std::optional<CaseEnd> end;
};

void write_event(std::FILE* to, const Event& event);
// The next event, or nothing at the end of the stream.
std::optional<Event> read_event(std::FILE* from);

}  // namespace grader
