// Tables of runs: each row runs one program with its input and says what
// it must write, how it must end and which files it must leave.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "folders.hpp"
#include "other_user.hpp"
#include "run.hpp"

namespace harness {

using Files = std::map<std::string, std::string>;

struct Case {
    std::string name{};        // the row's part of the test name
    std::string executable{};  // empty: the one the table's test gives
    Run how{};
    std::optional<std::string> out{};  // standard output, exact; empty: not looked at
    int status = 0;
    bool any_failure = false;          // only that the status is not 0; `status` is not looked at
    std::optional<Files> files{};      // every regular file left in the folder; empty: not looked at
    bool read_only_folder = false;     // a folder `chiusa` exists, open to all, and may not be written
    std::string choice{};              // key of the choice the row pins; empty: required
    Pins pins{};                       // which of the row's checks that choice decides
    OpenParts open{};                  // what of them stays required all the same
    bool status_required = false;      // the status is fixed, not a choice: girandix's 1 after its errors
    Ending ending = Ending::required;  // whose is the way the run ends
    bool unset_values = false;         // the choice leaves values unset: memcheck's errors on them are its
    grading::Note note = grading::Note::none;  // why the expected bytes are what they are
};

// Runs the row's program as the row says, in a folder of its own unless
// the row names one.
Outcome run(const Case& row);

// What the row says of the outcome, and that the run ended by itself with
// nothing on standard error; every check recorded with its class.
void expect_as_the_row_says(const Case& row, const Outcome& result);
// The same, for a run that a test makes and checks in place: only what
// the row says of the outcome is looked at.
inline void expect_run(const Case& expected, const Outcome& result)
{
    expect_as_the_row_says(expected, result);
}

// Why this run of this program cannot be made here, or "" when it can:
// memory that cannot be limited or measured (see memory_limits_unavailable),
// or a program that is not of the kind the run needs: a preload library
// needs a dynamically linked program of this machine, a memory limit or
// measure a program of this machine, and a run as the unprivileged user
// (when root runs the tests) an executable, whose paths can be checked.
Unavailable unavailable_for(const std::string& executable, const Run& how);

// Why the row cannot run here, or "" when it can: its memory cannot be
// limited here, or its run as the unprivileged user cannot be made.
Unavailable unavailable_here(const Case& row);

// A table of rows, each run as it says. A row that cannot run here is
// skipped, and says why.
class Table : public ::testing::TestWithParam<Case> {
protected:
    // The program of every row that names none.
    explicit Table(std::string executable = "") : executable_(std::move(executable)) {}

    // The row, with its program.
    Case row() const
    {
        Case row = GetParam();
        if (row.executable.empty())
            row.executable = executable_;
        return row;
    }

    void SetUp() override
    {
        const Case row = this->row();
        SKIP_IF_UNAVAILABLE(unavailable_here(row));
        harness::Run how = row.how;
        how.unprivileged = how.unprivileged || row.read_only_folder;
        SKIP_IF_UNAVAILABLE(unavailable_for(row.executable, how));
    }

private:
    std::string executable_;
};

// Skips the test, saying why, when the run cannot be made here.
#define SKIP_UNLESS_AVAILABLE(executable, how)                                                               \
    SKIP_IF_UNAVAILABLE(::harness::unavailable_for((executable), (how)))

// Each row run twice with a standard output that fails: closed, when its
// status only has to say that it failed, and the full device, when it must
// be 1. What the rows say of standard output is dropped. With standard
// output closed, a file that the program opens may get its descriptor: the
// files must hold their own bytes only.
std::vector<Case> with_failing_output(const std::vector<Case>& rows);

// The rows, each pinning the README choice `choice`.
std::vector<Case> pinning(const std::string& choice, std::vector<Case> rows);

// A row of any table shows as its name, in test names and in failure
// reports.
template <typename Row>
requires requires(const Row& row)
{
    row.name;
}
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

inline constexpr auto row_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace harness

// The rows a test file declares for itself, in its unnamed namespace, are
// shown by the same PrintTo.
namespace {
using harness::PrintTo;
}  // namespace
