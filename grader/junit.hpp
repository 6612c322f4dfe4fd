// The JUnit XML file of a run, for CI: a testsuite per program and class
// (per learner too, for a class), well-formed whatever bytes the programs
// and the learners' folders' names hold.
#pragma once

#include <string>
#include <vector>

#include "failure.hpp"

namespace grader {

// The cases of one folder, and the name its suites go under: a learner's,
// or "" for the one folder of a plain run.
struct JunitFolder {
    std::string learner;
    const std::vector<Case>* cases = nullptr;
    const Setting* setting = nullptr;
};
std::string junit(const std::vector<JunitFolder>& folders);

}  // namespace grader
