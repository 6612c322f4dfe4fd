// The grader's exit statuses.
#pragma once

namespace grader {

constexpr int status_passed = 0;   // every case asked for passed
constexpr int status_failed = 1;   // a program failed a case, or is missing
constexpr int status_trouble = 2;  // the grader could not do its work: the command line, its files, a case
                                   // it could not make

}  // namespace grader
