// Runs as another user than the suite's: as root, the unprivileged user of
// the permission cases, or the user of a grader's worker; what that user
// must reach, and the copies of what it cannot.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "unavailable.hpp"

namespace harness {

// Who runs the program of an unprivileged run when the suite runs as root.
// The working folder becomes that user's; the files the run is given and
// every folder above them must be open to that user, and a run they are not
// open to throws, naming the first path that is closed. The program, the
// launcher and the preload libraries are run from copies in the scratch
// root where that user cannot reach them.
constexpr uid_t unprivileged_user = 65534;
constexpr gid_t unprivileged_group = 65534;

// Why the runs as the unprivileged user cannot be made here, or nothing when
// they can (always, unless the suite runs as root): there is no user 65534,
// or /tmp is not mode 1777 or is mounted noexec.
Unavailable unprivileged_runs_unavailable();

struct User {
    uid_t uid;
    gid_t gid;
};

// Who runs the program, when not the user of the suite: as root under
// isolation, the worker's own user, in every run; otherwise, as root, the
// unprivileged user in a run that asks for it.
std::optional<User> user_of(bool unprivileged);

// Child side: becomes that user, the groups first, while it may still
// change them, and the user last.
bool drop_privileges(const User& user);

struct Access {
    std::filesystem::path path;
    int mode;  // for access(2)
};

// What the user must reach for a run to mean anything.
std::vector<Access> needed_by(const std::vector<std::string>& given_files, const std::string& started,
                              const std::vector<std::string>& command, std::size_t arg_count,
                              const std::vector<std::string>& environment,
                              const std::filesystem::path& folder);
// Throws, naming the first that the user cannot reach, and records it.
void check_reachable(const User& user, const std::vector<Access>& needed);

// The path itself where the user can reach it (checked once for each),
// else its copy in the scratch root.
std::string reachable(const User& user, const std::string& path, int mode);

// What a run as another user starts or loads from where that user cannot
// reach it is replaced by its copy in the scratch root.
void reach_through_copies(const User& user, std::string& executable, std::vector<std::string>& args,
                          std::vector<std::string>& environment, std::vector<std::string>& launcher_used);

// The working folder made the user's, with all it holds when `all`.
void hand_over(const std::filesystem::path& folder, const User& user, bool all);
// The descriptors that a run as another user is given, theirs as well.
void hand_over(const User& user, std::initializer_list<int> fds);

// The path of a command as execvp would find it.
std::filesystem::path on_path(const std::string& command);

// The first process of a sandbox, where the user reaches it.
std::string case_init(const std::optional<User>& user);

}  // namespace harness

// The first line of a test whose runs are unprivileged: it skips, saying
// why and what to do, where they cannot be made.
#define SKIP_UNLESS_UNPRIVILEGED_RUNS() SKIP_IF_UNAVAILABLE(::harness::unprivileged_runs_unavailable())
