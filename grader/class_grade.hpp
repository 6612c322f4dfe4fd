// A class graded at once, as one flat script of the same steps as a single
// folder's grading: every subfolder of the class's folder a learner's, all
// their cases run side by side by one pool of workers, then each learner's
// report in a folder of its own, the table on the screen and, as asked,
// the CSV file, the page and the JUnit file.
#pragma once

#include <string>
#include <vector>

#include "options.hpp"
#include "programs_found.hpp"
#include "steps.hpp"

namespace grader {

// The learners of the class's folder, in the order of their names as
// bytes: each subfolder, with the programs found in it, or the line that
// says why it cannot be graded. Names that begin with a dot are left out,
// as ls leaves them.
std::vector<Folder> learners_of(const Options& options);

// The class of `options.class_folder` graded, `args` being the grader's own
// command line, for its workers; the exit status.
int grade_class(const Options& options, const std::vector<std::string>& args, const char* self);

}  // namespace grader
