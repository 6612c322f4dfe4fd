#include "isolation.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "argv.hpp"
#include "failed.hpp"
#include "folders.hpp"
#include "scratch_tree.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace harness::isolation {
namespace {

Setting& chosen()
{
    static Setting current;
    return current;
}

// The options of every sandbox: a namespace of its own for everything
// (no network, not even the machine's loopback), no user namespace inside
// it, bubblewrap's child ended with bubblewrap and bubblewrap with its
// parent, the program's own first process as PID 1, and the file system
// read-only with /dev and /proc of its own. A run on a terminal keeps the
// session that the harness made for it, whose controlling terminal is the
// run's own; any other starts a session with none.
std::vector<std::string> base_words(const std::string& bwrap, bool terminal)
{
    std::vector<std::string> words = {
        bwrap, "--unshare-all", "--unshare-user", "--disable-userns", "--die-with-parent", "--as-pid-1"};
    if (!terminal)
        words.push_back("--new-session");
    words.insert(words.end(), {"--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"});
    return words;
}

bool under(const fs::path& path, const fs::path& folder)
{
    auto inside = path.begin();
    for (const auto& part : folder) {
        if (inside == path.end() || *inside != part)
            return false;
        ++inside;
    }
    return true;
}

std::size_t depth(const fs::path& path)
{
    return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

fs::path real_path(const fs::path& path)
{
    std::error_code ignored;
    const fs::path found = fs::weakly_canonical(path, ignored);
    return found.empty() ? path.lexically_normal() : found;
}

bool is_folder(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

bool exists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Whether the folder is, or lies in, one that the system's programs and
// libraries live in.
bool of_the_system(const fs::path& folder)
{
    static const std::vector<fs::path> system = {"/usr",    "/bin", "/sbin", "/lib",  "/lib32", "/lib64",
                                                 "/libx32", "/etc", "/opt",  "/boot", "/var"};
    return depth(folder) <= 1 || std::any_of(system.begin(), system.end(),
                                             [&](const fs::path& each) { return under(folder, each); });
}

// The folders hidden from every run under an empty tmpfs (/tmp is the
// run's own instead), those that exist.
std::vector<fs::path> hidden_folders(const std::vector<fs::path>& besides)
{
    std::vector<fs::path> candidates = {"/home", "/root", "/run", "/var/tmp", "/tmp"};
    for (const char* variable : {"HOME", "TMPDIR"})
        if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
            candidates.emplace_back(value);
    candidates.insert(candidates.end(), besides.begin(), besides.end());
    std::vector<fs::path> hidden;
    for (const fs::path& candidate : candidates) {
        const fs::path folder = real_path(candidate);
        if (depth(folder) > 1 && !under(folder, "/proc") && !under(folder, "/dev") &&
            !under(folder, "/sys") && is_folder(folder) &&
            std::find(hidden.begin(), hidden.end(), folder) == hidden.end())
            hidden.push_back(folder);
    }
    return hidden;
}

// The processes (threads included) of this user now, as RLIMIT_NPROC
// counts them.
rlim_t tasks_of(uid_t user)
{
    rlim_t tasks = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        long real = -1;
        rlim_t threads = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Uid:"))
                real = std::strtol(line.c_str() + 4, nullptr, 10);
            else if (line.starts_with("Threads:"))
                threads = std::strtoul(line.c_str() + 8, nullptr, 10);
        }
        if (real == static_cast<long>(user))
            tasks += threads;
    }
    return tasks;
}

// As root: every process of this user, wherever it is, ended.
void kill_every_process_of(uid_t user)
{
    const pid_t killer = ::fork();
    if (killer == 0) {
        if (become(user, user))
            ::kill(-1, SIGKILL);  // all but the killer itself
        ::_exit(0);
    }
    if (killer > 0)
        while (::waitpid(killer, nullptr, 0) < 0 && errno == EINTR) {
        }
}

// Every child of this process killed, none reaped.
void kill_every_child()
{
    const pid_t self = ::getpid();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = '?';
        long parent = 0;
        fields >> state >> parent;
        if (parent == self && state != 'Z')
            ::kill(static_cast<pid_t>(std::atol(entry.path().filename().c_str())), SIGKILL);
    }
}

