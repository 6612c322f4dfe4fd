// Runs a program under valgrind's memcheck: a read of memory never written
// (a text without its terminator, say), a bad free or a leak makes the run
// end with status 99.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_run.hpp"

namespace memcheck {

inline const std::string valgrind = "/usr/bin/valgrind";
constexpr int error_status = 99;

// Why memcheck can't run here, or "" when it can.
inline std::string unavailable()
{
    if (harness::address_sanitizer_build)
        return "valgrind does not run sanitized programs";
    if (harness::through_emulator())
        return "valgrind cannot look inside a program run by an emulator";
    if (!std::filesystem::exists(valgrind))
        return "valgrind is not installed";
    return "";
}

inline harness::Outcome run(const std::string& executable, harness::Run how)
{
    std::vector<std::string> args = {"-q", "--error-exitcode=99", "--leak-check=full",
                                     "--errors-for-leak-kinds=all", executable};
    args.insert(args.end(), how.args.begin(), how.args.end());
    how.args = args;
    how.timeout = std::chrono::seconds(60);
    return harness::run(valgrind, how);
}

}  // namespace memcheck
