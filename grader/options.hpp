// The command line of verifica-programmi.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace grader {

struct Options {
    std::filesystem::path folder = ".";
    std::vector<std::string> programs;       // asked for, in order; none named: all six
    std::map<std::string, std::string> run;  // --run NAME=COMMAND
    // A class: every subfolder of this one a learner's folder of programs.
    std::optional<std::filesystem::path> class_folder;  // --class FOLDER
    std::optional<std::filesystem::path> output_dir;    // --output-dir DIR: each learner's report
    std::optional<std::filesystem::path> csv;           // --csv FILE
    std::optional<std::filesystem::path> html;          // --html FILE
    bool extra = false;                                 // --extra
    bool strict = false;                                // --strict
    std::optional<bool> ascii;                          // --ascii; empty: from the locale
    std::optional<std::filesystem::path> junit;         // --junit FILE
    bool keep = false;                                  // --keep
    double time_scale = 1.0;                            // --time-scale X
    bool long_cases = false;                            // --long
    std::vector<std::string> case_patterns;             // --cases PATTERN[:PATTERN...]; empty: every case
    int jobs = 0;                                       // --jobs N; 0: one per core
    bool no_isolation = false;                          // --no-isolation
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> worker_cases;  // internal: run these cases, report on fd 3
    std::string worker_isolation;                       // internal: sandbox, fallback or none
    std::optional<unsigned> worker_user;                // internal, as root: the worker's own user
};

// Thrown for a command line that cannot be followed; the message says why.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace grader
