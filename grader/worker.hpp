// A worker: a copy of the grader that runs the cases it is handed, against
// the programs found, and tells each check and each case's end to the
// grader as it comes.
#pragma once

#include "options.hpp"
#include "programs_found.hpp"

namespace grader {

// A worker tells its events on this descriptor: its standard output and
// error belong to the cases.
constexpr int report_fd = 3;

// Runs the cases of the list the options name (--lavoro-interno), in the
// isolation they name; the programs of `found` are the ones run.
int work(const Options& options, Found found, const char* self);

}  // namespace grader
