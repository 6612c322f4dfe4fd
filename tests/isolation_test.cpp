// What the grader's isolation does to a run, seen from the run: the one
// removal of a scratch tree, which never follows a link; and a program in
// a sandbox of bubblewrap's, or in the fallback, told apart from its
// status, with its terminal, its own /tmp, and nothing left of it after.
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "isolation.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "scratch_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;

mode_t mode_of(const fs::path& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

std::string bytes_of(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ScratchTree, RemovesLinksNeverWhatTheyPointTo)
{
    const ScratchFolder scratch;
    const fs::path outside = scratch.path / "fuori";
    fs::create_directory(outside);
    std::ofstream(outside / "dentro.txt") << "resta\n";
    ::chmod(outside.c_str(), 0500);
    const fs::path tree = scratch.path / "albero";
    fs::create_directories(tree / "chiusa" / "profonda");
    fs::create_directory_symlink(outside, tree / "chiusa" / "fuori");
    fs::create_symlink(outside / "dentro.txt", tree / "file");
    std::ofstream(tree / "chiusa" / "profonda" / "scritto.txt") << "x\n";
    ::chmod((tree / "chiusa" / "profonda").c_str(), 0);
    ::chmod((tree / "chiusa").c_str(), 0);
    ::chmod(tree.c_str(), 0500);

    EXPECT_TRUE(remove_tree(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(mode_of(outside), 0500u);
    EXPECT_EQ(bytes_of(outside / "dentro.txt"), "resta\n");
    ::chmod(outside.c_str(), 0700);
}

TEST(ScratchTree, ReadsBackClosedFilesAndLeavesTheirModes)
{
    const ScratchFolder scratch;
    const fs::path outside = scratch.path / "fuori.txt";
    std::ofstream(outside) << "non fa parte dell'albero\n";
    const fs::path tree = scratch.path / "albero";
    fs::create_directories(tree / "chiusa");
    std::ofstream(tree / "chiusa" / "chiuso.txt") << "letto\n";
    fs::create_symlink(outside, tree / "collegamento");
    ::chmod((tree / "chiusa" / "chiuso.txt").c_str(), 0);
    ::chmod((tree / "chiusa").c_str(), 0);

    std::map<std::string, std::string> read;
    read_tree(tree, [&](const std::string& name, int fd) {
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        read[name] = std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    EXPECT_EQ(read, (std::map<std::string, std::string>{{"chiusa/chiuso.txt", "letto\n"}}));
    EXPECT_EQ(mode_of(tree / "chiusa"), 0u);
    ::chmod((tree / "chiusa").c_str(), 0700);
    EXPECT_EQ(mode_of(tree / "chiusa" / "chiuso.txt"), 0u);
}

// Each test runs its programs isolated as its parameter says, as root as
// a user of its own.
class Isolated : public ::testing::TestWithParam<isolation::Mode> {
protected:
    void SetUp() override
    {
        if (through_emulator())
            GTEST_SKIP() << "the host's shell stands for the program, which the emulator cannot start";
        if (running_as_root())
            users_.emplace(1);
        user_ = users_ ? std::optional<uid_t>((*users_)[0]) : std::nullopt;
        const std::string bwrap = isolation::bwrap_on_path();
        if (GetParam() == isolation::Mode::sandbox)
            if (!isolation::sandbox_trial(bwrap, user_).starts())
                GTEST_SKIP() << "bubblewrap cannot start here";
        isolation::use({.mode = GetParam(), .bwrap = bwrap, .user = user_});
    }
    void TearDown() override
    {
        isolation::use({});
    }

    static Outcome shell(const std::string& script, harness::Run how = {})
    {
        how.args = {"-c", script};
        return run("/bin/sh", how);
    }

    std::optional<uid_t> user_;

private:
    std::optional<isolation::WorkerUsers> users_;
};

TEST_P(Isolated, ASignalIsNotAnExitStatus)
{
    const Outcome killed = shell("kill -SEGV $$");
    EXPECT_EQ(killed.signal, SIGSEGV);
    EXPECT_EQ(killed.exit_status, -1);
    const Outcome exited = shell("exit 139");
    EXPECT_EQ(exited.signal, 0);
    EXPECT_EQ(exited.exit_status, 139);
}

TEST_P(Isolated, TheExtraEnvironmentAndTheClosedInputReachTheProgram)
{
    const Outcome result =
        shell("echo \"$SALUTO\"; if [ -e /proc/self/fd/0 ]; then echo aperto; else echo chiuso; fi",
              {.input = input::Closed{}, .environment = {"SALUTO=ciao"}});
    EXPECT_BYTES("ciao\nchiuso\n", result.out);
}

TEST_P(Isolated, ATerminalIsTheProgramsControllingOne)
{
    const DialogueOutcome result =
        converse("/bin/sh", {.args = {"-c", "test -t 0 && : </dev/tty && echo terminale"}});
    EXPECT_BYTES("terminale\n", result.transcript);
    EXPECT_EQ(result.exit_status, 0);
}

// The number makes the sleeper's command line its own.
TEST_P(Isolated, NothingOutlivesTheRun)
{
    const std::string marker = "1000." + std::to_string(::getpid());
    const Outcome result = shell("setsid sleep " + marker + " >/dev/null 2>&1 & echo avviato");
    EXPECT_BYTES("avviato\n", result.out);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string command_line = bytes_of(entry.path() / "cmdline");
        EXPECT_EQ(command_line.find(marker), std::string::npos) << entry.path() << ": " << command_line;
    }
}

// Each run has a /tmp of its own, where it may see only the way to its
// own folder.
TEST_P(Isolated, TmpIsTheRunsOwn)
{
    const std::string left =
        "echo x > \"${TMPDIR:-/tmp}/lasciato-$$\"; ls -A \"${TMPDIR:-/tmp}\" | grep -c lasciato";
    EXPECT_BYTES("1\n", shell(left).out);
    EXPECT_BYTES("1\n", shell(left).out);
}

// Programs graded where they are installed: the folder beside them is
// hidden only where it is not the system's, whose libraries they load.
TEST_P(Isolated, ProgramsGradedInTheSystemsOwnFolderStillRun)
{
    const ScratchFolder grader_folder;
    isolation::use(isolation::grader_setting(GetParam(), isolation::bwrap_on_path(), user_, "/usr/bin",
                                             grader_folder.path));
    const Outcome result = run("/usr/bin/env", {.args = {"echo", "installato"}});
    EXPECT_BYTES("installato\n", result.out);
    EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Isolated,
                         ::testing::Values(isolation::Mode::sandbox, isolation::Mode::fallback),
                         [](const auto& info) {
                             return info.param == isolation::Mode::sandbox ? "bwrap" : "fallback";
                         });

// In a sandbox only: what is not the run's own is out of sight.
class Sandboxed : public Isolated {};

TEST_P(Sandboxed, SeesNeitherHomeNorTheNetwork)
{
    const Outcome result = shell(
        "cat /proc/net/dev | tail -n +3 | cut -d: -f1 | tr -d ' '; touch /etc/scritto 2>/dev/null || echo "
        "sola-lettura");
    EXPECT_BYTES("lo\nsola-lettura\n", result.out);
    // Of a hidden folder, only the way to the run's own folder is there.
    std::vector<std::string> hidden = {"/var/tmp", "/run"};
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        hidden.emplace_back(home);
    for (const std::string& folder : hidden) {
        const Outcome listed = shell("ls -A '" + folder + "' 2>/dev/null");
        std::istringstream names(listed.out);
        for (std::string name; std::getline(names, name);) {
            const fs::path seen = fs::weakly_canonical(fs::path(folder) / name);
            const fs::path own = fs::weakly_canonical(listed.given.folder);
            EXPECT_EQ(own.string().rfind(seen.string() + "/", 0), 0u)
                << seen << " is not on the way to " << own;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Sandboxed, ::testing::Values(isolation::Mode::sandbox),
                         [](const auto&) { return "bwrap"; });

}  // namespace
