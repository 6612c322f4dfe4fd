// The dialogue runner itself: it must see a prompt that is shown before the
// program waits, and must report, not hang on, one that is not.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;

const std::string helper = HELPER_DIR "/prompt_helper";

class DialogueRunner : public ::testing::TestWithParam<Channel> {};

TEST_P(DialogueRunner, TypesEachAnswerAfterItsPrompt)
{
    const DialogueOutcome result =
        converse(helper, {.steps = {{"Quanti anni hai? ", "30\n"}, {"Come ti chiami? ", "Anna\n"}},
                          .channel = GetParam()});
    EXPECT_EQ(result.stalled_step, -1);
    EXPECT_BYTES("Quanti anni hai? \nHai 30 anni. Come ti chiami? \nCiao Anna.\n", result.transcript);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

TEST_P(DialogueRunner, ReportsAPromptKeptBackWhileTheProgramWaits)
{
    Dialogue dialogue{.args = {"--late-prompt"},
                      .steps = {{"Quanti anni hai? ", "30\n"}},
                      .channel = GetParam(),
                      .timeout = 2s};
    const DialogueOutcome result = converse(helper, dialogue);
    // Seen waiting for its answer with the prompt missing: no need to wait
    // out the time limit.
    EXPECT_EQ(result.stalled_step, 0);
    EXPECT_EQ(result.stopped, grading::Stopped::waiting_for_input);
    EXPECT_FALSE(result.timed_out);
}

TEST_P(DialogueRunner, EndsTheInputAfterTheLastAnswer)
{
    const DialogueOutcome result =
        converse(helper, {.steps = {{"Quanti anni hai? ", ""}}, .channel = GetParam()});
    EXPECT_BYTES("Quanti anni hai? \nNessun numero.\n", result.transcript);
    EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, DialogueRunner, ::testing::Values(Channel::terminal, Channel::pipes),
                         [](const auto& info) {
                             return info.param == Channel::terminal ? "terminal" : "pipes";
                         });

TEST(ProgramRun, TypedAheadInputAndFilesLeftBehind)
{
    const Outcome result = run(helper, {.input = "7 Bruno", .files = {{"dati/vecchio.txt", "x\n"}}});
    EXPECT_BYTES("Quanti anni hai? \nHai 7 anni. Come ti chiami? \nCiao Bruno.\n", result.out);
    EXPECT_EQ(result.files.at("dati/vecchio.txt"), "x\n");
}

TEST(ProgramRun, AHangIsATimeoutNotAWait)
{
    const Outcome result = run(helper, {.input = input::KeptOpen{}, .timeout = 1s});
    EXPECT_TRUE(result.timed_out);
}

TEST(ProgramRun, ClosedStandardInputIsTheEndOfInput)
{
    const Outcome result = run(helper, {.input = input::Closed{}});
    EXPECT_BYTES("Quanti anni hai? \nNessun numero.\n", result.out);
}

// The shell reports the umask and the stack limit (in KiB) it was started with.
TEST(ProgramRun, UmaskAndStackLimitOfTheChild)
{
    if (through_emulator())
        GTEST_SKIP() << "the shell that reports them is the host's, which the emulator cannot start";
    const Outcome result = run(
        "/bin/sh",
        {.args = {"-c", "umask; ulimit -s"}, .stack_limit = rlim_t{4} << 20, .file_mode_mask = mode_t{027}});
    EXPECT_BYTES("0027\n4096\n", result.out);
    EXPECT_EQ(result.exit_status, 0);
}

// Every child may write files of up to 4 GiB (the shell counts in blocks
// of 512 bytes); one that writes on past that is killed, so that a runaway
// loop fails its test instead of filling the disk.
TEST(ProgramRun, FileSizeLimitOfEveryChild)
{
    if (through_emulator())
        GTEST_SKIP() << "the shell that reports it is the host's, which the emulator cannot start";
    EXPECT_BYTES("8388608\n", run("/bin/sh", {.args = {"-c", "ulimit -f"}}).out);
    EXPECT_BYTES("8388608\n",
                 converse("/bin/sh", {.args = {"-c", "ulimit -f"}, .channel = Channel::pipes}).transcript);
    EXPECT_BYTES("8388608\n",
                 converse("/bin/sh", {.args = {"-c", "ulimit -f"}, .channel = Channel::terminal}).transcript);
}

// The file is sparse, so only its size passes the limit and no disk is
// filled; the shell removes it and reports how its writer ended.
const std::vector<std::string> past_four_gibibytes = {
    "-c",
    "dd if=/dev/zero of=grande bs=1 count=1 seek=4294967296 status=none; ended=$?; rm grande; exit $ended"};

TEST(ProgramRun, AWriterPastTheLimitIsKilled)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's dd stands for the writer, which the emulator cannot start";
    const Outcome result = run("/bin/sh", {.args = past_four_gibibytes});
    EXPECT_EQ(result.signal, 0);  // the shell reports its child's end
    EXPECT_EQ(result.exit_status, 128 + SIGXFSZ);
    EXPECT_TRUE(result.files.empty());
}

