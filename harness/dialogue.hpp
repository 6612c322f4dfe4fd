// A dialogue with a program: each answer typed only once its prompt has
// come, on a terminal or through pipes, so that a prompt left in a buffer
// while the program waits stalls the dialogue, which is reported, never
// waited on for ever.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "record.hpp"

namespace harness {

using namespace std::chrono_literals;

// Wait for `prompt` to appear (after what earlier steps matched), then type
// `answer`.
struct Step {
    std::string prompt;
    std::string answer;
};

enum class Channel { terminal, pipes };

struct Dialogue {
    std::vector<std::string> args{};
    std::vector<Step> steps{};
    Channel channel = Channel::terminal;
    bool end_input = true;  // after the last answer: end of input (^D, or the pipe closed)
    bool echo = false;      // terminal only: show what is typed, as a user's screen does
    std::map<std::string, std::string> files{};  // created in the working folder first
    std::filesystem::path folder{};              // empty: a fresh folder, removed afterwards
    std::chrono::milliseconds timeout = 20s;
};

struct DialogueOutcome {
    std::string transcript;  // everything the program wrote to its output
    std::string err;
    int exit_status = -1;
    int signal = 0;
    bool timed_out = false;
    int stalled_step = -1;  // the step whose prompt never came, or -1
    std::map<std::string, std::string> files;
    std::string awaited{};  // the prompt of the stalled step
    Channel channel = Channel::terminal;
    grading::Given given{};
    grading::Stopped stopped = grading::Stopped::no;
    std::chrono::milliseconds elapsed{};
    std::chrono::milliseconds time_limit{};
};

// A dialogue with a program under test, by its name, or an executable of
// the test's own, by its path.
DialogueOutcome converse(const std::string& started, const Dialogue& how);

}  // namespace harness
