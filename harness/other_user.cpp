#include "other_user.hpp"

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "exchange.hpp"
#include "failed.hpp"
#include "folders.hpp"
#include "isolation.hpp"
#include "programs.hpp"
#include "scratch_tree.hpp"

namespace fs = std::filesystem;

namespace harness {

Unavailable unprivileged_runs_unavailable()
{
    if (!running_as_root())
        return {};
    if (::getpwuid(unprivileged_user) == nullptr)
        return {grading::Unmet::no_unprivileged_user};
    return scratch_root_unavailable();
}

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

// What the user must reach for the run to mean anything: its folder, the
// executable and what its command names, the preload libraries, and the
// files the run is given.
std::vector<Access> needed_by(const std::vector<std::string>& given_files, const std::string& started,
                              const std::vector<std::string>& command, std::size_t arg_count,
                              const std::vector<std::string>& environment, const fs::path& folder)
{
    std::vector<Access> needed = {{folder, R_OK | W_OK | X_OK}};
    if (starting_words(started).size() == 1)
        needed.push_back({starting_words(started).front(), R_OK | X_OK});
    for (std::size_t i = 0; i < command.size() - arg_count; ++i)
        if (i == 0 || command[i].front() == '/')  // the launcher, its system root, the executable
            needed.push_back({on_path(command[i]), R_OK | X_OK});
    for (const auto& entry : environment)
        if (entry.starts_with("LD_PRELOAD="))
            needed.push_back({entry.substr(entry.find('=') + 1), R_OK});
    for (const std::string& name : given_files)
        needed.push_back({folder / name, R_OK});
    return needed;
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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
    if (const std::vector<std::string> words = starting_words(executable); words.size() == 1)
        executable = reachable(user, words.front(), R_OK | X_OK);
    // An executable the run names as an argument (the program, to valgrind).
    for (std::string& arg : args)
        if (arg.starts_with('/') && fs::is_regular_file(arg) && ::access(arg.c_str(), X_OK) == 0)
            arg = reachable(user, arg, R_OK | X_OK);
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
    const std::string path = support_path() + "/case_init";
    return user ? reachable(*user, path, R_OK | X_OK) : path;
}

}  // namespace harness
