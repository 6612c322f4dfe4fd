// What the grader sets the harness to: its support files beside itself, in
// ../lib/programmi-in-italiano-verifica/supporto (in the build tree as where
// it is installed), no emulator, and as root the cases' scratch root for
// runs as the unprivileged user that the grader hands its workers, inside
// its own folder, so that it goes with that folder. The folder of the
// programs is chosen at run time, with harness::use_programs.
#pragma once

#include <string>

namespace grader {
std::string support_folder();
// The variable that names the scratch root.
inline constexpr const char* scratch_root_variable = "VERIFICA_PROGRAMMI_PROVE";
}  // namespace grader
