// Bytes compared exactly, for the tests' own messages: the first offset at
// which two outputs part, both sides escaped.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace harness {

// Exact comparison; on a difference, the first differing offset and both
// sides escaped.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);
std::string escaped(std::string_view bytes);
// The same files, by name, each with the same bytes.
::testing::AssertionResult same_files(const std::map<std::string, std::string>& expected,
                                      const std::map<std::string, std::string>& actual);

}  // namespace harness

// Expects two byte strings to be the same, byte for byte (see same_bytes).
#define EXPECT_BYTES(expected, actual) EXPECT_TRUE(::harness::same_bytes((expected), (actual)))