// This process is the reaper of whatever a run leaves: every child it
// has, and every child of theirs that comes to it, ended and reaped, until
// none is left.
void end_every_child()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        kill_every_child();
        bool reaped = false;
        pid_t child = 0;
        while ((child = ::waitpid(-1, nullptr, WNOHANG)) > 0)
            reaped = true;
        if (child < 0 && errno == ECHILD)
            return;
        if (!reaped) {
            if (std::chrono::steady_clock::now() > deadline)
                return;
            std::this_thread::sleep_for(1ms);
        }
    }
}

int pidfd_open(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

void use(const Setting& setting)
{
    chosen() = setting;
    if (setting.mode == Mode::fallback)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

const Setting& setting()
{
    return chosen();
}

std::optional<uid_t> program_user()
{
    if (chosen().mode == Mode::none || ::geteuid() != 0)
        return std::nullopt;
    return chosen().user;
}

bool become(uid_t user, gid_t group)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
}

Enclosure::Enclosure(Needs needs) : needs_(std::move(needs))
{
    const Setting& setting = chosen();
    const std::optional<uid_t> user = program_user();
    // As root, where the program's own user reaches it: $TMPDIR may be a
    // folder closed to others, as a build tree in one of mode 0700 is.
    std::string pattern =
        ((user ? reachable_scratch_root() : fs::temp_directory_path()) / "tmp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp " + pattern);
    private_tmp_ = pattern;
    if (user && ::chown(private_tmp_.c_str(), *user, *user) != 0)
        fail("chown " + private_tmp_.string());
    folder_at_start_ = tree_usage(needs_.folder, UINTMAX_MAX) + tree_usage(private_tmp_, UINTMAX_MAX);
    looked_at_ = std::chrono::steady_clock::now();

    if (setting.mode == Mode::fallback) {
        tmpdir_entry_ = "TMPDIR=" + private_tmp_.string();
        // As root the user is the worker's own; otherwise the limit comes
        // on top of what the user runs already.
        processes_ = user ? process_limit : tasks_of(::getuid()) + process_limit;
        argv_ = argv_of(needs_.command);
        return;
    }

    const fs::path folder = real_path(needs_.folder);
    const std::vector<fs::path> hidden = hidden_folders(setting.hidden);
    std::vector<fs::path> shown;
    for (const fs::path& each : setting.shown)
        shown.push_back(real_path(each));
    enum Kind { tmpfs, read_only, writable };
    struct Mount {
        fs::path at;
        Kind kind;
        fs::path from;
    };
    std::vector<Mount> mounts;
    mounts.reserve(hidden.size() + shown.size());
    for (const fs::path& each : hidden)
        mounts.push_back(each == "/tmp" ? Mount{each, writable, private_tmp_} : Mount{each, tmpfs, {}});
    for (const fs::path& each : shown)
        mounts.push_back({each, read_only, each});
    // What the run names by its path, where a hidden folder would hide it:
    // the program, the words of its command, its preload libraries.
    const auto hidden_here = [&](const fs::path& path) {
        const bool is_hidden = std::any_of(hidden.begin(), hidden.end(),
                                           [&](const fs::path& each) { return under(path, each); });
        const bool is_shown =
            std::any_of(shown.begin(), shown.end(), [&](const fs::path& each) { return under(path, each); });
        return is_hidden && !is_shown && !under(path, folder);
    };
    std::vector<std::string> named = needs_.command;
    named.push_back(needs_.case_init);
    for (const std::string& entry : needs_.environment)
        named.push_back(entry.substr(entry.find('=') + 1));
    for (const std::string& word : named) {
        if (word.empty() || word.front() != '/' || !exists(word) ||
            std::any_of(needs_.reports.begin(), needs_.reports.end(),
                        [&](const fs::path& report) { return fs::path(word) == report; }))
            continue;
        const fs::path literal = fs::path(word).lexically_normal();
        const fs::path real = real_path(literal);
        for (const fs::path& at : {real, literal})
            if (hidden_here(at))
                mounts.push_back({at, read_only, real});
    }
    mounts.push_back({folder, writable, folder});
    for (const fs::path& report : needs_.reports)
        mounts.push_back({real_path(report), writable, real_path(report)});
    // The shallower first, so that a deeper one is seen through it; at the
    // same place, a bind after a tmpfs.
    std::stable_sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) {
        return depth(a.at) != depth(b.at) ? depth(a.at) < depth(b.at) : a.kind < b.kind;
    });
    mounts.erase(std::unique(mounts.begin(), mounts.end(),
                             [](const Mount& a, const Mount& b) { return a.at == b.at && a.kind == b.kind; }),
                 mounts.end());

    words_ = base_words(setting.bwrap, needs_.terminal);
    words_.insert(words_.end(), {"--info-fd", "6"});
    for (const Mount& mount : mounts) {
        if (mount.kind == tmpfs)
            words_.insert(words_.end(), {"--tmpfs", mount.at.string()});
        else
            words_.insert(words_.end(), {mount.kind == writable ? "--bind" : "--ro-bind", mount.from.string(),
                                         mount.at.string()});
    }
    // The tmpfs folders and /dev are read-only once made: a program may
    // fill nothing but its own folder and /tmp.
    for (const Mount& mount : mounts)
        if (mount.kind == tmpfs)
            words_.insert(words_.end(), {"--remount-ro", mount.at.string()});
    words_.insert(words_.end(),
                  {"--remount-ro", "/dev", "--chdir", folder.string(), "--setenv", "TMPDIR", "/tmp"});
    words_.insert(words_.end(), {"--", needs_.case_init, "--status", "7", "--go", "8", "--stdio", "9",
                                 "--procs", std::to_string(process_limit)});
    if (needs_.address_space)
        words_.insert(words_.end(), {"--as", std::to_string(*needs_.address_space)});
    for (const int fd : needs_.closed)
        words_.insert(words_.end(), {"--closed", std::to_string(fd)});
    // The program's own environment is set by the sandbox's first process
    // just before it starts the program: a preload library acts on the
    // program alone, not on bubblewrap nor on that process.
    for (const std::string& entry : needs_.environment)
        words_.insert(words_.end(), {"--env", entry});
    words_.push_back("--");
    words_.insert(words_.end(), needs_.command.begin(), needs_.command.end());
    argv_ = argv_of(words_);
    for (int* ends : {info_, status_, go_})
        if (::pipe2(ends, O_CLOEXEC) != 0)
            fail("pipe2");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stdio_) != 0)
        fail("socketpair");
}

