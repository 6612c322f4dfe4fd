// The JUnit XML file of a run, for CI: a testsuite per program and class,
// well-formed whatever bytes the programs wrote.
#pragma once

#include <string>
#include <vector>

#include "failure.hpp"

namespace grader {

std::string junit(const std::vector<Case>& cases, const Setting& setting);

}  // namespace grader
