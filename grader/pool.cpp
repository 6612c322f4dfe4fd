/*
 * Cuts batches of cases into chunks, runs each chunk in a forked copy of the grader and gathers
 * what the copies report through pipes. run() is one poll loop: it fills the free places with
 * start(), appends arriving bytes to the worker that sent them, and at the end of a pipe calls
 * finish(). That reaps the worker, parses its bytes and returns the cases still to run, which go
 * back to the front of the queue. busy_ ties a running worker to one place, and so to one user of
 * users_; the place is freed after the worker has been waited for.
 */
#include "pool.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "argv.hpp"
#include "sandboxing.hpp"
#include "settings.hpp"
#include "worker.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

fs::path own_path()
{
    // With an error code the call does not throw: a link that cannot be read gives an empty path.
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace

int default_jobs()
{
    return cores() + 2;
}

int cores()
{
    // The affinity mask counts, not the machine: a grader confined to 2 units of 16 gets 2 here
    // and 4 from default_jobs(). When the mask cannot be read the answer is 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// jobs must be at least 1, since run() divides by it. busy_ has one flag for each place, and
// users_, unless empty, needs an entry for each place too.
Pool::Pool(fs::path root, int jobs, isolation::Mode mode, std::vector<uid_t> users)
    : root_(std::move(root)), jobs_(jobs), mode_(mode), users_(std::move(users)),
      busy_(static_cast<std::size_t>(jobs), false)
{
}

std::vector<std::vector<Event>> Pool::run(const std::vector<Batch>& batches, const Progress& progress)
{
    struct Chunk {
        std::size_t batch;
        std::vector<std::string> cases;
    };
    std::deque<Chunk> chunks;
    // Chunks of each batch that are queued or running; a batch is done when its number falls to 0.
    std::vector<std::size_t> chunks_left(batches.size(), 0);
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const std::vector<std::string>& cases = batches[b].cases;
        // About six chunks a job, so that a slow chunk does not leave the other places idle: 240
        // cases on 4 jobs give 240 / 24 = 10 cases a chunk. With 20 cases the division gives 0,
        // and without the floor of 1 the loop below would not advance.
        const std::size_t size =
            std::max<std::size_t>(1, cases.size() / (static_cast<std::size_t>(jobs_) * 6));
        for (std::size_t at = 0; at < cases.size(); at += size) {
            chunks.push_back({b,
                              {cases.begin() + static_cast<long>(at),
                               cases.begin() + static_cast<long>(std::min(cases.size(), at + size))}});
            ++chunks_left[b];
        }
    }
    // A batch without cases makes no chunk and would not be counted in the loop, so it is done
    // from the start.
    std::size_t done = static_cast<std::size_t>(std::count(chunks_left.begin(), chunks_left.end(), 0));
    std::vector<std::vector<Event>> events(batches.size());
    std::vector<Worker> running;
    running.reserve(static_cast<std::size_t>(jobs_));
    const auto tell = [&] {
        if (!progress)
            return;
        // Several workers may be running chunks of one batch; its index is told once, and the
        // indices in ascending order.
        std::vector<std::size_t> now;
        for (const Worker& worker : running)
            if (std::find(now.begin(), now.end(), worker.batch) == now.end())
                now.push_back(worker.batch);
        std::sort(now.begin(), now.end());
        progress(now, done);
    };
    while (!chunks.empty() || !running.empty()) {
        // Noted before the places are filled, so that progress is told once for a whole round of
        // starts.
        const bool starting = !chunks.empty() && static_cast<int>(running.size()) < jobs_;
        while (!chunks.empty() && static_cast<int>(running.size()) < jobs_) {
            // A reference into the queue: the chunk is popped after start() has copied its cases.
            const Chunk& next = chunks.front();
            running.push_back(start(next.batch, batches[next.batch].args, next.cases));
            chunks.pop_front();
        }
        if (starting)
            tell();
        // Built anew each round, so that watched[i] is the pipe of running[i].
        std::vector<pollfd> watched;
        watched.reserve(running.size());
        for (const Worker& worker : running)
            watched.push_back({worker.from, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // Backwards, because erasing running[i] shifts the workers after it, which were already
        // seen; those before it still match their entries in watched.
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0)
                continue;
            Worker& worker = running[i];
            char buffer[65536];
            // One read for each wake-up is enough, since poll reports again what is left. A result
            // of 0 is the end of the pipe, and an error other than EINTR is treated the same way.
            const ssize_t got = ::read(worker.from, buffer, sizeof buffer);
            if (got > 0) {
                worker.bytes.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // Copied now, as the erase below ends the life of what worker refers to.
            const std::size_t batch = worker.batch;
            // What a worker had left goes first to the next one free.
            if (std::vector<std::string> left = finish(worker, events[batch]); !left.empty()) {
                chunks.push_front({batch, std::move(left)});
                // Raised before the decrement below: a last chunk with cases left goes from 1 to 2
                // and back to 1, so the batch is not told as done too early.
                ++chunks_left[batch];
            }
            busy_[worker.slot] = false;
            running.erase(running.begin() + static_cast<long>(i));
            if (--chunks_left[batch] == 0)
                ++done;
            tell();
        }
    }
    return events;
}

Worker Pool::start(std::size_t batch, const std::vector<std::string>& args,
                   const std::vector<std::string>& cases)
{
    Worker worker;
    worker.batch = batch;
    worker.cases = cases;
    // A place is free here, because run() starts a worker while fewer than jobs_ are running.
    worker.slot = static_cast<std::size_t>(std::find(busy_.begin(), busy_.end(), false) - busy_.begin());
    busy_[worker.slot] = true;
    const fs::path folder = root_ / ("lavoro-" + std::to_string(++started_));
    fs::create_directory(folder);
    // Open to all, for the runs that a root grader makes as an unprivileged user.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Beside the folder and not in it, so that the worker finds its TMPDIR empty.
    const fs::path list = folder.string() + ".casi";
    {
        std::ofstream out(list);
        for (const std::string& name : cases)
            out << name << '\n';
    }
    // Close-on-exec keeps workers started later from holding this pipe's writing end, which would
    // delay the end of file that run() waits for. The copy that dup2 makes on report_fd does not
    // inherit the flag.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const std::string self = own_path().string();
    std::vector<std::string> words = {self, "--lavoro-interno", list.string(), "--isolamento-interno",
                                      name_of(mode_)};
    if (!users_.empty())
        words.insert(words.end(), {"--utente-interno", std::to_string(users_.at(worker.slot))});
    words.insert(words.end(), args.begin(), args.end());
    const std::vector<char*> argv = harness::argv_of(words);
    const std::string tmpdir = folder.string();
    const std::string log = folder.string() + ".log";
    worker.log = log;
    const pid_t grader = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // A worker goes with the grader, and its sandboxes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the grader died between the fork and the prctl, no signal will come; the changed
        // parent gives it away.
        if (::getppid() != grader)
            ::_exit(1);
        ::setpgid(0, 0);
        ::dup2(ends[1], report_fd);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        ::setenv(grader::scratch_root_variable, (root_ / "prove").c_str(), 1);
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    worker.pid = pid;
    worker.from = ends[0];
    return worker;
}

std::vector<std::string> Pool::finish(Worker& worker, std::vector<Event>& events)
{
    ::close(worker.from);
    // Stays 0 if the wait fails, and the message below then names no signal.
    int status = 0;
    ::waitpid(worker.pid, &status, 0);
    std::set<std::string> ended;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
        ::fmemopen(worker.bytes.data(), worker.bytes.size(), "r"), &std::fclose);
    try {
        if (!worker.bytes.empty() && stream)
            while (std::optional<Event> event = read_event(stream.get())) {
                // A case counts as ended by its end event alone; checks without one leave it to be
                // failed or run again below.
                if (event->end)
                    ended.insert(event->end->test);
                events.push_back(std::move(*event));
            }
    } catch (const std::exception&) {
        // What was read before the stream broke still counts.
    }
    // The case a worker stopped in failed with it, saying what the
    // worker last wrote; the cases after it go to another worker.
    std::vector<std::string> left;
    // Given a, b, c and d, a worker that told the end of a and died has b failed, while c and d
    // are returned. Each unfinished worker thus uses up at least one case, even if it died before
    // its first, so the requeuing in run() comes to an end.
    bool stopped_in_one = false;
    for (const std::string& name : worker.cases) {
        if (ended.contains(name))
            continue;
        if (stopped_in_one) {
            left.push_back(name);
            continue;
        }
        stopped_in_one = true;
        std::ifstream log(worker.log);
        std::string last;
        for (std::string line; std::getline(log, line);)
            if (!line.empty())
                last = line;
        CaseEnd end;
        end.test = name;
        end.ending = Ending::failed;
        end.unrecorded_failure =
            "la verifica si è interrotta durante il caso" +
            (WIFSIGNALED(status) ? " (segnale " + std::to_string(WTERMSIG(status)) + ")" : std::string()) +
            (last.empty() ? "" : ": " + last);
        events.push_back(Event{.check = std::nullopt, .end = end});
    }
    return left;
}

}  // namespace grader
