#include "case_list.hpp"

#include <algorithm>

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace grader {

namespace {

// The cases that take long enough to be left to --long: the gibibyte
// files and the ten million values. The runs under valgrind take a few
// seconds in all, and stay.
const std::vector<std::string> slow_cases = {"Gibibyte", "TenMillion"};

// Whether a case's name is one that --cases asks for: any of the patterns
// that have no - before them (all, if none has), and none of those that do.
bool asked_for(const std::string& name, const std::vector<std::string>& patterns)
{
    bool any_positive = false;
    bool matched = false;
    for (const std::string& pattern : patterns) {
        const bool negative = pattern.starts_with('-');
        const std::string glob = negative ? pattern.substr(1) : pattern;
        const bool match = ::fnmatch(glob.c_str(), name.c_str(), 0) == 0;
        if (negative && match)
            return false;
        any_positive = any_positive || !negative;
        matched = matched || (!negative && match);
    }
    return matched || !any_positive;
}

bool disabled(const std::string& name)
{
    return name.starts_with("DISABLED_") || name.find(".DISABLED_") != std::string::npos ||
           name.find("/DISABLED_") != std::string::npos;
}

}  // namespace

std::vector<std::string> cases_to_run(bool long_cases, const std::vector<std::string>& patterns)
{
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            const bool slow = std::any_of(slow_cases.begin(), slow_cases.end(), [&](const std::string& part) {
                return name.find(part) != std::string::npos;
            });
            if (!disabled(name) && (!slow || long_cases) && asked_for(name, patterns))
                names.push_back(name);
        }
    }
    return names;
}

}  // namespace grader
