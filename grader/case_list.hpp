// Which of the cases linked into the grader a run asks for: every one but
// the slowest unless --long, narrowed by --cases, in the order they are
// listed.
#pragma once

#include <string>
#include <vector>

namespace grader {

// After GoogleTest has been initialised, the full names of the cases to run.
std::vector<std::string> cases_to_run(bool long_cases, const std::vector<std::string>& patterns);

}  // namespace grader
