// Where each program asked for is, or why it is not there: its executable
// in the folder, or the command that --run gives for it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "options.hpp"

namespace grader {

struct Found {
    std::map<std::string, std::vector<std::string>> commands;  // by name: the words that start it
    std::map<std::string, std::string> missing;                // by name: one line saying so
};

// Looks for each program in the folder as girandix.x, then girandix; a
// --run command serves in place of either, its relative words taken
// relative to the folder.
Found find_programs(const Options& options);

// The words of a command, split at blanks, with '...' and "..." quoting.
std::vector<std::string> command_words(const std::string& command);

}  // namespace grader
