// What the tests that grade the faithful folder and copies of it share:
// the cases that such a grading leaves out, and a copy of one program
// compiled from its source changed, as a learner's own build makes it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "run.hpp"

namespace faithful_copies {

// All the cases but the slowest, which no fault of a copy needs (--cases).
inline constexpr std::string_view light_cases =
    "-FaultLargeInput.*:-AnagraficaList.*:-GirandixRandom.DrawsAreThoseOfRand:"
    "-FaultMemory.*:-*Memcheck*:-GirandixMemory.*";

std::string contents(const std::filesystem::path& path);

// The faithful source of `program` ("sillabix").
std::string source_of(const std::string& program);

// `source` compiled as `program`'s, by the C compiler alone with plain
// flags, to `executable`; its source is written beside `scratch`'s other
// files. The compiler's outcome.
harness::Outcome compiled(const std::string& program, const std::string& source,
                          const std::filesystem::path& executable, const std::filesystem::path& scratch);

}  // namespace faithful_copies