// A limit of the run's own lets the write fail, for the program to report.
TEST(ProgramRun, ALimitOfTheRunsOwnFailsTheWrite)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's dd stands for the writer, which the emulator cannot start";
    const Outcome result =
        run("/bin/sh", {.args = {"-c", "exec dd if=/dev/zero of=grande bs=4096 count=2 status=none"},
                        .file_size_limit = 4096});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    EXPECT_EQ(result.files.at("grande").size(), 4096u);
}

// As root, an unprivileged run is the user's of no privilege, groups and
// all; otherwise it is the test's own.
TEST(ProgramRun, UnprivilegedRunIsNoOnesRun)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    if (through_emulator())
        GTEST_SKIP() << "the shell that reports it is the host's, which the emulator cannot start";
    const Outcome result = run("/bin/sh", {.args = {"-c", "id -u; id -g; id -G"}, .unprivileged = true});
    const std::string user = std::to_string(running_as_root() ? unprivileged_user : ::getuid());
    const std::string group = std::to_string(running_as_root() ? unprivileged_group : ::getgid());
    if (running_as_root()) {
        EXPECT_BYTES(user + "\n" + group + "\n" + group + "\n", result.out);
    } else {
        EXPECT_EQ(result.out.substr(0, user.size() + group.size() + 2), user + "\n" + group + "\n");
    }
    EXPECT_EQ(result.exit_status, 0);
}

// A folder the unprivileged user cannot reach would make every permission
// case fail for the wrong reason: the run is refused, naming it.
TEST(ProgramRun, UnprivilegedRunInAClosedFolderIsRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root changes to another user";
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    const ScratchFolder closed;  // open to root alone
    const std::filesystem::path inside = closed.path / "dentro";
    std::filesystem::create_directory(inside);
    try {
        run(helper, {.folder = inside, .unprivileged = true});
        ADD_FAILURE() << "the run was not refused";
    } catch (const std::runtime_error& refusal) {
        EXPECT_NE(std::string(refusal.what()).find(inside.string()), std::string::npos) << refusal.what();
    }
}

// A fault asked for that the program never meets would leave a test that
// cannot fail for its reason: the run fails it instead.
TEST(ProgramRun, AFaultNeverInjectedFailsTheTest)
{
    // The helper writes no file: descriptor 5 is never open for writing.
    const harness::Run how{.input = "7 Bruno", .preload = faults({"FAULT_CLOSE_FD=5"})};
    EXPECT_NONFATAL_FAILURE(run(helper, how), "injected no failed closes of descriptor 5");
}

// Clang's sanitized libraries leave the sanitizer's runtime to the program
// that loads them: the preload cannot go into the host's own sh and dd.
#if defined(__clang__)
constexpr bool sanitized_by_clang = harness::address_sanitizer_build;
#else
constexpr bool sanitized_by_clang = false;
#endif
constexpr const char* preload_needs_the_runtime =
    "the preload, built by Clang with the sanitizers, loads only into a sanitized program, not the host's "
    "own";

// Nor can the preload's report be missing: a program that no exit ends,
// killed by a signal, is not a run under the faults.
TEST(ProgramRun, ARunUnderTheFaultsThatReportsNothingFailsTheTest)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's shell stands for the program, which the emulator cannot start";
    if (sanitized_by_clang)
        GTEST_SKIP() << preload_needs_the_runtime;
    const harness::Run how{.args = {"-c", "echo ciao; kill -KILL $$"},
                           .preload = faults({"FAULT_SHORT_WRITES=1"})};
    EXPECT_NONFATAL_FAILURE(run("/bin/sh", how), "reported nothing");
}

