/*
 * Passes checks on to one process-wide recorder and words labels and values for test messages.
 * set_recorder replaces the stored function, recording tells whether one is held, and record puts
 * the running test's name on its own copy of a check before calling it. While none is set, record
 * drops the check.
 */
#include "record.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace harness {
namespace {

// Built on first use, so a recorder may be set even during static initialization. Access takes no
// lock.
grading::Recorder& recorder()
{
    static grading::Recorder current;
    return current;
}

}  // namespace

void grading::set_recorder(Recorder recorder_of_checks)
{
    recorder() = std::move(recorder_of_checks);
}

bool recording()
{
    return static_cast<bool>(recorder());
}

void record(grading::Check check)
{
    if (!recorder())
        return;
    // Outside a running test there is no test info, and the caller's own name stays.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info(); test != nullptr)
        check.test = std::string(test->test_suite_name()) + "." + test->name();
    recorder()(check);
}

std::string described(const grading::Label& label)
{
    using grading::Compared;
    switch (label.compared) {
    case Compared::standard_output:
        return "standard output";
    case Compared::screen:
        return "screen";
    case Compared::standard_error:
        return "standard error";
    case Compared::exit_status:
        return "exit status";
    case Compared::end_of_run:
        return "end of the run";
    case Compared::time_limit:
        return "time limit";
    case Compared::prompt:
        return "prompt";
    case Compared::files:
        return "files";
    case Compared::file:
        return "file " + label.subject;
    case Compared::file_mode:
        return "mode of " + label.subject;
    case Compared::memory_errors:
        return "memcheck";
    case Compared::memory_not_given_back:
        return "memcheck leaks";
    case Compared::peak_memory:
        return "peak memory";
    case Compared::input_left_unread:
        return "left unread";
    case Compared::program:
        return "program";
    }
    return "";
}

std::string described(const grading::Value& value)
{
    // The kind's number, and its fields: enough beside a test's own message.
    std::string text = "value of kind " + std::to_string(static_cast<int>(value.kind));
    // Both numbers show if either is nonzero: status 2 gives "value of kind 4 (2, 0)", status 0
    // just "value of kind 4".
    if (value.number != 0 || value.other != 0)
        text += " (" + std::to_string(value.number) + ", " + std::to_string(value.other) + ")";
    if (!value.text.empty())
        text += ": " + value.text;
    return text;
}

}  // namespace harness
