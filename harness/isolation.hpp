// How the programs that the grader grades are shut in their cases: each
// run inside bubblewrap (bwrap), with nothing of the machine to write but
// its own folder, or, where bubblewrap is missing or cannot start, the
// fallback. As root, every program runs as the worker's own unprivileged
// user, never as root. Without a setting, runs are the suite's own, as
// ctest makes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace harness::isolation {

enum class Mode {
    none,      // the suite's own runs, with the rights of whoever runs it
    sandbox,   // each run in a sandbox of bubblewrap's
    fallback,  // no sandbox: every process of a run is ended with it, its folder and forks bounded
};

struct Setting {
    Mode mode = Mode::none;
    std::string bwrap{};          // the bubblewrap that starts each sandbox
    std::optional<uid_t> user{};  // as root: the worker's own user (and group), who runs every program
    // Hidden under an empty tmpfs besides /home, /root, /run, /tmp,
    // /var/tmp, $HOME and $TMPDIR: the grader's folder, the folder that
    // holds the programs' own, ...
    std::vector<std::filesystem::path> hidden{};
    // Shown read-only whatever hides the folder above: the programs' folder.
    std::vector<std::filesystem::path> shown{};
};

// Every later run is isolated as the setting says. The fallback makes this
// process the reaper of whatever its runs leave behind.
void use(const Setting& setting);
const Setting& setting();

// As root with a setting: the user every program runs as.
std::optional<uid_t> program_user();

// How much a run's folder, with its own /tmp, may grow while it runs: past
// it, the run is ended.
constexpr std::uintmax_t folder_limit = std::uintmax_t{256} << 20;
// The processes (threads included) a run may have at once.
constexpr rlim_t process_limit = 128;

// What a run needs, known before its fork.
struct Needs {
    std::vector<std::string> command{};      // the program's command line, the first word an executable
    std::string case_init{};                 // the first process of a sandbox (support file case_init)
    std::vector<std::string> environment{};  // NAME=value: the program's alone
    std::filesystem::path folder{};          // its working folder, the one place of the machine it writes
    std::vector<std::filesystem::path> reports{};  // files a helper of the run writes its report to
    std::optional<rlim_t> address_space{};         // RLIMIT_AS, of the program alone
    bool terminal = false;                         // its standard input is a terminal, its controlling one
    std::vector<int> closed{};                     // of 0, 1 and 2: those closed for the program
};

// One isolated run of a program, from before its fork until every process
// of it is gone. The harness forks, sets up the child's descriptors and
// limits, and calls start() there; then started(), ended() while it waits,
// and end() to finish.
class Enclosure {
public:
    explicit Enclosure(Needs needs);
    ~Enclosure();
    Enclosure(const Enclosure&) = delete;
    Enclosure& operator=(const Enclosure&) = delete;

    // Whether the program runs in a sandbox, which reports how it ended.
    bool sandboxed() const;
    // Child side, with 0, 1 and 2 set for the program: starts it. Outside a
    // sandbox, the extra environment is for the child to set first.
    [[noreturn]] void start() const;
    // Parent side, just after the fork: the process group that the program
    // runs in, to kill and to look at. Throws when the sandbox did not start.
    pid_t started(pid_t child);
    // In a sandbox, without waiting: whether the program has ended, and its
    // wait status.
    bool ended(int& status);
    // Whether the run's folder has grown past folder_limit (looked at
    // every tenth of a second at most): the harness then ends the run.
    bool folder_full();
    bool stopped_for_its_folder() const;
    // Kills every process of the run that it can find now, reaping none:
    // the run's end follows as the harness waits for it.
    void stop(pid_t group);
    // Ends every process of the run, and returns once none is left; outside
    // a sandbox, after the harness has reaped the program.
    void end();

private:
    Needs needs_;
    std::filesystem::path private_tmp_;
    std::uintmax_t folder_at_start_ = 0;
    std::chrono::steady_clock::time_point looked_at_{};
    bool full_ = false;
    std::vector<std::string> words_;  // bubblewrap's command line
    std::vector<char*> argv_;
    std::string tmpdir_entry_;  // outside a sandbox: TMPDIR=the run's own /tmp
    rlim_t processes_ = process_limit;
    int info_[2] = {-1, -1};
    int status_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    int stdio_[2] = {-1, -1};  // the program's standard descriptors, handed to the sandbox
    pid_t outer_ = -1;         // bubblewrap, the harness's child
    int init_ = -1;            // a pidfd of the sandbox's first process
    bool ended_ = false;
    bool over_ = false;
};

// The setting of a grader's worker: the grader's own folder and the folder
// that holds the programs' folder are hidden too (in a class, the other
// learners' folders), unless that is a folder of the system's own (/usr
// for /usr/bin); the programs' folder is shown, unless it is or holds
// a folder to hide (a home folder) or `user` cannot reach it, and then the
// runs see only the files they name.
Setting grader_setting(Mode mode, const std::string& bwrap, std::optional<uid_t> user,
                       const std::filesystem::path& programs, const std::filesystem::path& grader_folder);

// Whether `user` reaches `path` as access(2) says, every folder on the way
// included (as root, asked in a child that becomes that user).
bool reaches(uid_t user, const std::filesystem::path& path, int mode);

// The bubblewrap along PATH, or "".
std::string bwrap_on_path();

// Whether bubblewrap can start a sandbox here (as `user`, when given), and
// if not, why.
struct SandboxTrial {
    enum class Outcome { starts, missing, too_slow, fails };
    Outcome outcome = Outcome::starts;
    int exit_status = -1;    // with fails: bubblewrap's status, or -1
    int signal = 0;          // with fails: the signal that ended it, or 0
    int waited_seconds = 0;  // with too_slow: how long it was given
    bool starts() const
    {
        return outcome == Outcome::starts;
    }
};
SandboxTrial sandbox_trial(const std::string& bwrap, std::optional<uid_t> user);

// Unprivileged users for the workers of a root grader, none of them in the
// user database, each claimed for as long as this lives, so that two
// graders at once never share one; whatever was left running as one of
// them is ended when it is claimed.
class WorkerUsers {
public:
    explicit WorkerUsers(int count);
    ~WorkerUsers();
    WorkerUsers(const WorkerUsers&) = delete;
    WorkerUsers& operator=(const WorkerUsers&) = delete;
    uid_t operator[](std::size_t worker) const
    {
        return users_.at(worker);
    }
    // As many as asked for, or fewer where no more are free.
    std::size_t size() const
    {
        return users_.size();
    }

private:
    std::vector<uid_t> users_;
    std::vector<int> claims_;
};

// Child side, as root: becomes `user`, with the group of the same number
// and no other; false if it cannot.
bool become(uid_t user, gid_t group);

}  // namespace harness::isolation
