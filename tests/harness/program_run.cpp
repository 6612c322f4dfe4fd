#include "program_run.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "checks.hpp"
#include "isolation.hpp"
#include "scratch_tree.hpp"

namespace fs = std::filesystem;

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A working folder: the one given, or a fresh one removed when the run is over.
struct Folder {
    std::optional<ScratchFolder> fresh;
    fs::path path;

    explicit Folder(const fs::path& given)
    {
        if (given.empty())
            fresh.emplace();
        path = given.empty() ? fresh->path : given;
    }
};

void write_file(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// What is read back of a file a run left: far above any case's, so that a
// program that fills its folder does not fill the harness's memory too.
constexpr std::size_t read_back_limit = std::size_t{128} << 20;

// Every regular file that a run left in `folder`, by its path from there,
// read back whole (what the run left closed to its owner too) up to
// read_back_limit; a file cut short there is said in `notes`. A file or
// folder that cannot be read back is an error that names it.
std::map<std::string, std::string> files_in(const fs::path& folder, std::vector<std::string>& notes)
{
    std::map<std::string, std::string> files;
    read_tree(folder, [&](const std::string& name, int fd) {
        std::string& bytes = files[name];
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail("cannot read back " + (folder / name).string());
            if (got == 0)
                break;
            const std::size_t room = read_back_limit - bytes.size();
            bytes.append(buffer, std::min(room, static_cast<std::size_t>(got)));
            struct stat status {};
            if (bytes.size() == read_back_limit && ::fstat(fd, &status) == 0 &&
                static_cast<std::uintmax_t>(status.st_size) > read_back_limit) {
                notes.push_back("il file " + name + " è di " + std::to_string(status.st_size) +
                                " byte: se ne confrontano solo i primi " +
                                std::to_string(read_back_limit >> 20) + " MiB");
                break;
            }
        }
    });
    return files;
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

Pipe make_pipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe2");
    return {ends[0], ends[1]};
}

// A connection in place of a pipe. The byte that our end is sent and never
// reads makes our close a reset: once the program has read what we wrote,
// its next read fails with ECONNRESET instead of meeting the end of input.
Pipe make_resetting_connection()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        fail("socketpair");
    const char unread = 0;
    if (::write(ends[0], &unread, 1) != 1)
        fail("write");
    return {ends[0], ends[1]};
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The words of the launcher, split at blanks.
std::vector<std::string> launcher_words()
{
    std::vector<std::string> words;
    std::istringstream line(PROGRAM_LAUNCHER);
    for (std::string word; line >> word;)
        words.push_back(word);
    return words;
}

const std::vector<std::string> launcher = launcher_words();

