// verifica-programmi: the black-box cases of this project run against the
// six programs of any folder, and a report of every byte that differs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <iostream>
#include <langinfo.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "isolation.hpp"
#include "options.hpp"
#include "records.hpp"
#include "junit.hpp"
#include "text_report.hpp"
#include "scratch_tree.hpp"
#include "support_folder.hpp"

namespace fs = std::filesystem;
using namespace grader;

namespace {

constexpr int status_passed = 0;
constexpr int status_failed = 1;
constexpr int status_trouble = 2;
// A worker reports on this descriptor: its standard output belongs to the cases.
constexpr int report_fd = 3;

// The cases that take long enough to be left to --long: the gibibyte
// files and the ten million values. The runs under valgrind take a few
// seconds in all, and stay.
const std::vector<std::string> slow_cases = {"Gibibyte", "TenMillion"};

fs::path own_path()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

// --- Isolation ------------------------------------------------------------

namespace isolation = harness::isolation;

// The bubblewrap that starts each sandbox: the one this variable names (a
// missing one forces the fallback, for the tests), else bwrap along PATH.
constexpr const char* bwrap_variable = "VERIFICA_PROGRAMMI_BWRAP";

std::string chosen_bwrap()
{
    if (const char* named = std::getenv(bwrap_variable); named != nullptr)
        return named;
    return isolation::bwrap_on_path();
}

isolation::Mode mode_named(const std::string& name)
{
    return name == "sandbox"    ? isolation::Mode::sandbox
           : name == "fallback" ? isolation::Mode::fallback
                                : isolation::Mode::none;
}

std::string name_of(isolation::Mode mode)
{
    return mode == isolation::Mode::sandbox    ? "sandbox"
           : mode == isolation::Mode::fallback ? "fallback"
                                               : "none";
}

struct Isolation {
    isolation::Mode mode = isolation::Mode::none;
    std::string line;  // for the report, when the programs are not each in a sandbox
};

Isolation isolation_of(const Options& options, std::optional<uid_t> user)
{
    const bool root = ::geteuid() == 0;
    if (options.no_isolation)
        return {isolation::Mode::none,
                std::string("verifica-programmi: nessun isolamento (--no-isolation): i "
                            "programmi girano con i permessi di ") +
                    (root ? "root" : "questo utente")};
    const std::string why = isolation::sandbox_unavailable(chosen_bwrap(), user);
    if (why.empty())
        return {isolation::Mode::sandbox, ""};
    return {
        isolation::Mode::fallback,
        "verifica-programmi: " + why + ", quindi niente sandbox: " +
            (root ? "ogni programma gira come un utente senza privilegi, ma vede il resto del sistema e "
                    "può usare la rete"
                  : "i programmi girano con i permessi di questo utente, possono leggere e cambiare i suoi "
                    "file e usare la rete")};
}

// As root, a command given with --run runs as the worker's own user, as
// every program does: one with a word that this user cannot reach is not
// run, and the report says why. A program of one file is copied where the
// user reaches it instead.
void refuse_unreachable_commands(Found& found, uid_t user)
{
    for (auto command = found.commands.begin(); command != found.commands.end();) {
        const std::vector<std::string>& words = command->second;
        std::string closed;
        for (std::size_t i = 0; words.size() > 1 && i < words.size() && closed.empty(); ++i) {
            fs::path path = words[i];
            if (i == 0 && words[i].find('/') == std::string::npos) {
                const char* folders = std::getenv("PATH");
                std::istringstream list(folders != nullptr ? folders : "/usr/bin:/bin");
                for (std::string folder; std::getline(list, folder, ':');)
                    if (!folder.empty() && ::access((fs::path(folder) / words[i]).c_str(), X_OK) == 0) {
                        path = fs::path(folder) / words[i];
                        break;
                    }
            }
            std::error_code error;
            if (path.is_absolute() && fs::exists(path, error) &&
                !isolation::reaches(user, path, i == 0 ? R_OK | X_OK : R_OK))
                closed = path.string();
        }
        if (closed.empty()) {
            ++command;
            continue;
        }
        found.missing[command->first] =
            "non si prova: come root ogni programma gira come un utente senza privilegi, che non raggiunge " +
            closed + " (lo raggiunge se è aperto a tutti, con ogni cartella sopra)";
        command = found.commands.erase(command);
    }
}

harness::grading::ProgramsUnderTest programs_under_test(const Options& options, const Found& found)
{
    harness::grading::ProgramsUnderTest programs;
    programs.folder = fs::absolute(options.folder).lexically_normal();
    // A program not asked for, or missing, has no command: its cases know it is not there.
    for (const std::string& name : program_names())
        programs.commands[name] = {};
    for (const auto& [name, words] : found.commands)
        programs.commands[name] = words;
    programs.support = grader::support_folder();
    programs.time_scale = options.time_scale;
    programs.keep_folders = options.keep;
    return programs;
}

// --- A worker: runs the cases it is given and tells each event ------------

// A passed check is only counted: its bytes need not cross the pipe.
Check lightened(const Check& check)
{
    if (!check.passed)
        return check;
    Check light;
    light.test = check.test;
    light.choice = check.choice;
    light.label = check.label;
    light.passed = true;
    light.not_run = check.not_run;
    light.unmet = check.unmet;
    if (check.given) {
        light.given = Given{};
        light.given->program = check.given->program;
        light.given->folder = check.given->folder;
    }
    return light;
}

class Teller : public ::testing::EmptyTestEventListener {
public:
    explicit Teller(std::FILE* to) : to_(to) {}

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        current_ = std::string(info.test_suite_name()) + "." + info.name();
        skip_reason_.clear();
        failure_.clear();
    }

