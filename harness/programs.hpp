// The programs under test: their six names, where each is and how it is
// started, and what this program's harness is set to (the build tree's
// programs for the tests, a learner's folder for the grader).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The six programs, by the name the cases know them by.
inline constexpr std::array<std::string_view, 6> program_names = {"girandix.x",  "stringa.x",  "anagrafica.x",
                                                                  "genvalori.x", "valmedio.x", "sillabix.x"};
bool is_program_name(std::string_view name);

// What a program that links the harness sets it to: where the programs and
// the support files are, what starts the programs, and the name of its
// scratch root. Each such program defines this_programs_settings(); the
// harness asks for it once, when it first needs it.
struct Settings {
    std::filesystem::path programs{};
    std::filesystem::path support{};
    std::vector<std::string> launcher{};  // an emulator's words, or none
    std::string scratch_root_name{};
};
Settings this_programs_settings();
const Settings& settings();

// How each program is started, by its name ("girandix.x"): the words of a
// command, the first an executable. Relative words are taken relative to
// `folder`, since every case runs in a scratch folder of its own.
struct ProgramsUnderTest {
    std::filesystem::path folder{};
    std::map<std::string, std::vector<std::string>> commands{};
    std::filesystem::path support{};  // the preload libraries and helpers; empty: the settings'
    // Every time limit of a run, multiplied: for slow languages or machines.
    double time_scale = 1.0;
    // Scratch folders are left in place, for the grader to keep those of
    // the failing cases; each run's folder is in its Given.
    bool keep_folders = false;
};

// Points every later run at these programs. Without a call, the programs
// of the settings are run, as ctest does.
void use_programs(const ProgramsUnderTest& programs);
// Whether use_programs has pointed the runs at other programs, as a grader
// does.
bool grading_other_programs();

// What a case may assume of a program: the preload, valgrind and
// address-space cases need a dynamically linked native executable. A case
// that comes to run a missing program records a check with `not_run` set
// and stops there, its test failed: its cases are not run.
enum class ProgramKind { dynamic_native, static_native, command, missing };
ProgramKind program_kind(const std::string& name);

// The path of a program under test.
std::string program(std::string_view name);
// The words that start a program under test, by its name, or an
// executable of the test's own, by its path.
std::vector<std::string> starting_words(const std::string& started);
// The folder of the preload libraries and helpers.
std::string support_path();
// A time limit of a run, as the grader scales it for slow programs.
std::chrono::milliseconds time_limit(std::chrono::milliseconds limit);
// Whether scratch folders stay in place when they go, for the grader.
bool keeping_folders();

// The programs are of another machine and run under its emulator, whose own
// mappings count against any memory limit or peak a test would look at.
bool through_emulator();
// The width in bytes (4 or 8) of a pointer on the machine the programs are
// built for, read from the class in the header of one of them.
std::size_t program_pointer_bytes();

bool running_as_root();

// Records a case that comes to a missing program as not run, and stops it.
void refuse_a_missing_program(const std::string& started);

}  // namespace harness
