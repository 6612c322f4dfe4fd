#include "table.hpp"

#include <filesystem>

namespace harness {

namespace fs = std::filesystem;

Outcome run(const Case& row)
{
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
    return run(program(row.executable), how);
}

std::string unavailable_here(const Case& row)
{
    if (row.how.unprivileged || row.read_only_folder)
        if (std::string why = unprivileged_runs_unavailable(); !why.empty())
            return why;
    return memory_limits_unavailable(row.how);
}

void expect_as_the_row_says(const Case& row, const Outcome& result)
{
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    if (row.out) {
        EXPECT_BYTES(*row.out, result.out);
    }
    if (row.any_failure)
        EXPECT_NE(result.exit_status, 0);
    else
        EXPECT_EQ(result.exit_status, row.status);
    if (row.files) {
        EXPECT_TRUE(same_files(*row.files, result.files));
    }
    EXPECT_BYTES("", result.err);
}

std::vector<Case> with_failing_output(const std::vector<Case>& rows)
{
    std::vector<Case> failing;
    for (const Case& row : rows) {
        Case closed = row;
        closed.name += "_closed";
        closed.how.close_output = true;
        closed.out.reset();
        closed.any_failure = true;
        failing.push_back(closed);
        Case full = row;
        full.name += "_full_device";
        full.how.output_path = "/dev/full";
        full.out.reset();
        full.status = 1;
        failing.push_back(full);
    }
    return failing;
}

}  // namespace harness
