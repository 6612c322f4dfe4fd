// The workers of a grading: each case handed to a copy of the grader, a
// few at a time and as many at once as there are jobs, and every event
// they tell gathered. A worker that stops in a case fails that case, and
// the cases it had left go to another.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "isolation.hpp"
#include "records.hpp"

namespace grader {

// The processing units this process may run on.
int cores();

struct Worker {
    std::size_t slot = 0;  // which of the pool's places, each with its own user as root
    pid_t pid = -1;
    int from = -1;
    std::string bytes;
    std::vector<std::string> cases;
    std::string log;  // what the worker wrote on its standard output and error
};

class Pool {
public:
    // Workers in folders of `root`, started with the grader's own `args`;
    // as root under isolation, `users` has one user for each of the jobs.
    Pool(std::vector<std::string> args, std::filesystem::path root, int jobs, harness::isolation::Mode mode,
         std::vector<uid_t> users);

    // Every case run once, in chunks handed out as workers come free.
    std::vector<Event> run(const std::vector<std::string>& cases);

private:
    Worker start(const std::vector<std::string>& cases);
    static std::vector<std::string> finish(Worker& worker, std::vector<Event>& events);

    std::vector<std::string> args_;
    std::filesystem::path root_;
    int jobs_;
    harness::isolation::Mode mode_;
    std::vector<uid_t> users_;
    std::vector<bool> busy_;
    int started_ = 0;
};

}  // namespace grader
