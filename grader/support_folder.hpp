// Where the grader's support files are: beside the grader itself, in
// ../lib/programmi-in-italiano-verifica/supporto, both in the build tree
// and where it is installed. The grader's own build of the harness takes
// its default from here, for the rows that name a preload library before
// main runs. As root, the cases' scratch root for runs as the unprivileged
// user is the one the grader hands its workers, inside its own folder, so
// that it goes with that folder.
#pragma once

#include <string>

namespace grader {
std::string support_folder();
// The variable that names the scratch root, and the root it names.
inline constexpr const char* scratch_root_variable = "VERIFICA_PROGRAMMI_PROVE";
std::string scratch_root_name();
}  // namespace grader