// A write of one byte taken whole is not cut short: a program that writes
// one byte a call meets no short write.
TEST(ProgramRun, AOneByteWriteIsNeverShort)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's dd stands for the writer, which the emulator cannot start";
    if (sanitized_by_clang)
        GTEST_SKIP() << preload_needs_the_runtime;
    const harness::Run how{.args = {"-c", "exec dd bs=1 status=none"},
                           .input = "ciao\n",
                           .preload = faults({"FAULT_SHORT_WRITES=1"})};
    Outcome result;
    EXPECT_NONFATAL_FAILURE(result = run("/bin/sh", how), "injected no short writes");
    EXPECT_BYTES("ciao\n", result.out);
}

// A program where the unprivileged user cannot reach it, as in a build
// tree in a folder closed to others, runs all the same: from a copy.
TEST(ProgramRun, UnprivilegedRunOfAProgramInAClosedFolder)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    const ScratchFolder closed;  // open to its owner alone
    const std::filesystem::path copy = closed.path / "prompt_helper";
    std::filesystem::copy_file(helper, copy);
    const Outcome result = run(copy.string(), {.input = "7 Bruno", .unprivileged = true});
    EXPECT_BYTES("Quanti anni hai? \nHai 7 anni. Come ti chiami? \nCiao Bruno.\n", result.out);
    EXPECT_EQ(result.exit_status, 0);
}

// What a run leaves closed even to its owner is read back all the same,
// and keeps its mode.
TEST(ProgramRun, FilesLeftClosedAreReadBack)
{
    namespace fs = std::filesystem;
    const ScratchFolder folder;
    prepared_file(folder.path, "segreto.txt", "a\n", fs::perms::none);
    prepared_file(folder.path, "chiusa/dentro.txt", "b\n", fs::perms::none);
    fs::permissions(folder.path / "chiusa", fs::perms::none);
    // Its names can be read, not what they name.
    prepared_file(folder.path, "non-attraversabile/dentro.txt", "c\n", fs::perms::none);
    fs::permissions(folder.path / "non-attraversabile", fs::perms::owner_read);
    const Outcome result = run(helper, {.input = "7 Bruno", .folder = folder.path});
    EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"chiusa/dentro.txt", "b\n"},
                                                                {"non-attraversabile/dentro.txt", "c\n"},
                                                                {"segreto.txt", "a\n"}}));
    EXPECT_EQ(fs::status(folder.path / "segreto.txt").permissions(), fs::perms::none);
    EXPECT_EQ(fs::status(folder.path / "chiusa").permissions(), fs::perms::none);
    EXPECT_EQ(fs::status(folder.path / "non-attraversabile").permissions(), fs::perms::owner_read);
}

// --- The scratch root, in a /tmp of the test's own ------------------------

// /tmp mounted afresh, in a mount namespace of the test's own, and the
// umask the suite runs with: the scratch root is made only where no other
// user can take it away, and always open to the unprivileged user.
struct TmpRow {
    const char* name;
    std::string options;  // of the tmpfs
    unsigned long flags;  // of the mount
    mode_t umask;
    grading::Unmet unmet;  // why the scratch root cannot be there, or no
};

const std::vector<TmpRow> tmp_rows = {
    {"NotSticky", "mode=0777", 0, 022, grading::Unmet::tmp_not_sticky},
    {"Noexec", "mode=1777", MS_NOEXEC, 022, grading::Unmet::tmp_noexec},
    {"UmaskThatClosesEverything", "mode=1777", 0, 077, grading::Unmet::no},
};

// Set for the test binary started again inside the namespace.
constexpr const char* inside_a_private_tmp = "HARNESS_TEST_IN_A_PRIVATE_TMP";

// The test that is running, started again in a mount namespace of its own
// with /tmp as the row says: its exit status and what it wrote, or no
// status where no namespace can be made. An ordinary user makes it in a
// user namespace, as its root.
struct Again {
    std::optional<int> status;
    std::string output;
};

