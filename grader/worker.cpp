#include "worker.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "argv.hpp"
#include "exit_status.hpp"
#include "programs.hpp"
#include "records.hpp"
#include "sandboxing.hpp"

namespace grader {

namespace {

namespace fs = std::filesystem;

harness::ProgramsUnderTest programs_under_test(const Options& options, const Found& found)
{
    harness::ProgramsUnderTest programs;
    programs.folder = fs::absolute(options.folder).lexically_normal();
    // A program not asked for, or missing, has no command: its cases know it is not there.
    for (const std::string_view name : harness::program_names)
        programs.commands[std::string(name)] = {};
    for (const auto& [name, words] : found.commands)
        programs.commands[name] = words;
    programs.time_scale = options.time_scale;
    programs.keep_folders = options.keep;
    return programs;
}

// A passed check is only counted: its bytes need not cross the pipe. Nor
// need those of a failing choice, unless --extra or --strict shows it: a
// faithful program's choices may fail on outputs of a hundred megabytes.
Check lightened(Check check, bool choices_shown)
{
    if (!check.passed && (check.choice.empty() || choices_shown))
        return check;
    check.expected = {};
    check.actual = {};
    if (check.given)
        check.given = Given{.program = check.given->program, .folder = check.given->folder};
    return check;
}

class Teller : public ::testing::EmptyTestEventListener {
public:
    explicit Teller(std::FILE* to) : to_(to) {}

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        current_ = std::string(info.test_suite_name()) + "." + info.name();
        skip_reason_.clear();
        failure_.clear();
    }

    void OnTestPartResult(const ::testing::TestPartResult& part) override
    {
        // Only for a case that stops before any check of its own says why.
        std::string message = part.message();
        message.resize(std::min(message.find('\n'), message.size()));
        if (part.skipped() && skip_reason_.empty())
            skip_reason_ = message;
        else if (part.failed() && failure_.empty())
            failure_ = message;
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        CaseEnd end;
        end.test = current_;
        end.ending = info.result()->Skipped()  ? Ending::skipped
                     : info.result()->Failed() ? Ending::failed
                                               : Ending::passed;
        end.skip_reason = skip_reason_;
        end.unrecorded_failure = failure_;
        write_event(to_, Event{.check = std::nullopt, .end = end});
    }

    const std::string& current() const
    {
        return current_;
    }

private:
    std::FILE* to_;
    std::string current_;
    std::string skip_reason_;
    std::string failure_;
};

}  // namespace

int work(const Options& options, Found found, const char* self)
{
    std::ifstream list(*options.worker_cases);
    std::string filter = "--gtest_filter=";
    for (std::string name; std::getline(list, name);)
        filter += name + ":";
    std::FILE* to = ::fdopen(report_fd, "w");
    if (to == nullptr)
        return status_trouble;
    const isolation::Mode mode = mode_named(options.worker_isolation);
    std::optional<uid_t> user;
    if (options.worker_user && mode != isolation::Mode::none)
        user = *options.worker_user;
    if (user)
        refuse_unreachable_commands(found, *user);
    harness::use_programs(programs_under_test(options, found));
    if (mode != isolation::Mode::none) {
        // The worker's TMPDIR is in the grader's own folder.
        const char* tmpdir = std::getenv("TMPDIR");
        const fs::path grader_folder = fs::path(tmpdir != nullptr ? tmpdir : "/tmp").parent_path();
        isolation::use(isolation::grader_setting(mode, chosen_bwrap(), user, fs::absolute(options.folder),
                                                 grader_folder));
    }

    std::vector<std::string> words = {self, filter, "--gtest_color=no"};
    std::vector<char*> argv = harness::argv_of(words);
    int argc = static_cast<int>(words.size());
    ::testing::InitGoogleTest(&argc, argv.data());
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto* teller = new Teller(to);
    listeners.Append(teller);  // GoogleTest owns its listeners
    const bool choices_shown = options.extra || options.strict;
    harness::grading::set_recorder([to, teller, choices_shown](const Check& check) {
        Check told = lightened(check, choices_shown);
        told.test = teller->current();
        write_event(to, Event{.check = told, .end = std::nullopt});
    });
    if (RUN_ALL_TESTS() != 0) {
        // Failures are in the events; the grader decides what they mean.
    }
    std::fclose(to);
    return status_passed;
}

}  // namespace grader
