// How the programs under grading are kept apart from the machine: each run
// in a bubblewrap sandbox where one starts, else (the fallback) as root as
// an unprivileged user of each worker's own, or not at all with
// --no-isolation; the line the report gives when they are not each in a
// sandbox; and, as root, the commands a worker's user cannot reach.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

#include "isolation.hpp"
#include "options.hpp"
#include "programs_found.hpp"

namespace grader {

namespace isolation = harness::isolation;

// The bubblewrap that starts each sandbox: the one VERIFICA_PROGRAMMI_BWRAP
// names (a missing one forces the fallback, for the tests), else bwrap
// along PATH.
std::string chosen_bwrap();

// A mode by the name a worker is given it with, and back.
isolation::Mode mode_named(const std::string& name);
std::string name_of(isolation::Mode mode);

struct Isolation {
    isolation::Mode mode = isolation::Mode::none;
    std::string line;  // for the report, when the programs are not each in a sandbox
};
// As the options and this machine allow; `user` is a worker's, as root.
Isolation isolation_of(const Options& options, std::optional<uid_t> user);

// As root, a command given with --run runs as the worker's own user, as
// every program does: one with a word that this user cannot reach is not
// run, and the report says why.
void refuse_unreachable_commands(Found& found, uid_t user);

}  // namespace grader
