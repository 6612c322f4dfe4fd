// Why a run cannot be made here, as data for a grader and in English for
// whoever runs the tests, and the skip of a test that says so.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "record.hpp"

namespace harness {

struct Unavailable {
    grading::Unmet why = grading::Unmet::no;
    std::string path{};  // what the run could not reach, where that is what it lacks

    bool empty() const
    {
        return why == grading::Unmet::no;
    }
};
// What is missing, in English, for a test that skips.
std::ostream& operator<<(std::ostream& out, const Unavailable& unavailable);
// A skip for a grader to see: the case says nothing of the program.
void record_unavailable(const Unavailable& unavailable);

// AddressSanitizer reserves far more address space than any limit a test
// would set, so tests that limit it skip themselves in that build.
// GCC says so with __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HARNESS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNESS_ADDRESS_SANITIZER 1
#endif
#endif
constexpr bool address_sanitizer_build =
#if defined(HARNESS_ADDRESS_SANITIZER)
    true;
#else
    false;
#endif

}  // namespace harness

// Skips the test, saying why, when `expression` says the run cannot be
// made here; a grader is told too.
#define SKIP_IF_UNAVAILABLE(expression)                                                                      \
    if (const ::harness::Unavailable why_not = (expression); !why_not.empty()) {                             \
        ::harness::record_unavailable(why_not);                                                              \
        GTEST_SKIP() << why_not;                                                                             \
    }
