// A grading from start to end, as one flat script of named steps: what it
// is given checked, every case asked for run by the workers, the failing
// ones run again, the report and the JUnit file written, the folders asked
// for kept. An error that stops it is thrown, for main's one catch.
#pragma once

#include <string>
#include <vector>

#include "options.hpp"
#include "programs_found.hpp"

namespace grader {

// The programs of `found` graded as the options say, `args` being the
// grader's own command line, for its workers; the exit status.
int grade(const Options& options, Found found, const std::vector<std::string>& args, const char* self);

}  // namespace grader
