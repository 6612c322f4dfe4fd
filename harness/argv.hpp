// The argument vector that exec takes, over words that outlive it, ended
// by a null pointer. Made before a fork: the child of a process with
// threads may not allocate.
#pragma once

#include <string>
#include <vector>

namespace harness {

inline std::vector<char*> argv_of(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace harness
