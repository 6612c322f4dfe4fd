// The dialogue runner itself: it must see a prompt that is shown before the
// program waits, and must report, not hang on, one that is not.
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <gtest/gtest-spi.h>
#include <unistd.h>

#include "program_run.hpp"
#include "table.hpp"

namespace {

using namespace harness;

const std::string helper = SUPPORT_DIR "/prompt_helper";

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
    const Outcome result = run(helper, {.keep_input_open = true, .timeout = 1s});
    EXPECT_TRUE(result.timed_out);
}

TEST(ProgramRun, ClosedStandardInputIsTheEndOfInput)
{
    const Outcome result = run(helper, {.input = std::nullopt});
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
    const harness::Run how{.input = "7 Bruno", .environment = faults({"FAULT_CLOSE_FD=5"})};
    EXPECT_NONFATAL_FAILURE(run(helper, how), "injected no failed closes of descriptor 5");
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
    const Outcome result = run(helper, {.input = "7 Bruno", .folder = folder.path});
    EXPECT_EQ(result.files,
              (std::map<std::string, std::string>{{"chiusa/dentro.txt", "b\n"}, {"segreto.txt", "a\n"}}));
    EXPECT_EQ(fs::status(folder.path / "segreto.txt").permissions(), fs::perms::none);
    EXPECT_EQ(fs::status(folder.path / "chiusa").permissions(), fs::perms::none);
}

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
    EXPECT_EQ(memory_limits_unavailable({.environment = failing_malloc({"FAIL_MALLOC_SIZE=4"})}).empty(),
              !address_sanitizer_build);
    EXPECT_EQ(memory_limits_unavailable({.measure_memory = true}).empty(), !through_emulator());
}

}  // namespace
