// A line to paste into a shell that repeats the run a check looked at, and
// the words of a command as sh reads them.
#pragma once

#include <string>
#include <vector>

#include "failure.hpp"

namespace grader {

// A word for sh: as it is when it needs no quoting, else in single quotes;
// bytes that cannot be typed come from printf.
std::string shell_word(const std::string& word);

// The environment a run had beyond the user's own, as NAME=value entries:
// the preload library first, where it had one.
std::vector<std::string> environment_of(const Given& given);

// cd into a fresh folder, make what the run was given, run it: what cannot
// be typed is said in a comment, with how to get it (--keep).
std::string try_it_yourself(const Given& given, const Setting& setting);

}  // namespace grader
