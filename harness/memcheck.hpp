// Runs a program under valgrind's memcheck: a read of memory never written
// (a text without its terminator, say), a bad free or a leak makes the run
// end with status 99, and valgrind's report is kept apart from what the
// program itself wrote on standard error.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "checks.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "unavailable.hpp"

namespace memcheck {

inline const std::string valgrind = "/usr/bin/valgrind";
constexpr int error_status = harness::memcheck_error_status;

// Why memcheck can't run this program here, or nothing when it can.
inline harness::Unavailable unavailable(const std::string& name)
{
    using harness::grading::Unmet;
    if (harness::address_sanitizer_build)
        return {Unmet::valgrind_sanitized};
    if (harness::through_emulator())
        return {Unmet::valgrind_emulated};
    if (!std::filesystem::exists(valgrind))
        return {Unmet::valgrind_missing};
    const harness::ProgramKind kind = harness::program_kind(name);
    // A missing program is recorded as not run by the run itself.
    if (kind != harness::ProgramKind::dynamic_native && kind != harness::ProgramKind::missing)
        return {Unmet::memcheck_needs_dynamic_native};
    return {};
}

// Valgrind's own lines start with its "==<pid>==".
inline bool valgrinds_line(const std::string& line)
{
    const std::size_t end = line.find("==", 2);
    return line.starts_with("==") && end != std::string::npos &&
           line.find_first_not_of("0123456789", 2) == end;
}

inline harness::Outcome run(const std::string& name, harness::Run how)
{
    harness::refuse_a_missing_program(name);
    const std::vector<std::string> program_args = how.args;
    // Inline frames add nothing to a verdict, and cost each start.
    std::vector<std::string> args = {"-q",
                                     "--error-exitcode=99",
                                     "--leak-check=full",
                                     "--show-leak-kinds=all",
                                     "--errors-for-leak-kinds=all",
                                     "--read-inline-info=no"};
    const std::vector<std::string> words = harness::starting_words(name);
    args.insert(args.end(), words.begin(), words.end());
    args.insert(args.end(), how.args.begin(), how.args.end());
    how.args = args;
    how.timeout = std::chrono::seconds(60);
    harness::Outcome result = harness::run(valgrind, how);
    // Line by line, each with its own line end, if it has one. Valgrind's
    // records are parted by its empty lines; a record of memory not given
    // back says so in its first line.
    harness::MemcheckReport report;
    std::string own;
    std::string record;
    const auto end_of_record = [&] {
        const bool leak = record.find(" lost in loss record ") != std::string::npos ||
                          record.find(" still reachable in loss record ") != std::string::npos;
        (leak ? report.leaks : report.errors) += record;
        record.clear();
    };
    for (std::size_t at = 0; at < result.err.size();) {
        const std::size_t end = std::min(result.err.find('\n', at), result.err.size() - 1) + 1;
        const std::string line = result.err.substr(at, end - at);
        at = end;
        if (!valgrinds_line(line)) {
            own += line;
            continue;
        }
        const bool empty = line.find_first_not_of(" \n", line.find("==", 2) + 2) == std::string::npos;
        if (empty)
            end_of_record();
        else
            record += line;
    }
    end_of_record();
    result.err = own;
    result.memcheck = report;
    result.given.program = name;
    result.given.args = program_args;
    result.given.conditions.under_memcheck = true;
    return result;
}

}  // namespace memcheck
