// Where the grader's support files are: beside the grader itself, in
// ../lib/programmi-in-italiano-verifica/supporto, both in the build tree
// and where it is installed. The grader's own build of the harness takes
// its default from here, for the rows that name a preload library before
// main runs.
#pragma once

#include <string>

namespace grader {
std::string support_folder();
}  // namespace grader