Enclosure::~Enclosure()
{
    if (outer_ > 0 && !over_)
        end();
    for (int* ends : {info_, status_, go_, stdio_}) {
        close_fd(ends[0]);
        close_fd(ends[1]);
    }
    close_fd(init_);
    if (!over_)
        remove_tree(private_tmp_);
}

bool Enclosure::sandboxed() const
{
    return chosen().mode == Mode::sandbox;
}

void Enclosure::start() const
{
    if (!sandboxed()) {
        ::putenv(const_cast<char*>(tmpdir_entry_.c_str()));
        const rlimit processes{processes_, processes_};
        if (::setrlimit(RLIMIT_NPROC, &processes) != 0 || ::chdir(needs_.folder.c_str()) != 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execvp(argv_[0], argv_.data());
        ::_exit(127);
    }
    // A descriptor closed for the program must stay free of anything that
    // bubblewrap opens: /dev/null holds its place, and the first process of
    // the sandbox closes it.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            ::_exit(126);
    // bubblewrap would hold whatever it is given for as long as the
    // sandbox lives: this process keeps the program's descriptors, starts
    // bubblewrap with none of them, hands them to the sandbox's first
    // process and closes its own. So they are open only where the program
    // and its children have them, and its output ends when theirs does.
    // And it goes with the harness, and bubblewrap with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const pid_t bwrap = ::fork();
    if (bwrap < 0)
        ::_exit(126);
    if (bwrap == 0) {
        // Out of the way first, then where bubblewrap and the first process
        // expect them: 6 its --info-fd, 7 the status, 8 the go, 9 the
        // program's descriptors.
        const int info = ::fcntl(info_[1], F_DUPFD, 20);
        const int status = ::fcntl(status_[1], F_DUPFD, 20);
        const int go = ::fcntl(go_[0], F_DUPFD, 20);
        const int stdio = ::fcntl(stdio_[1], F_DUPFD, 20);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (info < 0 || status < 0 || go < 0 || stdio < 0 || null < 0 || ::dup2(info, 6) != 6 ||
            ::dup2(status, 7) != 7 || ::dup2(go, 8) != 8 || ::dup2(stdio, 9) != 9)
            ::_exit(126);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        ::close_range(3, 5, 0);
        ::close_range(10, ~0U, 0);
        ::execv(argv_[0], argv_.data());
        ::_exit(127);
    }
    int given[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof given)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof given);
    std::memcpy(CMSG_DATA(rights), given, sizeof given);
    const bool handed = ::sendmsg(stdio_[0], &message, MSG_NOSIGNAL) == 1;
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::close_range(3, ~0U, 0);
    if (!handed)
        ::kill(bwrap, SIGKILL);
    int status = 0;
    while (::waitpid(bwrap, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

pid_t Enclosure::started(pid_t child)
{
    outer_ = child;
    if (!sandboxed())
        return child;
    close_fd(info_[1]);
    close_fd(status_[1]);
    close_fd(go_[0]);
    close_fd(stdio_[0]);
    close_fd(stdio_[1]);
    // bubblewrap says which process is the sandbox's first, as soon as it is made.
    std::string info;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (info.find('}') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{info_[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(info_[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        info.append(buffer, static_cast<std::size_t>(got));
    }
    close_fd(info_[0]);
    const std::size_t key = info.find("\"child-pid\"");
    const std::size_t colon = key == std::string::npos ? key : info.find(':', key);
    const pid_t first =
        colon == std::string::npos ? 0 : static_cast<pid_t>(std::atol(info.c_str() + colon + 1));
    // Held by a pidfd before the program starts: the first process cannot
    // end, and its number be another's, before the harness holds it.
    init_ = first > 0 ? pidfd_open(first) : -1;
    const char go = 1;
    if (init_ < 0 || ::write(go_[1], &go, 1) != 1) {
        ::kill(outer_, SIGKILL);
        ::waitpid(outer_, nullptr, 0);
        over_ = true;
        remove_tree(private_tmp_);
        throw std::runtime_error("bubblewrap did not start the program in its sandbox");
    }
    close_fd(go_[1]);
    ::fcntl(status_[0], F_SETFL, ::fcntl(status_[0], F_GETFL) | O_NONBLOCK);
    // On a terminal the sandbox is in the session the harness made, led by
    // bubblewrap; otherwise its first process leads a session of its own.
    return needs_.terminal ? outer_ : first;
}

bool Enclosure::ended(int& status)
{
    if (ended_)
        return true;
    int reported = 0;
    const ssize_t got = ::read(status_[0], &reported, sizeof reported);
    if (got == static_cast<ssize_t>(sizeof reported)) {
        status = reported;
        ended_ = true;
    } else if (got == 0) {
        status = SIGKILL;  // the sandbox was ended before the program
        ended_ = true;
    }
    return ended_;
}

bool Enclosure::folder_full()
{
    const auto now = std::chrono::steady_clock::now();
    if (full_ || now - looked_at_ < std::chrono::milliseconds(100))
        return full_;
    looked_at_ = now;
    const std::uintmax_t allowed = folder_at_start_ + folder_limit;
    const std::uintmax_t used = tree_usage(needs_.folder, allowed);
    full_ = used > allowed || used + tree_usage(private_tmp_, allowed - used) > allowed;
    return full_;
}

bool Enclosure::stopped_for_its_folder() const
{
    return full_;
}

void Enclosure::stop(pid_t group)
{
    if (sandboxed()) {
        if (init_ >= 0)
            ::syscall(SYS_pidfd_send_signal, init_, SIGKILL, nullptr, 0);
        return;
    }
    ::kill(-group, SIGKILL);
    if (const std::optional<uid_t> user = program_user())
        kill_every_process_of(*user);
    else
        kill_every_child();
}

void Enclosure::end()
{
    if (over_)
        return;
    over_ = true;
    if (sandboxed()) {
        if (init_ >= 0) {
            // The first process's end ends every process of the sandbox, and
            // its pidfd reads as ended only once they are all gone.
            ::syscall(SYS_pidfd_send_signal, init_, SIGKILL, nullptr, 0);
            pollfd gone{init_, POLLIN, 0};
            while (::poll(&gone, 1, -1) < 0 && errno == EINTR) {
            }
        }
        while (::waitpid(outer_, nullptr, 0) < 0 && errno == EINTR) {
        }
    } else {
        if (const std::optional<uid_t> user = program_user())
            kill_every_process_of(*user);
        end_every_child();
    }
    remove_tree(private_tmp_);
}

Setting grader_setting(Mode mode, const std::string& bwrap, std::optional<uid_t> user,
                       const fs::path& programs, const fs::path& grader_folder)
{
    Setting setting{.mode = mode, .bwrap = bwrap, .user = user};
    const fs::path folder = real_path(programs);
    setting.hidden = {real_path(grader_folder)};
    // Never a folder of the system's own: programs graded where they are
    // installed, in /usr/bin, still load their libraries from /usr/lib.
    if (const fs::path beside = folder.parent_path(); !of_the_system(beside))
        setting.hidden.push_back(beside);
    const std::vector<fs::path> hidden = hidden_folders(setting.hidden);
    const bool holds_hidden =
        std::any_of(hidden.begin(), hidden.end(), [&](const fs::path& each) { return under(each, folder); });
    if (!holds_hidden && (!user || reaches(*user, folder, R_OK | X_OK)))
        setting.shown = {folder};
    return setting;
}

bool reaches(uid_t user, const fs::path& path, int mode)
{
    const pid_t child = ::fork();
    if (child < 0)
        fail("fork");
    if (child == 0)
        ::_exit(become(user, user) && ::access(path.c_str(), mode) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string bwrap_on_path()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / "bwrap").c_str(), X_OK) == 0)
            return (fs::path(folder) / "bwrap").string();
    return "";
}

SandboxTrial sandbox_trial(const std::string& bwrap, std::optional<uid_t> user)
{
    if (bwrap.empty() || ::access(bwrap.c_str(), X_OK) != 0)
        return {.outcome = SandboxTrial::Outcome::missing};
    std::vector<std::string> words = base_words(bwrap, false);
    words.insert(words.end(), {"--remount-ro", "/dev", "--", "/bin/true"});
    const std::vector<char*> argv = argv_of(words);
    const pid_t child = ::fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        ::close_range(3, ~0U, 0);
        if (user && !become(*user, *user))
            ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    constexpr int patience_seconds = 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return {.outcome = SandboxTrial::Outcome::too_slow, .waited_seconds = patience_seconds};
        }
        std::this_thread::sleep_for(5ms);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return {.outcome = SandboxTrial::Outcome::fails,
            .exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            .signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

namespace {

// Far above the users of a machine's own, and of the ranges that container
// managers hand out.
constexpr uid_t first_worker_user = 2'000'000'000;
constexpr uid_t worker_user_range = 65536;

}  // namespace

WorkerUsers::WorkerUsers(int count)
{
    for (uid_t user = first_worker_user;
         static_cast<int>(users_.size()) < count && user < first_worker_user + worker_user_range; ++user) {
        if (::getpwuid(user) != nullptr || ::getgrgid(user) != nullptr)
            continue;
        // A name in the abstract socket namespace, held for as long as the
        // socket is open: released by the kernel however the grader ends.
        const int claim = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (claim < 0)
            fail("socket");
        const std::string name = "verifica-programmi-utente-" + std::to_string(user);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(claim, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
            ::close(claim);
            continue;
        }
        kill_every_process_of(user);
        users_.push_back(user);
        claims_.push_back(claim);
    }
}

WorkerUsers::~WorkerUsers()
{
    for (const int claim : claims_)
        ::close(claim);
}

}  // namespace harness::isolation
