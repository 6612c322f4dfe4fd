/*
 * Turns a row of a test table into a run of its program and then into recorded checks. The row's
 * settings are copied and adjusted before the run, and the outcome is then compared with what the
 * row expects, under the class the row's choice gives each check. Two further functions decide
 * beforehand whether a run can be made here, and the last two derive new rows from existing ones.
 */
#include "table.hpp"

#include <algorithm>
#include <filesystem>

#include "programs.hpp"

namespace harness {

namespace fs = std::filesystem;

Outcome run(const Case& row)
{
    // Declared outside the block so that a folder made there lives until the run is over and its
    // result is complete.
    std::optional<ScratchFolder> scratch;
    Run how = row.how;
    if (row.read_only_folder) {
        if (how.folder.empty())
            how.folder = scratch.emplace().path;
        // Open to all for reading; root would write it anyway, so the
        // program runs as a user of no privilege.
        fs::create_directory(how.folder / "chiusa");
        // Replaces the whole mode, giving 0555 whatever the umask left at creation.
        fs::permissions(how.folder / "chiusa", fs::perms::owner_read | fs::perms::owner_exec |
                                                   fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
        how.unprivileged = true;
    }
    // A row that sets the flag itself keeps it; an ending left to the choice only adds to it.
    how.may_not_end = how.may_not_end || row.ending == Ending::the_choice;
    // This is the overload taking a program and a Run, not a recursion. It sees nothing of the
    // row, so the folder's condition is added to the result afterwards.
    Outcome result = run(row.executable, how);
    result.given.conditions.read_only_folder = row.read_only_folder;
    return result;
}

Unavailable unavailable_here(const Case& row)
{
    // A read-only folder counts as an unprivileged run because `run` will make it one.
    if (row.how.unprivileged || row.read_only_folder)
        if (Unavailable why = unprivileged_runs_unavailable(); !why.empty())
            return why;
    return memory_limits_unavailable(row.how);
}

void expect_as_the_row_says(const Case& row, const Outcome& result)
{
    if (row.out)
        expect_output(label::standard_output, *row.out, result.out, result, row.choice, row.pins, row.open,
                      row.note);
    // Under memcheck, an error takes the place of the program's status:
    // its verdict is two checks of their own, memory used wrongly and
    // memory not given back.
    const bool memcheck_error = result.memcheck && result.exit_status == memcheck_error_status;
    if (result.memcheck) {
        const MemcheckReport& report = *result.memcheck;
        // The status reports an error but neither text explains it. The status itself is then
        // shown as the actual value, so the memory check fails instead of passing on an empty
        // report.
        const bool unexplained = memcheck_error && report.errors.empty() && report.leaks.empty();
        const grading::Value errors =
            unexplained             ? value::of(value::Kind::memcheck_status, memcheck_error_status)
            : report.errors.empty() ? value::of(value::Kind::no_memory_errors)
                                    : value::with_text(value::Kind::shown, report.errors);
        expect_that(label::memory_errors, errors.kind == value::Kind::no_memory_errors,
                    value::of(value::Kind::no_memory_errors), errors, result,
                    row.unset_values ? row.choice : required);
        expect_that(label::memory_not_given_back, report.leaks.empty(),
                    value::of(value::Kind::no_blocks_lost),
                    report.leaks.empty() ? value::of(value::Kind::no_blocks_lost)
                                         : value::with_text(value::Kind::shown, report.leaks),
                    result, release_class(result.given.program));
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
    const ProgramKind kind = program_kind(executable);
    // Tested before the kinds below, which a missing program would fail too, turning a failure
    // into a skip.
    if (kind == ProgramKind::missing)
        return {};  // the run itself records it as not run
    const bool preloads = how.preload.library != grading::Preload::none;
    if (preloads && kind != ProgramKind::dynamic_native)
        return {grading::Unmet::preload_needs_dynamic_native};
    const bool limits_memory = how.address_space_limit.has_value() || how.measure_memory;
    if (limits_memory && kind != ProgramKind::dynamic_native && kind != ProgramKind::static_native)
        return {grading::Unmet::memory_of_a_command};
    // Matters only to root: for an ordinary user a command passes this test.
    if (how.unprivileged && running_as_root() && kind == ProgramKind::command)
        return {grading::Unmet::command_as_unprivileged};
    return {};
}

// Overwrites any choice a row already had, so applied after `with_failing_output` it would replace
// the one set there.
std::vector<Case> pinning(const std::string& choice, std::vector<Case> rows)
{
    for (Case& row : rows)
        row.choice = choice;
    return rows;
}

// Two rows come out for each one in, side by side: `a` gives `a_closed`, then `a_full_device`.
std::vector<Case> with_failing_output(const std::vector<Case>& rows)
{
    std::vector<Case> failing;
    for (const Case& row : rows) {
        Case closed = row;
        closed.name += "_closed";
        closed.how.close_output = true;
        closed.out.reset();
        closed.any_failure = true;
        closed.choice = "standard-output-fails"_choice;
        failing.push_back(closed);
        // The full device takes the place of the console alone: the files
        // are the program's own, whatever its console does.
        Case full = row;
        full.name += "_full_device";
        // On Linux this device opens normally and fails each write with ENOSPC.
        full.how.output_path = "/dev/full";
        full.out.reset();
        full.status = 1;
        full.choice = "standard-output-fails"_choice;
        full.pins.files = false;
        failing.push_back(full);
    }
    return failing;
}

}  // namespace harness
