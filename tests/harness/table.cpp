/*
 * Carries a table row through its life: a row is run as a program, its outcome is held against
 * what the row expects, and rows are derived from other rows. Running a row turns its settings
 * into a plain Run, and the Outcome that comes back is what the row's expectations are checked on.
 * The two availability functions start no run themselves: they return the first reason that
 * applies, or an empty one. The functions that derive rows work on copies, so the caller's table
 * stays as it was.
 */
#include "table.hpp"

#include <algorithm>
#include <filesystem>

namespace harness {

namespace fs = std::filesystem;

Outcome run(const Case& row)
{
    // Declared outside the branch so that the folder lasts until the run is over; it is removed on
    // return, when the outcome already holds the files' contents as strings.
    std::optional<ScratchFolder> scratch;
    Run how = row.how;
    if (row.read_only_folder) {
        if (how.folder.empty())
            how.folder = scratch.emplace().path;
        // Open to all for reading; root would write it anyway, so the
        // program runs as a user of no privilege.
        fs::create_directory(how.folder / "chiusa");
        fs::permissions(how.folder / "chiusa", fs::perms::owner_read | fs::perms::owner_exec |
                                                   fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
        how.unprivileged = true;
    }
    // Either source is enough: a row whose ending is left to the choice may hang even if its Run
    // does not say so.
    how.may_not_end = how.may_not_end || row.ending == Ending::the_choice;
    Outcome result = run(program(row.executable), how);
    if (row.read_only_folder)
        result.given.conditions.push_back("la cartella chiusa/ esiste, leggibile da tutti e non scrivibile");
    return result;
}

Unavailable unavailable_here(const Case& row)
{
    if (row.how.unprivileged || row.read_only_folder)
        if (Unavailable why = unprivileged_runs_unavailable(); !why.empty())
            return why;
    return memory_limits_unavailable(row.how);
}

void expect_as_the_row_says(const Case& row, const Outcome& result)
{
    if (row.out)
        expect_output("standard output", *row.out, result.out, result, row.choice, row.pins, row.open, row.note);
    // Under memcheck, an error takes the place of the program's status:
    // its verdict is two checks of their own, memory used wrongly and
    // memory not given back.
    const bool memcheck_error = result.memcheck && result.exit_status == memcheck_error_status;
    if (result.memcheck) {
        const MemcheckReport& report = *result.memcheck;
        // The error status with both reports empty would pass both checks below, and the status
        // check is skipped too; the status itself then stands as the error text, so the first
        // check fails.
        const bool unexplained = memcheck_error && report.errors.empty() && report.leaks.empty();
        const std::string errors = unexplained ? "stato " + std::to_string(memcheck_error_status) : report.errors;
        expect_that("memcheck", errors.empty(), "nessun errore", errors.empty() ? "nessun errore" : errors,
                    result, row.unset_values ? row.choice : required);
        expect_that("memcheck leaks", report.leaks.empty(), "nessun blocco", report.leaks.empty() ? "nessun blocco" : report.leaks, result,
                    release_class(result.given.program));
    }
    if (!memcheck_error)
        expect_status(result, row.status, row.any_failure,
                      status_class(row.status_required, row.choice, row.pins, result.given.program));
    if (row.files)
        expect_files(*row.files, result.files, result, row.choice, row.pins, row.open, row.note);
    expect_floor(result, result.timed_out, result.err, row.ending, row.choice);
}

Unavailable unavailable_for(const std::string& executable, const Run& how)
{
    if (Unavailable why = memory_limits_unavailable(how); !why.empty())
        return why;
    // Where no name is found for the program, its kind is looked up by the executable as given.
    const std::string name = grading::program_name(program(executable));
    const grading::ProgramKind kind = grading::program_kind(name.empty() ? executable : name);
    if (kind == grading::ProgramKind::missing)
        return {};  // the run itself records it as not run
    const bool preloads =
        std::any_of(how.environment.begin(), how.environment.end(),
                    [](const std::string& entry) { return entry.starts_with("LD_PRELOAD="); });
    if (preloads && kind != grading::ProgramKind::dynamic_native)
        return {grading::Unmet::preload_needs_dynamic_native};
    const bool limits_memory = how.address_space_limit.has_value() || how.measure_memory;
    if (limits_memory && kind != grading::ProgramKind::dynamic_native &&
        kind != grading::ProgramKind::static_native)
        return {grading::Unmet::memory_of_a_command};
    // Only as root does the run change user; otherwise it stays the test's own, and a command can
    // serve.
    if (how.unprivileged && running_as_root() && kind == grading::ProgramKind::command)
        return {grading::Unmet::command_as_unprivileged};
    return {};
}

// Replaces whatever choice a row already had.
std::vector<Case> pinning(const std::string& choice, std::vector<Case> rows)
{
    for (Case& row : rows)
        row.choice = choice;
    return rows;
}

// Each row gives two, closed first: rows a and b become a_closed, a_full_device, b_closed,
// b_full_device.
std::vector<Case> with_failing_output(const std::vector<Case>& rows)
{
    std::vector<Case> failing;
    for (const Case& row : rows) {
        Case closed = row;
        closed.name += "_closed";
        closed.how.close_output = true;
        // With no expected output, the comparison of standard output is skipped for this row.
        closed.out.reset();
        closed.any_failure = true;
        closed.choice = "standard-output-fails"_choice;
        failing.push_back(closed);
        // The full device takes the place of the console alone: the files
        // are the program's own, whatever its console does.
        Case full = row;
        full.name += "_full_device";
        full.how.output_path = "/dev/full";
        full.out.reset();
        // Here exactly status 1 is expected, while the closed row accepts any failure.
        full.status = 1;
        full.choice = "standard-output-fails"_choice;
        full.pins.files = false;
        failing.push_back(full);
    }
    return failing;
}

}  // namespace harness
