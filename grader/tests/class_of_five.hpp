// A class of five learners, made by hand as the grader would fill it: one
// who passes everything, one without a program, one whose folder cannot be
// graded, and two who fail different programs, one of them named in
// Latin-1 and the other's program writing markup, NUL and 0xFF.
#pragma once

#include <string>

#include "class_table.hpp"

namespace class_of_five {

grader::ClassTable table();

// The indices of the learner and the program whose cell holds the markup.
constexpr std::size_t hostile_learner = 3;
constexpr std::size_t hostile_program = 5;
inline const std::string hostile_output = std::string("<script>alert(1)</script></td>\0\xff\n", 33);

}  // namespace class_of_five