// The command line that starts the program, through the launcher if there
// is one. The extra environment is then the program's alone, given to the
// emulator as its -E options: in the emulator's own environment a preload
// library would be loaded into the emulator. -E takes a comma as the end
// of an entry, so an entry must have none.
std::vector<std::string> command_line(const std::vector<std::string>& launcher_used,
                                      const std::string& executable, const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment)
{
    std::vector<std::string> words = launcher_used;
    if (!launcher_used.empty()) {
        for (const auto& entry : environment) {
            if (entry.find(',') != std::string::npos)
                throw std::invalid_argument("the launcher cannot pass an entry with a comma: " + entry);
            words.insert(words.end(), {"-E", entry});
        }
    }
    const std::vector<std::string> program_words = command_words(executable);
    words.insert(words.end(), program_words.begin(), program_words.end());
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Child side: the file-size limit every child gets. Past it the signal's
// default action kills the writer, so a runaway loop fails its test instead
// of filling the disk; a run that asks for a limit of its own ignores the
// signal, so that the write fails with EFBIG and the program reports it.
constexpr rlim_t default_file_size_limit = rlim_t{4} << 30;

void limit_file_size(std::optional<rlim_t> asked)
{
    std::signal(SIGXFSZ, asked ? SIG_IGN : SIG_DFL);
    const rlimit limit{asked.value_or(default_file_size_limit), asked.value_or(default_file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(126);
    // And its processor time, far above what any case takes: a program
    // that someone else wrote may spin where no time limit looks.
    const auto seconds =
        static_cast<rlim_t>(std::chrono::duration_cast<std::chrono::seconds>(time_limit(300s)).count());
    const rlimit cpu{seconds, seconds};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0)
        ::_exit(126);
}

// Child side: the extra environment, unless a launcher or a sandbox has it
// on its command line, then every limit the run asks for (in a sandbox,
// the address space is limited for the program alone).
void prepare_child(const Run& how, const std::vector<std::string>& environment, bool sandboxed)
{
    if (launcher.empty() && !sandboxed)
        for (const auto& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
    if (how.file_mode_mask)
        ::umask(*how.file_mode_mask);
    const auto set_limit = [](int resource, std::optional<rlim_t> value) {
        const rlimit limit{value.value_or(0), value.value_or(0)};
        if (value && ::setrlimit(resource, &limit) != 0)
            ::_exit(126);
    };
    set_limit(RLIMIT_STACK, how.stack_limit);
    limit_file_size(how.file_size_limit);
    set_limit(RLIMIT_AS, sandboxed ? std::nullopt : how.address_space_limit);
}

struct User {
    uid_t uid;
    gid_t gid;
};

// Who runs the program, when not the user of the suite: as root under
// isolation, the worker's own user, in every run; otherwise, as root, the
// unprivileged user in a run that asks for it.
std::optional<User> user_of(bool unprivileged)
{
    if (const std::optional<uid_t> user = isolation::program_user())
        return User{*user, *user};
    if (unprivileged && running_as_root())
        return User{unprivileged_user, unprivileged_group};
    return std::nullopt;
}

// Child side: becomes that user, the groups first, while it may still
// change them, and the user last.
bool drop_privileges(const User& user)
{
    return isolation::become(user.uid, user.gid);
}

// The run asks for the unprivileged user, and root runs it.
bool switches_user(const Run& how)
{
    return how.unprivileged && running_as_root();
}

// The path of a command as execvp would find it.
fs::path on_path(const std::string& command)
{
    if (command.find('/') != std::string::npos)
        return command;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (::access((fs::path(folder) / command).c_str(), X_OK) == 0)
            return fs::path(folder) / command;
    return command;
}

struct Access {
    fs::path path;
    int mode;  // for access(2)
};

// What the unprivileged user must reach for the run to mean anything.
std::vector<Access> needed_by(const Run& how, const std::string& executable,
                              const std::vector<std::string>& command, std::size_t arg_count,
                              const std::vector<std::string>& environment, const fs::path& folder)
{
    std::vector<Access> needed = {{folder, R_OK | W_OK | X_OK}};
    if (command_words(executable).size() == 1)
        needed.push_back({executable, R_OK | X_OK});
    for (std::size_t i = 0; i < command.size() - arg_count; ++i)
        if (i == 0 || command[i].front() == '/')  // the launcher, its system root, the executable
            needed.push_back({on_path(command[i]), R_OK | X_OK});
    for (const auto& entry : environment)
        if (entry.starts_with("LD_PRELOAD="))
            needed.push_back({entry.substr(entry.find('=') + 1), R_OK});
    for (const auto& [name, bytes] : how.files)
        needed.push_back({folder / name, R_OK});
    if (how.input_path && !how.input_write_only)
        needed.push_back({folder / *how.input_path, R_OK});
    return needed;
}

// Asks the kernel, as the user, which paths are closed to them: access(2)
// also checks every folder on the way. For each path, the errno of its
// check, or 0 where it is open.
std::vector<int> closed_to(const User& user, const std::vector<Access>& needed)
{
    std::vector<int> errors(needed.size());  // made before the fork: the child allocates nothing
    const std::size_t size = errors.size() * sizeof(int);
    Pipe report = make_pipe();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (!drop_privileges(user))
            ::_exit(1);
        for (std::size_t i = 0; i < needed.size(); ++i)
            errors[i] = ::access(needed[i].path.c_str(), needed[i].mode) == 0 ? 0 : errno;
        ::_exit(::write(report.write_end, errors.data(), size) == static_cast<ssize_t>(size) ? 0 : 1);
    }
    close_fd(report.write_end);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(report.read_end, reinterpret_cast<char*>(errors.data()) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close_fd(report.read_end);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != size)
        throw std::runtime_error("cannot become the unprivileged user " + std::to_string(user.uid));
    return errors;
}

void check_reachable(const User& user, const std::vector<Access>& needed)
{
    const std::vector<int> errors = closed_to(user, needed);
    for (std::size_t i = 0; i < needed.size(); ++i) {
        if (errors[i] == 0)
            continue;
        const Access& closed = needed[i];
        const std::string mode = std::string((closed.mode & R_OK) != 0 ? "r" : "") +
                                 ((closed.mode & W_OK) != 0 ? "w" : "") +
                                 ((closed.mode & X_OK) != 0 ? "x" : "");
        record_unavailable({grading::Unmet::user_cannot_reach, closed.path.string()});
        throw std::runtime_error("the unprivileged user " + std::to_string(user.uid) + " has no " + mode +
                                 " access to " + closed.path.string() + " (" + std::strerror(errors[i]) +
                                 "): it and every folder above it must be open to all users");
    }
}

// Copies of programs and libraries in the scratch root, one of each file
// for the test process, removed when it ends; a crashed one leaves them
// for the fixtures to remove.
class Copies {
public:
    fs::path of(const fs::path& file)
    {
        if (const auto found = made_.find(file); found != made_.end())
            return found->second;
        if (folder_.empty()) {
            std::string pattern = (reachable_scratch_root() / "programmi-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                fail("mkdtemp");
            folder_ = pattern;
            fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        }
        const fs::path copy = folder_ / (std::to_string(made_.size()) + "-" + file.filename().string());
        fs::copy_file(file, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return made_[file] = copy;
    }
    Copies() = default;
    ~Copies()
    {
        if (!folder_.empty())
            remove_tree(folder_);
    }
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;

private:
    fs::path folder_;
    std::map<fs::path, fs::path> made_;
};

// The path itself where the user can reach it (checked once for each),
// else its copy in the scratch root.
std::string reachable(const User& user, const std::string& path, int mode)
{
    static Copies copies;
    static std::map<std::pair<uid_t, std::string>, bool> open;
    const auto key = std::make_pair(user.uid, path);
    if (!open.contains(key))
        open[key] = closed_to(user, {{path, mode}}).front() == 0;
    return open[key] ? path : copies.of(path).string();
}

// As root, what a run as another user starts or loads from where that user
// cannot reach it (a build tree in a folder closed to others) is replaced
// by its copy in the scratch root: the program (when it is one file, not a
// command), the launcher, the preload libraries, and a program under test
// that the run names as an argument (to valgrind, say).
void reach_through_copies(const User& user, std::string& executable, std::vector<std::string>& args,
                          std::vector<std::string>& environment, std::vector<std::string>& launcher_used)
{
    constexpr std::string_view preload = "LD_PRELOAD=";
    if (const std::vector<std::string> words = command_words(executable); words.size() == 1)
        executable = reachable(user, words.front(), R_OK | X_OK);
    for (std::string& arg : args)
        if (!grading::program_name(arg).empty() && command_words(arg).size() == 1)
            arg = reachable(user, command_words(arg).front(), R_OK | X_OK);
    if (!launcher_used.empty())
        launcher_used.front() = reachable(user, on_path(launcher_used.front()).string(), R_OK | X_OK);
    for (auto& entry : environment)
        if (entry.starts_with(preload))
            entry = std::string(preload) + reachable(user, entry.substr(preload.size()), R_OK);
}

// The working folder made the user's, with all it holds when `all`.
void hand_over(const fs::path& folder, const User& user, bool all)
{
    if (!(all ? give_tree(folder, user.uid, user.gid) : ::chown(folder.c_str(), user.uid, user.gid) == 0))
        fail("chown " + folder.string());
}

// The descriptors that a run as another user is given, theirs as well:
// the program may open them again by name (/dev/stdin, /dev/tty).
void hand_over(const User& user, std::initializer_list<int> fds)
{
    for (const int fd : fds)
        if (fd >= 0 && ::fchown(fd, user.uid, user.gid) != 0)
            fail("fchown");
}

// The first process of a sandbox, where the user reaches it.
std::string case_init(const std::optional<User>& user)
{
    const std::string path = support_path(HARNESS_SUPPORT_DIR) + "/case_init";
    return user ? reachable(*user, path, R_OK | X_OK) : path;
}

// Child side: replaces the process with the program; never returns.
[[noreturn]] void exec_program(const std::vector<std::string>& command, const fs::path& folder)
{
    if (::chdir(folder.c_str()) != 0)
        ::_exit(126);
    // Only the three standard descriptors, as from a shell: whatever the
    // test runner left open must not move the program's own files.
    ::close_range(3, ~0U, 0);
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Parent side: what it feeds the child and what it collects from it.
struct Exchange {
    pid_t pid = -1;
    int input = -1;       // to the child's standard input, or -1
    int output = -1;      // from the child's standard output (pipe or terminal), or -1
    int error = -1;       // from the child's standard error, or -1
    std::string pending;  // still to be written to `input`
    bool close_input_when_written = false;
    std::string out;
    std::string err;
    bool exited = false;
    int status = 0;
    isolation::Enclosure* enclosure = nullptr;  // under isolation
};

bool still_open(const Exchange& x)
{
    return x.output >= 0 || x.error >= 0 || !x.exited;
}

// Waits for something to happen, at most until `deadline`; false on timeout.
bool step(Exchange& x, Clock::time_point deadline)
{
    if (!x.exited) {
        // Seen, not reaped: the program stays a zombie until its group is
        // killed, so that its process group cannot be another's meanwhile.
        // A sandbox says how its program ended, and lives on until killed.
        siginfo_t info{};
        if (x.enclosure != nullptr && x.enclosure->sandboxed()
                ? x.enclosure->ended(x.status)
                : ::waitid(P_PID, static_cast<id_t>(x.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                      info.si_pid == x.pid) {
            x.exited = true;
            // Nothing can read any more: an open pipe must not keep us here.
            close_fd(x.input);
        }
    }
    // A run whose folder has grown too much is ended, every process of it.
    if (x.enclosure != nullptr && !x.enclosure->stopped_for_its_folder() && x.enclosure->folder_full())
        x.enclosure->stop(x.pid);
    if (x.input >= 0 && x.pending.empty() && x.close_input_when_written)
        close_fd(x.input);

    pollfd fds[3];
    nfds_t count = 0;
    if (x.output >= 0)
        fds[count++] = {x.output, POLLIN, 0};
    if (x.error >= 0)
        fds[count++] = {x.error, POLLIN, 0};
    if (x.input >= 0 && !x.pending.empty())
        fds[count++] = {x.input, POLLOUT, 0};

    if (count == 0 && x.exited)
        return true;  // nothing more to wait for
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (!x.exited)
        wait_ms = std::min<long long>(wait_ms, 10);  // look at the child again soon
    else if (x.enclosure != nullptr)
        wait_ms = std::min<long long>(wait_ms, 100);  // and at its folder
    if (::poll(fds, count, static_cast<int>(wait_ms)) < 0 && errno != EINTR)
        fail("poll");

    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == x.input) {
            const ssize_t written = ::write(x.input, x.pending.data(), x.pending.size());
            if (written > 0)
                x.pending.erase(0, static_cast<std::size_t>(written));
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                close_fd(x.input);  // the child closed its end: it reads no more
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        std::string& sink = fds[i].fd == x.error ? x.err : x.out;
        // What is kept of an output is bounded, far above any case's: the
        // rest is read and dropped.
        constexpr std::size_t kept_output = std::size_t{1} << 30;
        if (got > 0) {
            sink.append(buffer, std::min(static_cast<std::size_t>(got),
                                         kept_output - std::min(kept_output, sink.size())));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            // End of file, or EIO from a terminal whose last user has gone.
            close_fd(fds[i].fd == x.error ? x.error : x.output);
        }
    }
    return true;
}

grading::Stopped what_it_was_doing(pid_t group);

// What the current test has made so far: files it prepared in a folder,
// and the runs in each folder, which a run in the same folder after them
// needs to be repeated by hand.
struct ThisTest {
    std::string name{};
    std::map<fs::path, grading::Given> prepared{};
    std::map<fs::path, std::vector<grading::Given>> runs{};
};

ThisTest& this_test()
{
    static ThisTest current;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "";
    if (name != current.name)
        current = ThisTest{.name = name};
    return current;
}

// What this run was given besides, in a folder the test shares between
// runs: the files it prepared there and the runs before this one.
void add_what_the_folder_holds(grading::Given& given, const fs::path& shared)
{
    if (shared.empty())
        return;
    ThisTest& test = this_test();
    const grading::Given& prepared = test.prepared[shared];
    for (const auto& [name, bytes] : prepared.files)
        given.files.try_emplace(name, bytes);
    for (const auto& [name, mode] : prepared.modes)
        given.modes.try_emplace(name, mode);
    std::vector<grading::Given>& before = test.runs[shared];
    given.earlier = before;
    grading::Given alone = given;
    alone.earlier.clear();
    before.push_back(std::move(alone));
}

// How many times its time limit a run may take before it counts as not
// ending at all: slower than the limit, it only fails the choice
// time-limits.
constexpr int patience = 10;

// Waits for the run to end, at most until `deadline`: true when it ended.
// A program seen blocked reading a standard input that the harness keeps
// open, once it has been given all there is, would wait for ever: the wait
// stops there, and says so.
bool wait_for_the_end(Exchange& x, Clock::time_point deadline, bool input_kept_open, grading::Stopped& stopped)
{
    std::size_t seen_bytes = x.out.size() + x.err.size();
    auto quiet_since = Clock::now();
    while (still_open(x)) {
        if (!step(x, deadline)) {
            stopped = what_it_was_doing(x.pid);
            return false;
        }
        if (!input_kept_open || x.exited || x.input < 0 || !x.pending.empty())
            continue;
        if (x.out.size() + x.err.size() != seen_bytes) {
            seen_bytes = x.out.size() + x.err.size();
            quiet_since = Clock::now();
        } else if (Clock::now() - quiet_since > 250ms) {
            quiet_since = Clock::now();
            if (what_it_was_doing(x.pid) == grading::Stopped::waiting_for_input) {
                stopped = grading::Stopped::waiting_for_input;
                return false;
            }
        }
    }
    return true;
}

std::string mib(rlim_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// What a run is given, in the words a report shows: Italian, as the
// programs speak.
grading::Given given_of(const std::string& executable, const Run& how, bool writes_input)
{
    grading::Given given{.program = grading::program_name(executable),
                         .args = how.args,
                         .files = how.files,
                         .sizes = how.sizes,
                         .environment = how.environment};
    if (given.program.empty())
        given.program = executable;
    if (how.input_fd)
        given.input_note =
            "un descrittore già aperto dal caso: un file condiviso da più programmi, o un terminale";
    else if (how.input_path)
        given.input_note = "il file " + *how.input_path;
    else if (!how.input)
        given.input_note = "chiuso";
    if (writes_input) {
        given.input = *how.input;
        if (how.reset_input)
            given.input_note = "una connessione che, letti questi byte, dà un errore di lettura";
        else if (how.keep_input_open)
            given.input_note = "una pipe che resta aperta dopo questi byte";
    }
    auto& conditions = given.conditions;
    if (how.close_output)
        conditions.push_back("standard output chiuso");
    if (how.output_path)
        conditions.push_back("standard output su " + *how.output_path);
    if (how.address_space_limit)
        conditions.push_back("spazio di indirizzamento limitato a " + mib(*how.address_space_limit));
    if (how.file_size_limit)
        conditions.push_back("file limitati a " + std::to_string(*how.file_size_limit) + " byte");
    if (how.stack_limit)
        conditions.push_back("stack limitato a " + mib(*how.stack_limit));
    if (how.file_mode_mask) {
        char mask[8];
        std::snprintf(mask, sizeof mask, "%04o", static_cast<unsigned>(*how.file_mode_mask));
        conditions.push_back(std::string("umask ") + mask);
    }
    if (switches_user(how))
        conditions.push_back("eseguito come l'utente senza privilegi " + std::to_string(user_of(true)->uid));
    return given;
}

grading::Given given_of(const std::string& executable, const Dialogue& how)
{
    grading::Given given{.program = grading::program_name(executable), .args = how.args, .files = how.files};
    if (given.program.empty())
        given.program = executable;
    std::string answers;
    for (const Step& step : how.steps)
        answers += step.answer;
    given.input = answers;
    given.input_note = how.channel == Channel::terminal
                           ? "un terminale: ogni risposta scritta solo quando la sua domanda è sullo schermo"
                           : "una pipe: ogni risposta scritta solo quando la sua domanda è arrivata";
    if (!how.end_input)
        given.conditions.push_back("l'input resta aperto dopo l'ultima risposta");
    return given;
}

// What the processes of the group were doing when they were stopped for
// taking too long. A few looks, since a busy process may be caught between
// two slices of its time: running in any of them is busy; otherwise a read
// of standard input is a wait for input, and anything else sleep.
grading::Stopped what_it_was_doing(pid_t group)
{
    bool reading = false;
    for (int look = 0; look < 5; ++look) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            std::istringstream fields(line.substr(line.rfind(')') + 1));
            char state = '?';
            long parent = 0;
            long process_group = 0;
            fields >> state >> parent >> process_group;
            if (process_group != group || state == 'Z')
                continue;
            if (state == 'R')
                return grading::Stopped::busy;
            std::ifstream call(entry.path() / "syscall");
            long number = -1;
            std::string first_argument;
            call >> number >> first_argument;
            if ((number == SYS_read || number == SYS_readv || number == SYS_pread64) &&
                first_argument == "0x0")
                reading = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reading ? grading::Stopped::waiting_for_input : grading::Stopped::asleep;
}

// Whatever the program started goes with it: the whole process group,
// and under isolation every process of the run, wherever it went.
void kill_and_reap(Exchange& x)
{
    if (x.enclosure != nullptr && x.enclosure->sandboxed()) {
        if (!x.exited && !x.enclosure->ended(x.status))
            x.status = SIGKILL;  // as a program killed in its group
        x.enclosure->end();
    } else {
        ::kill(-x.pid, SIGKILL);
        if (!x.exited)
            ::kill(x.pid, SIGKILL);
        ::waitpid(x.pid, &x.status, 0);
        if (x.enclosure != nullptr)
            x.enclosure->end();
    }
    x.exited = true;
    close_fd(x.input);
    close_fd(x.output);
    close_fd(x.error);
}

void set_nonblocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void record_status(const Exchange& x, int& exit_status, int& signal)
{
    if (WIFEXITED(x.status))
        exit_status = WEXITSTATUS(x.status);
    else if (WIFSIGNALED(x.status))
        signal = WTERMSIG(x.status);
}

struct IgnoreSigpipe {
    IgnoreSigpipe()
    {
        std::signal(SIGPIPE, SIG_IGN);
    }
} ignore_sigpipe;  // a child that stops reading must not kill the test

}  // namespace

ScratchFolder::ScratchFolder()
{
    // As root, where a run as the unprivileged user can be given it.
    const bool reachable = running_as_root() && unprivileged_runs_unavailable().empty();
    std::string pattern =
        ((reachable ? reachable_scratch_root() : fs::temp_directory_path()) / "esecuzione-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    path = pattern;
    // As root under isolation, every scratch folder is the user's who runs
    // the programs, so that what a test puts there is theirs to reach.
    if (const std::optional<uid_t> user = isolation::program_user();
        user && ::chown(pattern.c_str(), *user, *user) != 0)
        fail("chown " + pattern);
}

ScratchFolder::~ScratchFolder()
{
    if (!keeping_folders())
        remove_tree(path);
}

fs::path prepared_file(const fs::path& folder, const std::string& name, const std::string& bytes,
                       fs::perms permissions)
{
    const fs::path path = folder / name;
    write_file(path, bytes);
    fs::permissions(path, permissions);
    grading::Given& prepared = this_test().prepared[folder];
    prepared.files[name] = bytes;
    prepared.modes[name] = static_cast<unsigned>(permissions);
    return path;
}

std::string program(std::string_view executable)
{
    return program_path(executable, PROGRAM_DIR);
}

// A file outside the working folder for what a helper reports of the run
// (the peak memory, the faults injected), removed when the run is over.
struct Report {
    std::string path;
    Report()
    {
        path = (fs::temp_directory_path() / "memoria-XXXXXX").string();
        const int fd = ::mkstemp(path.data());
        if (fd < 0)
            fail("mkstemp");
        ::close(fd);
    }
    ~Report()
    {
        ::unlink(path.c_str());
    }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    long kib() const
    {
        std::ifstream file(path);
        long value = 0;
        file >> value;
        return value;
    }

    std::string text() const
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
};

namespace {

Outcome run_program(const std::string& executable, const Run& how)
{
    refuse_a_missing_program(executable);
    Folder folder(how.folder);
    const std::optional<User> user = user_of(how.unprivileged);
    std::string started = executable;
    std::vector<std::string> args = how.args;
    std::vector<std::string> environment = how.environment;
    std::vector<std::string> launcher_used = launcher;
    if (user)
        reach_through_copies(*user, started, args, environment, launcher_used);
    // A child forked from this process would start with its high-water
    // mark: the program is started from a small helper that measures it.
    std::optional<Report> report;
    if (how.measure_memory) {
        if (through_emulator())
            throw std::logic_error("the emulator's own memory would be measured with the program's");
        report.emplace();
        if (user && ::chown(report->path.c_str(), user->uid, user->gid) != 0)
            fail("chown " + report->path);
        args.insert(args.begin(), {report->path, started});
        started = support_path(HARNESS_SUPPORT_DIR) + "/peak_memory";
        if (user)
            started = reachable(*user, started, R_OK | X_OK);
    }
    for (const auto& [name, bytes] : how.files)
        write_file(folder.path / name, bytes);
    for (const auto& [name, size] : how.sizes)
        fs::resize_file(folder.path / name, size);
    const std::vector<std::string> command = command_line(launcher_used, started, args, environment);
    if (user) {
        // The folder is the user's own, as a home folder would be; what a
        // run as the unprivileged user was given stays root's, to be read
        // only, and any other run's is the user's, as if they had made it.
        hand_over(folder.path, *user, !how.unprivileged);
        check_reachable(*user, needed_by(how, started, command, args.size(), environment, folder.path));
    }
    std::optional<isolation::Enclosure> enclosure;
    if (isolation::setting().mode != isolation::Mode::none) {
        isolation::Needs needs{.command = command,
                               .case_init = case_init(user),
                               .environment = environment,
                               .folder = folder.path,
                               .address_space = how.address_space_limit};
        if (report)
            needs.reports.emplace_back(report->path);
        for (const auto& entry : environment)
            if (entry.starts_with("FAULT_REPORT="))
                needs.reports.emplace_back(entry.substr(entry.find('=') + 1));
        if (!how.input_fd && !how.input_path && !how.input)
            needs.closed.push_back(STDIN_FILENO);
        if (how.close_output)
            needs.closed.push_back(STDOUT_FILENO);
        enclosure.emplace(std::move(needs));
    }

    const bool writes_input = how.input && !how.input_path && !how.input_fd;
    Pipe in{};
    if (writes_input)
        in = how.reset_input ? make_resetting_connection() : make_pipe();
    Pipe out = how.output_path || how.close_output ? Pipe{} : make_pipe();
    Pipe err = make_pipe();
    if (user)
        hand_over(*user, {in.read_end, out.write_end, err.write_end});

    Exchange x;
    x.pid = ::fork();
    if (x.pid < 0)
        fail("fork");
    if (x.pid == 0) {
        ::setpgid(0, 0);
        if (how.input_fd) {
            ::dup2(*how.input_fd, STDIN_FILENO);
        } else if (how.input_path) {
            const fs::path path = folder.path / *how.input_path;
            const int fd = how.input_write_only ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                                                : ::open(path.c_str(), O_RDONLY);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, STDIN_FILENO);
        } else if (how.input) {
            ::dup2(in.read_end, STDIN_FILENO);
        } else {
            ::close(STDIN_FILENO);
        }
        if (how.close_output) {
            ::close(STDOUT_FILENO);
        } else if (how.output_path) {
            const int fd = ::open(how.output_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, STDOUT_FILENO);
        } else {
            ::dup2(out.write_end, STDOUT_FILENO);
        }
        ::dup2(err.write_end, STDERR_FILENO);
        prepare_child(how, environment, enclosure && enclosure->sandboxed());
        if (user && !drop_privileges(*user))
            ::_exit(126);
        if (enclosure)
            enclosure->start();
        exec_program(command, folder.path);
    }
    ::setpgid(x.pid, x.pid);  // as the child does, whichever comes first
    if (enclosure) {
        x.enclosure = &*enclosure;
        x.pid = enclosure->started(x.pid);
    }
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);

    x.input = in.write_end;
    x.output = out.read_end;
    x.error = err.read_end;
    if (writes_input) {
        x.pending = *how.input;
        x.close_input_when_written = !how.keep_input_open;
        set_nonblocking(x.input);
    }

    Outcome result;
    result.given = given_of(executable, how, writes_input);
    result.given.folder = folder.path;
    add_what_the_folder_holds(result.given, how.folder);
    const auto started_at = Clock::now();
    result.time_limit = time_limit(how.timeout);
    result.timed_out = !wait_for_the_end(x, started_at + (how.may_not_end ? 1 : patience) * result.time_limit,
                                         writes_input && how.keep_input_open, result.stopped);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at);
    kill_and_reap(x);
    record_status(x, result.exit_status, result.signal);
    if (enclosure && enclosure->stopped_for_its_folder())
        result.given.conditions.push_back(isolation::folder_full_note());
    result.out = std::move(x.out);
    result.err = std::move(x.err);
    result.files = files_in(folder.path, result.given.conditions);
    if (report)
        result.peak_memory_kib = report->kib();
    // For whoever repeats the run by hand from the folder kept.
    if (keeping_folders() && writes_input && !how.input->empty())
        write_file(folder.path / grading::kept_input_file, *how.input);
    return result;
}

bool asks_for_faults(const Run& how)
{
    return std::any_of(how.environment.begin(), how.environment.end(), [](const std::string& entry) {
        return entry.starts_with("LD_PRELOAD=") && entry.ends_with("/libfaults.so");
    });
}

// Each line of the preload's report is a count and the fault it counts. A
// fault that never came fails the test, which could not fail for the
// reason it names; against programs of another folder, it is the program's
// way of writing, reading or closing that the preload cannot reach, and
// the case is recorded as one the harness could not make.
void expect_every_fault_injected(const std::string& report, const Outcome& result)
{
    const bool grading_others = grading::program_kind(result.given.program) != grading::ProgramKind::missing &&
                                grading::grading_other_programs();
    if (report.empty()) {
        if (!grading_others)
            ADD_FAILURE() << "the preload library of faults reported nothing: the program did not end by "
                             "exit, or ran without it";
        return;
    }
    std::istringstream lines(report);
    for (unsigned long count = 0; lines >> count;) {
        std::string fault;
        std::getline(lines, fault);
        if (count != 0)
            continue;
        if (!grading_others) {
            ADD_FAILURE() << "the preload library injected no" << fault
                          << ": the test cannot fail for the reason it names";
            continue;
        }
        const grading::Unmet unmet = fault.find("read") != std::string::npos    ? grading::Unmet::reads_unreachable
                                     : fault.find("close") != std::string::npos ? grading::Unmet::closes_unreachable
                                                                                : grading::Unmet::writes_unreachable;
        record_unavailable({unmet});
    }
}

}  // namespace

// A run with the preload library of faults has it count each fault it
// injects; a fault that was asked for and never came fails the test.
Outcome run(const std::string& executable, const Run& how)
{
    if (!asks_for_faults(how))
        return run_program(executable, how);
    const Report report;
    Run counted = how;
    counted.environment.push_back("FAULT_REPORT=" + report.path);
    if (const std::optional<User> user = user_of(how.unprivileged);
        user && ::chown(report.path.c_str(), user->uid, user->gid) != 0)
        fail("chown " + report.path);
    Outcome result = run_program(executable, counted);
    expect_every_fault_injected(report.text(), result);
    return result;
}

DialogueOutcome converse(const std::string& executable, const Dialogue& how)
{
    refuse_a_missing_program(executable);
    Folder folder(how.folder);
    for (const auto& [name, bytes] : how.files)
        write_file(folder.path / name, bytes);
    // As root under isolation, the program runs as the worker's own user.
    const std::optional<User> user = user_of(false);
    std::string started = executable;
    std::vector<std::string> args = how.args;
    std::vector<std::string> no_environment;
    std::vector<std::string> launcher_used = launcher;
    if (user)
        reach_through_copies(*user, started, args, no_environment, launcher_used);
    const std::vector<std::string> command = command_line(launcher_used, started, args, {});
    if (user) {
        hand_over(folder.path, *user, true);
        check_reachable(*user,
                        needed_by(Run{.files = how.files}, started, command, args.size(), {}, folder.path));
    }
    std::optional<isolation::Enclosure> enclosure;
    if (isolation::setting().mode != isolation::Mode::none)
        enclosure.emplace(isolation::Needs{.command = command,
                                           .case_init = case_init(user),
                                           .folder = folder.path,
                                           .terminal = how.channel == Channel::terminal});
    Exchange x;
    Pipe err = make_pipe();
    if (user)
        hand_over(*user, {err.write_end});

    if (how.channel == Channel::terminal) {
        int controller = -1;
        int terminal = -1;
        if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
            fail("openpty");
        // The bytes compared must be the program's own: no echo of what is
        // typed (unless asked for), and no line end turned into carriage
        // return and line feed.
        if (user)
            hand_over(*user, {terminal});
        termios mode{};
        ::tcgetattr(terminal, &mode);
        if (!how.echo)
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(terminal, TCSANOW, &mode);

        x.pid = ::fork();
        if (x.pid < 0)
            fail("fork");
        if (x.pid == 0) {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(err.write_end, STDERR_FILENO);
            ::close(controller);
            ::close(terminal);
            limit_file_size(std::nullopt);
            if (user && !drop_privileges(*user))
                ::_exit(126);
            if (enclosure)
                enclosure->start();
            exec_program(command, folder.path);
        }
        if (enclosure) {
            x.enclosure = &*enclosure;
            x.pid = enclosure->started(x.pid);
        }
        ::close(terminal);
        x.input = ::fcntl(controller, F_DUPFD_CLOEXEC, 0);
        x.output = controller;
        ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    } else {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        if (user)
            hand_over(*user, {in.read_end, out.write_end});
        x.pid = ::fork();
        if (x.pid < 0)
            fail("fork");
        if (x.pid == 0) {
            ::setpgid(0, 0);
            ::dup2(in.read_end, STDIN_FILENO);
            ::dup2(out.write_end, STDOUT_FILENO);
            ::dup2(err.write_end, STDERR_FILENO);
            limit_file_size(std::nullopt);
            if (user && !drop_privileges(*user))
                ::_exit(126);
            if (enclosure)
                enclosure->start();
            exec_program(command, folder.path);
        }
        ::setpgid(x.pid, x.pid);
        if (enclosure) {
            x.enclosure = &*enclosure;
            x.pid = enclosure->started(x.pid);
        }
        close_fd(in.read_end);
        close_fd(out.write_end);
        x.input = in.write_end;
        x.output = out.read_end;
    }
    close_fd(err.write_end);
    x.error = err.read_end;
    set_nonblocking(x.input);

    DialogueOutcome result;
    result.given = given_of(executable, how);
    result.given.folder = folder.path;
    add_what_the_folder_holds(result.given, how.folder);
    result.channel = how.channel;
    const auto started_at = Clock::now();
    result.time_limit = time_limit(how.timeout);
    const auto deadline = started_at + patience * result.time_limit;
    std::size_t matched_up_to = 0;
    for (std::size_t i = 0; i < how.steps.size() && result.stalled_step < 0; ++i) {
        const Step& next = how.steps[i];
        std::size_t found = std::string::npos;
        std::size_t seen_bytes = x.out.size();
        auto quiet_since = Clock::now();
        while ((found = x.out.find(next.prompt, matched_up_to)) == std::string::npos) {
            // A program that waits for its answer has written its prompt
            // before the wait, so what it wrote is all here once it reads:
            // one that reads with the prompt still missing has stalled the
            // dialogue, and waiting out the time limit would show no more.
            if (x.out.size() != seen_bytes) {
                seen_bytes = x.out.size();
                quiet_since = Clock::now();
            } else if (Clock::now() - quiet_since > 250ms) {
                quiet_since = Clock::now();
                if (what_it_was_doing(x.pid) == grading::Stopped::waiting_for_input) {
                    while (x.output >= 0 && step(x, std::min(deadline, Clock::now() + 20ms)) &&
                           x.out.size() != seen_bytes)
                        seen_bytes = x.out.size();
                    if (x.out.find(next.prompt, matched_up_to) == std::string::npos) {
                        result.stalled_step = static_cast<int>(i);
                        result.awaited = next.prompt;
                        result.stopped = grading::Stopped::waiting_for_input;
                        break;
                    }
                    continue;
                }
            }
            if (!still_open(x) || x.output < 0 || !step(x, deadline)) {
                result.stalled_step = static_cast<int>(i);
                result.awaited = next.prompt;
                result.timed_out = Clock::now() >= deadline;
                if (result.timed_out)
                    result.stopped = what_it_was_doing(x.pid);
                break;
            }
        }
        if (found == std::string::npos)
            break;
        matched_up_to = found + next.prompt.size();
        x.pending += next.answer;
    }
    if (result.stalled_step < 0) {
        if (how.end_input) {
            if (how.channel == Channel::terminal) {
                x.pending += "\x04";  // ^D: end of input, after any answer still queued
                x.close_input_when_written = false;
            } else {
                x.close_input_when_written = true;
            }
        }
        result.timed_out = !wait_for_the_end(x, deadline, !how.end_input, result.stopped);
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at);
    kill_and_reap(x);
    record_status(x, result.exit_status, result.signal);
    if (enclosure && enclosure->stopped_for_its_folder())
        result.given.conditions.push_back(isolation::folder_full_note());
    result.transcript = std::move(x.out);
    result.err = std::move(x.err);
    result.files = files_in(folder.path, result.given.conditions);
    return result;
}

std::string escaped(std::string_view bytes)
{
    std::string text;
    for (const unsigned char c : bytes) {
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    constexpr std::size_t context = 40;
    const std::size_t from = at > context ? at - context : 0;
    auto window = [&](std::string_view side) {
        if (from >= side.size())
            return std::string("(ends here)");
        return escaped(side.substr(from, 2 * context + (at - from)));
    };
    return ::testing::AssertionFailure()
           << "bytes differ at offset " << at << " (expected " << expected.size() << " bytes, got "
           << actual.size() << ")\n  from offset " << from << ":\n  expected: \"" << window(expected)
           << "\"\n  actual:   \"" << window(actual) << "\"";
}

bool through_emulator()
{
    // From the words as compiled in, not from `launcher`: tests ask this
    // while their own globals are set up, maybe before `launcher` is.
    return std::string_view(PROGRAM_LAUNCHER).find_first_not_of(' ') != std::string_view::npos;
}

std::size_t program_pointer_bytes()
{
    if (!through_emulator())
        return sizeof(void*);
    // Byte 4 of an ELF header: 1 for a 32-bit program, 2 for a 64-bit one.
    // The cross build is made before the tests, so the program is there.
    std::ifstream file(program("sillabix.x"), std::ios::binary);
    char header[5] = {};
    if (!file.read(header, sizeof header) || std::string_view(header, 4) != "\177ELF")
        throw std::runtime_error("sillabix.x is not an ELF program");
    return header[4] == 1 ? 4 : 8;
}

::testing::AssertionResult same_files(const std::map<std::string, std::string>& expected,
                                      const std::map<std::string, std::string>& actual)
{
    const auto names = [](const std::map<std::string, std::string>& files) {
        std::string list;
        for (const auto& [name, bytes] : files)
            list += " " + name;
        return list;
    };
    if (names(expected) != names(actual))
        return ::testing::AssertionFailure()
               << "files expected:" << names(expected) << "\n  files found:" << names(actual);
    for (const auto& [name, bytes] : expected) {
        auto verdict = same_bytes(bytes, actual.at(name));
        if (!verdict)
            return verdict << "\n  in file " << name;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> faults(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment = {"LD_PRELOAD=" + support_path(HARNESS_SUPPORT_DIR) +
                                            "/libfaults.so"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    // The sanitizer's runtime wants to be the first library, unless told
    // not to look; the options the suite runs with are kept.
    if (address_sanitizer_build) {
        const char* options = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
                              ":verify_asan_link_order=0");
    }
    return environment;
}

std::vector<std::string> failing_malloc(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment = {"LD_PRELOAD=" + support_path(HARNESS_SUPPORT_DIR) +
                                            "/libfailing_malloc.so"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

Unavailable memory_limits_unavailable(const Run& how)
{
    const bool limited = how.address_space_limit.has_value();
    const bool malloc_fails =
        std::any_of(how.environment.begin(), how.environment.end(), [](const auto& entry) {
            return entry.find("/libfailing_malloc.so") != std::string::npos;
        });
    if ((limited || malloc_fails) && address_sanitizer_build)
        return {grading::Unmet::sanitizer_allocator};
    if (limited && through_emulator())
        return {grading::Unmet::emulator_address_space};
    if (how.measure_memory && through_emulator())
        return {grading::Unmet::emulator_memory};
    return {};
}

std::ostream& operator<<(std::ostream& out, const Unavailable& unavailable)
{
    const std::string user = "the unprivileged user " + std::to_string(unprivileged_user);
    switch (unavailable.why) {
    case grading::Unmet::no:
        break;
    case grading::Unmet::preload_needs_dynamic_native:
        out << "a preload library takes effect only in a dynamically linked program of this machine";
        break;
    case grading::Unmet::memory_of_a_command:
        out << "the memory of a program started through a command is its interpreter's too";
        break;
    case grading::Unmet::command_as_unprivileged:
        out << "as root, a command is not run as " << user << ": what it starts may be out of that user's reach";
        break;
    case grading::Unmet::memcheck_needs_dynamic_native:
        out << "memcheck is run on dynamically linked programs of this machine only";
        break;
    case grading::Unmet::valgrind_missing:
        out << "valgrind is not installed";
        break;
    case grading::Unmet::valgrind_sanitized:
        out << "valgrind does not run sanitized programs";
        break;
    case grading::Unmet::valgrind_emulated:
        out << "valgrind cannot look inside a program run by an emulator";
        break;
    case grading::Unmet::sanitizer_allocator:
        out << "the sanitizer's allocator cannot be replaced, nor its address space limited";
        break;
    case grading::Unmet::emulator_address_space:
        out << "the emulator's own mappings count against the address space limit";
        break;
    case grading::Unmet::emulator_memory:
        out << "the emulator's own memory would be measured with the program's";
        break;
    case grading::Unmet::no_unprivileged_user:
        out << "there is no user " << unprivileged_user
            << " to run the permission cases as: add nobody, with uid and gid 65534, or run the tests as an "
               "ordinary user";
        break;
    case grading::Unmet::tmp_not_sticky:
        out << P_tmpdir << " is not a folder of mode 1777, and " << user
            << " must reach the scratch root there: chmod 1777 " << P_tmpdir
            << ", or run the tests as an ordinary user";
        break;
    case grading::Unmet::tmp_noexec:
        out << P_tmpdir << " is mounted noexec, so the programs copied there for " << user
            << " cannot run: mount -o remount,exec " << P_tmpdir << ", or run the tests as an ordinary user";
        break;
    case grading::Unmet::scratch_root_unusable:
        out << "the scratch root cannot be used";
        break;
    case grading::Unmet::writes_unreachable:
        out << "the preload library's write is never called by this program";
        break;
    case grading::Unmet::reads_unreachable:
        out << "the preload library's read is never called by this program";
        break;
    case grading::Unmet::closes_unreachable:
        out << "the preload library's close is never called by this program";
        break;
    case grading::Unmet::user_cannot_reach:
        out << user << " cannot reach a path of the run";
        break;
    }
    if (!unavailable.detail.empty())
        out << ": " << unavailable.detail;
    return out;
}

void record_unavailable(const Unavailable& unavailable)
{
    record({.label = "program", .bytes = false, .actual = unavailable.detail, .unmet = unavailable.why});
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

namespace {

fs::path scratch_root_path()
{
    return fs::path(P_tmpdir) / HARNESS_SCRATCH_ROOT_NAME;
}

// The scratch root made, or why it cannot be. /tmp is open to all and
// sticky, so the root, once ours, stays ours.
Unavailable make_scratch_root()
{
    const std::string tmp = P_tmpdir;
    struct stat status {};
    if (::stat(tmp.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & 07777) != 01777)
        return {grading::Unmet::tmp_not_sticky};
    struct statvfs mount {};
    if (::statvfs(tmp.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0)
        return {grading::Unmet::tmp_noexec};
    const fs::path root = scratch_root_path();
    const Unavailable unusable{grading::Unmet::scratch_root_unusable};
    if (::mkdir(root.c_str(), 0711) != 0 && errno != EEXIST)
        return {unusable.why, "cannot make " + root.string() + ": " + std::strerror(errno)};
    if (::lstat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return {unusable.why, root.string() + " is not a folder of this user's: remove it"};
    if (::chmod(root.c_str(), 0711) != 0)
        return {unusable.why, "cannot open " + root.string() + " to all: " + std::strerror(errno)};
    return {};
}

const Unavailable& scratch_root_unavailable()
{
    static const Unavailable why = make_scratch_root();
    return why;
}

}  // namespace

fs::path reachable_scratch_root()
{
    if (!scratch_root_unavailable().empty()) {
        std::ostringstream why;
        why << scratch_root_unavailable();
        throw std::runtime_error(why.str());
    }
    return scratch_root_path();
}

Unavailable unprivileged_runs_unavailable()
{
    if (!running_as_root())
        return {};
    if (::getpwuid(unprivileged_user) == nullptr)
        return {grading::Unmet::no_unprivileged_user};
    return scratch_root_unavailable();
}

}  // namespace harness
