// Until the harness records its checks, the grader links against this:
// every program is the build tree's and no check is recorded.
#include "grading.hpp"

namespace harness::grading {

void use_programs(const ProgramsUnderTest&) {}

ProgramKind program_kind(const std::string&)
{
    return ProgramKind::dynamic_native;
}

void set_recorder(Recorder) {}

}  // namespace harness::grading