Again again_in_a_private_tmp(const TmpRow& row)
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    std::string name = "harness_test";
    char* const argv[] = {name.data(), filter.data(), nullptr};
    const std::string maps[] = {"deny", "0 " + std::to_string(::geteuid()) + " 1",
                                "0 " + std::to_string(::getegid()) + " 1"};
    const char* map_files[] = {"/proc/self/setgroups", "/proc/self/uid_map", "/proc/self/gid_map"};
    constexpr int no_namespace = 125;
    int ends[2];
    const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const pid_t pid = self < 0 || ::pipe2(ends, O_CLOEXEC) != 0 ? -1 : ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot start the test again: ") + std::strerror(errno));
    if (pid == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                ::_exit(no_namespace);
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(no_namespace);
            for (int i = 0; i < 3; ++i) {
                const int fd = ::open(map_files[i], O_WRONLY);
                if (fd < 0 ||
                    ::write(fd, maps[i].data(), maps[i].size()) != static_cast<ssize_t>(maps[i].size()))
                    ::_exit(no_namespace);
                ::close(fd);
            }
        }
        // Nothing mounted here reaches the system's own /tmp.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", P_tmpdir, "tmpfs", row.flags, row.options.c_str()) != 0)
            ::_exit(no_namespace);
        ::umask(row.umask);
        ::setenv(inside_a_private_tmp, "1", 1);
        ::fexecve(self, argv, environ);
        ::_exit(126);
    }
    ::close(self);
    ::close(ends[1]);
    Again again;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            again.output.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        again.status = 128 + WTERMSIG(status);
    else if (WEXITSTATUS(status) != no_namespace)
        again.status = WEXITSTATUS(status);
    return again;
}

class ScratchRoot : public ::testing::TestWithParam<TmpRow> {};

TEST_P(ScratchRoot, OnlyWhereItStaysOursAndOpenToAll)
{
    namespace fs = std::filesystem;
    const TmpRow& row = GetParam();
    if (std::getenv(inside_a_private_tmp) == nullptr) {
        const Again again = again_in_a_private_tmp(row);
        if (!again.status)
            GTEST_SKIP() << "no mount namespace of the test's own can be made here";
        EXPECT_EQ(again.status, 0) << again.output;
        return;
    }
    if (row.unmet == grading::Unmet::no) {
        EXPECT_EQ(fs::status(reachable_scratch_root()).permissions(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        return;
    }
    EXPECT_THROW(reachable_scratch_root(), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(P_tmpdir));
    if (::getpwuid(unprivileged_user) != nullptr) {
        EXPECT_EQ(unprivileged_runs_unavailable().why, row.unmet);
    }
}

INSTANTIATE_TEST_SUITE_P(Mounts, ScratchRoot, ::testing::ValuesIn(tmp_rows), row_name);

TEST(SameBytes, ShowsWhereAndHow)
{
    const auto verdict = same_bytes("ab c\n", "ab c");
    ASSERT_FALSE(verdict);
    EXPECT_NE(std::string(verdict.message()).find("offset 4"), std::string::npos);
    EXPECT_NE(std::string(verdict.message()).find("\"ab c\\n\""), std::string::npos);
}

// A row of a table, the harness's or a test's own, shows as its name.
struct OwnRow {
    const char* name;
    int value;
};

TEST(Table, RowsShowAsTheirNames)
{
    EXPECT_EQ(::testing::PrintToString(Case{.name = "riga", .out = "lunga\n"}), "riga");
    EXPECT_EQ(::testing::PrintToString(OwnRow{.name = "propria", .value = 7}), "propria");
}

TEST(Table, EachRowWithAClosedAndAFullStandardOutput)
{
    const std::vector<Case> rows = with_failing_output(
        {{.name = "a", .executable = "a.x", .out = "testo", .files = Files{}}, {.name = "b", .status = 1}});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "a_closed");
    EXPECT_TRUE(rows[0].how.close_output);
    EXPECT_TRUE(rows[0].any_failure);
    EXPECT_FALSE(rows[0].out);
    EXPECT_EQ(rows[1].name, "a_full_device");
    EXPECT_EQ(rows[1].how.output_path, "/dev/full");
    EXPECT_FALSE(rows[1].any_failure);
    EXPECT_EQ(rows[1].status, 1);
    EXPECT_FALSE(rows[1].out);
    EXPECT_EQ(rows[1].files, Files{});
    EXPECT_EQ(rows[2].name, "b_closed");
    EXPECT_EQ(rows[3].name, "b_full_device");
}

TEST(Table, MemoryLimitsNeedAPlainBuildOnThisMachine)
{
    EXPECT_TRUE(memory_limits_unavailable({}).empty());
    EXPECT_EQ(memory_limits_unavailable({.address_space_limit = rlim_t{1} << 30}).empty(),
              !address_sanitizer_build && !through_emulator());
    EXPECT_EQ(memory_limits_unavailable({.preload = failing_malloc({"FAIL_MALLOC_SIZE=4"})}).empty(),
              !address_sanitizer_build);
    EXPECT_EQ(memory_limits_unavailable({.measure_memory = true}).empty(), !through_emulator());
}

}  // namespace