    void OnTestPartResult(const ::testing::TestPartResult& part) override
    {
        // Only for a case that stops before any check of its own says why.
        std::string message = part.message();
        message = message.substr(0, message.find('\n'));
        if (part.skipped() && skip_reason_.empty())
            skip_reason_ = message;
        else if (part.failed() && failure_.empty())
            failure_ = message;
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        CaseEnd end;
        end.test = current_;
        end.ending = info.result()->Skipped()  ? Ending::skipped
                     : info.result()->Failed() ? Ending::failed
                                               : Ending::passed;
        end.skip_reason = skip_reason_;
        end.unrecorded_failure = failure_;
        write_event(to_, Event{.check = std::nullopt, .end = end});
    }

    const std::string& current() const
    {
        return current_;
    }

private:
    std::FILE* to_;
    std::string current_;
    std::string skip_reason_;
    std::string failure_;
};

int work(const Options& options, Found found, const char* self)
{
    std::ifstream list(*options.worker_cases);
    std::string filter = "--gtest_filter=";
    for (std::string name; std::getline(list, name);)
        filter += name + ":";
    std::FILE* to = ::fdopen(report_fd, "w");
    if (to == nullptr)
        return status_trouble;
    const isolation::Mode mode = mode_named(options.worker_isolation);
    std::optional<uid_t> user;
    if (options.worker_user && mode != isolation::Mode::none)
        user = *options.worker_user;
    if (user)
        refuse_unreachable_commands(found, *user);
    harness::grading::use_programs(programs_under_test(options, found));
    if (mode != isolation::Mode::none) {
        // The worker's TMPDIR is in the grader's own folder.
        const char* tmpdir = std::getenv("TMPDIR");
        const fs::path grader_folder = fs::path(tmpdir != nullptr ? tmpdir : "/tmp").parent_path();
        isolation::use(isolation::grader_setting(mode, chosen_bwrap(), user, fs::absolute(options.folder),
                                                 grader_folder));
    }

    std::vector<std::string> words = {self, filter, "--gtest_color=no"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    int argc = static_cast<int>(argv.size());
    ::testing::InitGoogleTest(&argc, argv.data());
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto* teller = new Teller(to);
    listeners.Append(teller);  // GoogleTest owns its listeners
    harness::grading::set_recorder([to, teller](const Check& check) {
        Check told = lightened(check);
        told.test = teller->current();
        write_event(to, Event{.check = told, .end = std::nullopt});
    });
    if (RUN_ALL_TESTS() != 0) {
        // Failures are in the events; the grader decides what they mean.
    }
    std::fclose(to);
    return status_passed;
}

// --- The grader: hands the cases out to workers and gathers the events ---

// Whether a case's name is one that --cases asks for: any of the patterns
// that have no - before them (all, if none has), and none of those that do.
bool asked_for(const std::string& name, const std::vector<std::string>& patterns)
{
    bool any_positive = false;
    bool matched = false;
    for (const std::string& pattern : patterns) {
        const bool negative = pattern.starts_with('-');
        const std::string glob = negative ? pattern.substr(1) : pattern;
        const bool match = ::fnmatch(glob.c_str(), name.c_str(), 0) == 0;
        if (negative && match)
            return false;
        any_positive = any_positive || !negative;
        matched = matched || (!negative && match);
    }
    return matched || !any_positive;
}

std::vector<std::string> cases_to_run(bool long_cases, const std::vector<std::string>& patterns)
{
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            if (name.starts_with("DISABLED_") || name.find(".DISABLED_") != std::string::npos ||
                name.find("/DISABLED_") != std::string::npos)
                continue;
            const bool slow = std::any_of(slow_cases.begin(), slow_cases.end(), [&](const std::string& part) {
                return name.find(part) != std::string::npos;
            });
            if ((!slow || long_cases) && asked_for(name, patterns))
                names.push_back(name);
        }
    }
    return names;
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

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
    // As root under isolation, `users` has one user for each of the jobs.
    Pool(std::vector<std::string> args, fs::path root, int jobs, isolation::Mode mode,
         std::vector<uid_t> users)
        : args_(std::move(args)), root_(std::move(root)), jobs_(jobs), mode_(mode), users_(std::move(users)),
          busy_(static_cast<std::size_t>(jobs), false)
    {
    }

    // Every case run once, in chunks handed out as workers come free.
    std::vector<Event> run(const std::vector<std::string>& cases)
    {
        const std::size_t chunk =
            std::max<std::size_t>(1, cases.size() / (static_cast<std::size_t>(jobs_) * 6));
        std::vector<std::vector<std::string>> chunks;
        for (std::size_t at = 0; at < cases.size(); at += chunk)
            chunks.emplace_back(cases.begin() + static_cast<long>(at),
                                cases.begin() + static_cast<long>(std::min(cases.size(), at + chunk)));
        std::vector<Event> events;
        std::vector<Worker> running;
        std::size_t next = 0;
        while (next < chunks.size() || !running.empty()) {
            while (next < chunks.size() && static_cast<int>(running.size()) < jobs_)
                running.push_back(start(chunks[next++]));
            std::vector<pollfd> watched;
            for (const Worker& worker : running)
                watched.push_back({worker.from, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
                throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
            for (std::size_t i = watched.size(); i-- > 0;) {
                if (watched[i].revents == 0)
                    continue;
                Worker& worker = running[i];
                char buffer[65536];
                const ssize_t got = ::read(worker.from, buffer, sizeof buffer);
                if (got > 0) {
                    worker.bytes.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (std::vector<std::string> left = finish(worker, events); !left.empty())
                    chunks.push_back(std::move(left));
                busy_[worker.slot] = false;
                running.erase(running.begin() + static_cast<long>(i));
            }
        }
        return events;
    }

private:
    Worker start(const std::vector<std::string>& cases)
    {
        Worker worker;
        worker.cases = cases;
        worker.slot = static_cast<std::size_t>(std::find(busy_.begin(), busy_.end(), false) - busy_.begin());
        busy_[worker.slot] = true;
        const fs::path folder = root_ / ("lavoro-" + std::to_string(++started_));
        fs::create_directory(folder);
        // Open to all, for the runs that a root grader makes as an unprivileged user.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        const fs::path list = folder.string() + ".casi";
        {
            std::ofstream out(list);
            for (const std::string& name : cases)
                out << name << '\n';
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        const std::string self = own_path().string();
        std::vector<std::string> words = {self, "--lavoro-interno", list.string(), "--isolamento-interno",
                                          name_of(mode_)};
        if (!users_.empty())
            words.insert(words.end(), {"--utente-interno", std::to_string(users_.at(worker.slot))});
        words.insert(words.end(), args_.begin(), args_.end());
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
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(self.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        worker.pid = pid;
        worker.from = ends[0];
        return worker;
    }

    static std::vector<std::string> finish(Worker& worker, std::vector<Event>& events)
    {
        ::close(worker.from);
        int status = 0;
        ::waitpid(worker.pid, &status, 0);
        std::set<std::string> ended;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
            ::fmemopen(worker.bytes.data(), worker.bytes.size(), "r"), &std::fclose);
        try {
            if (!worker.bytes.empty() && stream)
                while (std::optional<Event> event = read_event(stream.get())) {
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
                (WIFSIGNALED(status) ? " (segnale " + std::to_string(WTERMSIG(status)) + ")"
                                     : std::string()) +
                (last.empty() ? "" : ": " + last);
            events.push_back(Event{.check = std::nullopt, .end = end});
        }
        return left;
    }

    std::vector<std::string> args_;
    fs::path root_;
    int jobs_;
    isolation::Mode mode_;
    std::vector<uid_t> users_;
    std::vector<bool> busy_;
    int started_ = 0;
};

// The grader's own folder, in $TMPDIR. As root, the workers' users must
// reach it: where $TMPDIR is closed to them (a build tree in a folder of
// mode 0700), it is in /tmp instead.
fs::path make_root(std::optional<uid_t> user)
{
    const char* tmpdir = std::getenv("TMPDIR");
    fs::path folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : P_tmpdir;
    if (user && !isolation::reaches(*user, folder, X_OK))
        folder = P_tmpdir;
    std::string pattern = (folder / "verifica-programmi-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("non riesco a creare una cartella di lavoro in " +
                                 fs::path(pattern).parent_path().string() + ": " + std::strerror(errno));
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

// The report's own words for a terminal that is not UTF-8: the accented
// letters of Italian written as their letter and an apostrophe, as on a
// keyboard without them. The programs' bytes are already \xNN there.
std::string in_ascii(const std::string& text)
{
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"à", "a'"}, {"è", "e'"}, {"é", "e'"}, {"ì", "i'"},
        {"ò", "o'"}, {"ù", "u'"}, {"Ù", "U'"}, {"«", "\""}, {"»", "\""}, {"…", "..."},
    };
    std::string ascii = text;
    for (const auto& [letter, plain] : letters)
        for (std::size_t at = 0; (at = ascii.find(letter, at)) != std::string::npos; at += plain.size())
            ascii.replace(at, letter.size(), plain);
    return ascii;
}

Alphabet alphabet_of(const Options& options)
{
    if (options.ascii.value_or(false))
        return Alphabet::ascii;
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8" ? Alphabet::utf8 : Alphabet::ascii;
}

// Standard output written in full, or a line on standard error that says
// it was not.
bool output_written()
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    std::cerr << "verifica-programmi: non riesco a scrivere sull'uscita standard\n";
    return false;
}

int grade(const Options& options, const std::vector<std::string>& args, const char* self)
{
    std::error_code error;
    if (!fs::is_directory(options.folder, error)) {
        if (fs::exists(options.folder, error))
            std::cerr << "verifica-programmi: " << options.folder.string() << " non è una cartella\n";
        else
            std::cerr << "verifica-programmi: la cartella " << options.folder.string() << " non c'è\n";
        return status_trouble;
    }
    Found found = find_programs(options);
    if (!fs::is_directory(grader::support_folder(), error)) {
        std::cerr << "verifica-programmi: mancano i file di supporto dei casi, in "
                  << grader::support_folder() << "\n";
        return status_trouble;
    }
    // Every file the grader writes is tried before the first case runs.
    if (options.junit) {
        const int fd = ::open(options.junit->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::cerr << "verifica-programmi: non riesco a scrivere " << options.junit->string() << "\n";
            return status_trouble;
        }
        ::close(fd);
    }
    const int jobs = options.jobs > 0 ? options.jobs : cores();
    // As root, each worker runs its programs as a user of its own.
    std::optional<isolation::WorkerUsers> users;
    if (!options.no_isolation && ::geteuid() == 0)
        users.emplace(jobs);
    const Isolation isolation =
        isolation_of(options, users ? std::optional<uid_t>((*users)[0]) : std::nullopt);
    std::vector<uid_t> worker_users;
    for (int job = 0; users && job < jobs; ++job)
        worker_users.push_back((*users)[static_cast<std::size_t>(job)]);
    if (!worker_users.empty())
        refuse_unreachable_commands(found, worker_users.front());
    Setting setting;
    setting.alphabet = alphabet_of(options);
    setting.extra = options.extra;
    setting.strict = options.strict;
    setting.folder = options.folder.string();
    setting.programs = options.programs.empty() ? program_names() : options.programs;
    setting.found = &found;

    std::vector<std::string> words = {self};
    int argc = 1;
    std::vector<char*> argv = {words[0].data()};
    ::testing::InitGoogleTest(&argc, argv.data());
    const std::vector<std::string> names = cases_to_run(options.long_cases, options.case_patterns);

    const fs::path root =
        make_root(worker_users.empty() ? std::nullopt : std::optional(worker_users.front()));
    // The grader's folder goes whatever happens, but for the folders kept.
    struct Removed {
        fs::path folder;
        bool whole = true;
        ~Removed()
        {
            if (whole)
                harness::remove_tree(folder);
        }
    } removed{root};
    Pool pool(args, root, jobs, isolation.mode, worker_users);
    std::vector<Case> cases = cases_of(pool.run(names), found);
    // In the order the cases are listed, whichever worker ran them first.
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < names.size(); ++i)
        place[names[i]] = i;
    std::stable_sort(cases.begin(), cases.end(),
                     [&](const Case& a, const Case& b) { return place[a.test] < place[b.test]; });
    // A case that runs a program not asked for says nothing of the others
    // it runs; one that runs a missing program is not run for any of them.
    const auto asked = [&](const std::string& name) {
        return std::find(setting.programs.begin(), setting.programs.end(), name) != setting.programs.end();
    };
    std::set<std::string> not_asked;
    std::set<std::string> with_missing;
    for (const Case& c : cases) {
        if (!c.program.empty() && !asked(c.program))
            not_asked.insert(c.test);
        else if (found.missing.contains(c.program))
            with_missing.insert(c.test);
    }
    // A case with no program to blame is the grader's own error, and stays.
    for (const Case& c : cases)
        if (not_asked.contains(c.test) && asked(c.program))
            ++setting.left_out[c.program];
    std::erase_if(cases, [&](const Case& c) { return not_asked.contains(c.test); });
    for (Case& c : cases)
        c.not_run = c.not_run || with_missing.contains(c.test);

    // A failing required case runs a second time: one that does not fail
    // the same way again is not to be trusted. A few of them are enough to
    // tell a program whose results change, those stopped by time or by a
    // signal first, where a second run is likeliest to differ.
    constexpr std::size_t cases_run_again = 12;
    std::vector<const Case*> failing;
    for (const Case& c : cases)
        if (fails_required(c) || (options.strict && fails_choice(c)))
            failing.push_back(&c);
    std::stable_partition(failing.begin(), failing.end(), [](const Case* c) {
        return std::any_of(c->checks.begin(), c->checks.end(), [](const Check& check) {
            return !check.passed && (check.signal != 0 || check.stopped != Stopped::no);
        });
    });
    std::set<std::string> again;
    for (const Case* c : failing)
        if (again.size() < cases_run_again)
            again.insert(c->test);
    if (!again.empty()) {
        const std::vector<Case> second =
            cases_of(pool.run(std::vector<std::string>(again.begin(), again.end())), found);
        for (Case& c : cases) {
            if (!again.contains(c.test))
                continue;
            const auto other = std::find_if(second.begin(), second.end(), [&](const Case& s) {
                return s.test == c.test && s.program == c.program;
            });
            const auto failures = [&](const Case& x) {
                std::string key = fails_required(x) ? "f" : "p";
                for (const Check* check : failing_checks(x, false))
                    key += check->label + '\0' + check->actual + '\0';
                return key;
            };
            c.outcome_changed = other == second.end() || failures(*other) != failures(c);
        }
    }

    bool failed = !found.missing.empty();
    std::set<fs::path> kept;
    for (Case& c : cases) {
        const bool failing = fails_required(c) || (options.strict && fails_choice(c));
        failed = failed || failing;
        if (!options.keep || !(failing || (options.extra && fails_choice(c))))
            continue;
        for (const Check& check : c.checks)
            if (!check.passed && check.given && !check.given->folder.empty()) {
                c.kept_folder = check.given->folder.string();
                kept.insert(check.given->folder);
                break;
            }
    }
    const std::string text = (isolation.line.empty() ? "" : isolation.line + "\n") + report(cases, setting);
    std::cout << (setting.alphabet == Alphabet::ascii ? in_ascii(text) : text);
    // Each case the grader could not make says why where a developer looks.
    bool trouble = false;
    for (const Case& c : cases)
        if (grader_error(c)) {
            trouble = true;
            std::cerr << "verifica-programmi: il caso " << c.test
                      << " non si è potuto provare: " << c.unrecorded_failure << "\n";
        }
    if (options.junit) {
        std::ofstream out(*options.junit, std::ios::binary);
        out << junit(cases, setting);
        out.close();
        if (!out) {
            std::cerr << "verifica-programmi: non riesco a scrivere " << options.junit->string() << "\n";
            return status_trouble;
        }
    }
    if (!kept.empty()) {
        removed.whole = false;
        // Only the folders of the failing cases stay.
        for (const auto& worker : fs::directory_iterator(root, error)) {
            if (!worker.is_directory(error)) {
                fs::remove(worker.path(), error);
                continue;
            }
            for (const auto& folder : fs::directory_iterator(worker.path(), error))
                if (!kept.contains(folder.path()))
                    harness::remove_tree(folder.path());
            fs::remove(worker.path(), error);  // only if nothing of it is kept
        }
        std::cout << "le cartelle dei casi non superati restano in " << root.string() << "\n";
    }
    if (!output_written() || trouble)
        return status_trouble;
    return failed ? status_failed : status_passed;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const Options options = parse_options(args);
        if (options.help) {
            std::cout << usage_text();
            return output_written() ? status_passed : status_trouble;
        }
        if (options.version) {
            std::cout << "verifica-programmi " PROJECT_VERSION "\n";
            return output_written() ? status_passed : status_trouble;
        }
        const Found found = find_programs(options);
        if (options.worker_cases) {
            return work(options, found, argv[0]);
        }
        return grade(options, args, argv[0]);
    } catch (const UsageError& error) {
        std::cerr << "verifica-programmi: " << error.what() << "\n"
                  << "Prova «verifica-programmi --help» per sapere di più.\n";
        return status_trouble;
    } catch (const std::exception& error) {
        std::cerr << "verifica-programmi: " << error.what() << "\n";
        return status_trouble;
    }
}
