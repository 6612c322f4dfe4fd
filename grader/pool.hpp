// The workers of a grading: each case handed to a copy of the grader, a
// few at a time and as many at once as there are jobs, and every event
// they tell gathered, for one folder or for each learner of a class. A
// worker that stops in a case fails that case, and the cases it had left
// go to another.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "isolation.hpp"
#include "records.hpp"

namespace grader {

// The processing units this process may run on.
int cores();

// How many cases run at once unless --jobs says: two more than the
// processing units, so that while a case waits (out its time limit, or for
// a prompt held in a buffer) another one runs.
int default_jobs();

// The cases of one folder of programs, and the grader's command line that
// its workers are started with: a class has one batch a learner.
struct Batch {
    std::vector<std::string> args;
    std::vector<std::string> cases;
};

// Where the batches stand as they go: those a worker runs now, and how many
// are done.
using Progress = std::function<void(const std::vector<std::size_t>& running, std::size_t done)>;

struct Worker {
    std::size_t slot = 0;  // which of the pool's places, each with its own user as root
    std::size_t batch = 0;
    pid_t pid = -1;
    int from = -1;
    std::string bytes;
    std::vector<std::string> cases;
    std::string log;  // what the worker wrote on its standard output and error
};

class Pool {
public:
    // Workers in folders of `root`, as many at once as `jobs`; as root under
    // isolation, `users` has one user for each of the jobs.
    Pool(std::filesystem::path root, int jobs, harness::isolation::Mode mode, std::vector<uid_t> users);

    // Every case of every batch run once, in chunks handed out in order as
    // workers come free; the events of each batch.
    std::vector<std::vector<Event>> run(const std::vector<Batch>& batches, const Progress& progress = {});

private:
    Worker start(std::size_t batch, const std::vector<std::string>& args,
                 const std::vector<std::string>& cases);
    static std::vector<std::string> finish(Worker& worker, std::vector<Event>& events);

    std::filesystem::path root_;
    int jobs_;
    harness::isolation::Mode mode_;
    std::vector<uid_t> users_;
    std::vector<bool> busy_;
    int started_ = 0;
};

}  // namespace grader
