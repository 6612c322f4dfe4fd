// The steps a grading is made of, for one folder of programs and for each
// learner's folder of a class alike: what the grader is given checked
// before any case runs, the cases run by the workers and gathered by
// folder, the failing ones run again, the folders kept, the grader's own
// errors told. Each step throws, saying why, when the grading cannot go on.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "failure.hpp"
#include "options.hpp"
#include "pool.hpp"
#include "programs_found.hpp"
#include "sandboxing.hpp"

namespace grader {

// One folder of programs being graded: the one folder of a plain run, or a
// learner's. A folder that cannot be graded says why and has no cases.
struct Folder {
    std::string learner;  // the name of a learner's folder, as bytes; "" for a plain run
    std::filesystem::path path;
    Found found;
    std::string cannot_be_graded;
    std::vector<Case> cases;
    // By program: the cases it shares with programs not asked for, not run for it.
    std::map<std::string, int> left_out;
};

// Throws unless `folder` is a folder there.
void refuse_a_folder_that_is_not_one(const std::filesystem::path& folder);
// Throws unless the support files of the cases are beside the grader.
void refuse_missing_support_files();
// Every file the grader is to write is tried before the first case runs.
void try_the_files_to_write(const std::vector<std::filesystem::path>& files);

// The workers' own users, as root under isolation: one a job, each claimed
// for as long as `claimed` lives.
std::vector<uid_t> worker_users(std::optional<isolation::WorkerUsers>& claimed, const Options& options,
                                int jobs);
std::optional<uid_t> first(const std::vector<uid_t>& users);

// The cases linked in that the options ask for, in the order they are listed.
std::vector<std::string> registered_cases(const Options& options, const char* self);

// How the report words its text for these options and this terminal.
Alphabet alphabet_of(const Options& options);
// The setting of one folder's report. It points at the folder's Found.
Setting setting_of(const Options& options, const Folder& folder);

// Every case asked for, run for each folder that can be graded, its workers
// started with `args` and, for a learner, the learner's folder; the cases
// of each folder in the order they are listed, those of programs not asked
// for left out and counted.
void run_cases(Pool& pool, std::vector<Folder>& folders, const std::vector<std::string>& names,
               const std::vector<std::string>& args, const Options& options, const Progress& progress = {});

// Whether a case fails in the class the options count.
bool failing(const Case& c, const Options& options);

// Whether the folder fails: a program missing, or a case failing in the
// class the options count.
bool any_failure(const Folder& folder, const Options& options);

// A few failing cases of each folder run a second time: one that does not
// fail the same way again is marked as not to be trusted.
void run_failing_cases_again(Pool& pool, std::vector<Folder>& folders, const std::vector<std::string>& args,
                             const Options& options);

// With --keep, the folder of the first failing check of each failing case
// (of a choice too with --extra), marked on its case.
std::set<std::filesystem::path> folders_to_keep(std::vector<Folder>& folders, const Options& options);

// A folder's whole report, in the setting's alphabet: the line that says
// how the programs ran, when they were not each in a sandbox, and then
// every program's cases.
std::string report_text(const Folder& folder, const Setting& setting, const Isolation& isolation);

// The report's own words for a terminal that is not UTF-8.
std::string in_ascii(const std::string& text);

// Each case the grader could not make, said on standard error; whether
// there was one.
bool tell_grader_errors(const std::vector<Folder>& folders);

// Writes the file whole, or throws.
void write_whole_file(const std::filesystem::path& path, const std::string& bytes);

// Standard output written in full, or a line on standard error that says
// it was not.
bool output_written();

}  // namespace grader
