// The report a learner reads: per program, the cases passed, the choices
// by kind, the cases skipped, then each failure once.
#pragma once

#include <string>
#include <vector>

#include "failure.hpp"

namespace grader {

std::string report(const std::vector<Case>& cases, const Setting& setting);

}  // namespace grader
