/*
 * Takes one folder of programs through a whole grading and turns the result into an exit status.
 * What could stop the work is checked before any case runs, so a bad output path costs no waiting.
 * A vector of one Folder carries the programs and their cases through the runs, and both the
 * report and the JUnit file are then written from that same Folder.
 */
#include "grade.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

#include "exit_status.hpp"
#include "junit.hpp"
#include "own_folder.hpp"
#include "steps.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> files_to_write(const Options& options)
{
    std::vector<fs::path> files;
    if (options.junit)
        files.push_back(*options.junit);
    return files;
}

}  // namespace

int grade(const Options& options, Found found, const std::vector<std::string>& args, const char* self)
{
    refuse_a_folder_that_is_not_one(options.folder);
    refuse_missing_support_files();
    try_the_files_to_write(files_to_write(options));
    const int jobs = options.jobs > 0 ? options.jobs : default_jobs();
    // Declared before own and pool, so it is destroyed after both of them.
    std::optional<isolation::WorkerUsers> claimed;
    const std::vector<uid_t> users = worker_users(claimed, options, jobs);
    const Isolation isolation = isolation_of(options, first(users));
    // Has to come before found is moved into the folder below.
    if (!users.empty())
        refuse_unreachable_commands(found, users.front());
    std::vector<Folder> folders(1);
    folders.front().path = options.folder;
    folders.front().found = std::move(found);
    const std::vector<std::string> names = registered_cases(options, self);

    OwnFolder own(first(users));
    Pool pool(own.path(), jobs, isolation.mode, users);
    run_cases(pool, folders, names, args, options);
    run_failing_cases_again(pool, folders, args, options);
    const std::set<fs::path> kept = folders_to_keep(folders, options);

    const Folder& folder = folders.front();
    const Setting setting = setting_of(options, folder);
    std::cout << report_text(folder, setting, isolation);
    const bool trouble = tell_grader_errors(folders);
    if (options.junit)
        write_whole_file(*options.junit,
                         junit({{.learner = "", .cases = &folder.cases, .setting = &setting}}));
    // With nothing to keep this changes nothing, and own's destructor removes the whole folder.
    own.keep_only(kept);
    if (!kept.empty())
        std::cout << "le cartelle dei casi non superati restano in " << own.path().string() << "\n";
    // Here the grader's own output, whatever the programs did, is checked whole.
    if (!output_written() || trouble)
        return status_trouble;
    // Trouble has returned by now, so status 2 outranks a failed case.
    return any_failure(folder, options) ? status_failed : status_passed;
}

}  // namespace grader
