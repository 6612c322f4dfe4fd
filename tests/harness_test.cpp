// The dialogue runner itself: it must see a prompt that is shown before the
// program waits, and must report, not hang on, one that is not.
#include "program_run.hpp"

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
    EXPECT_EQ(result.stalled_step, 0);
    EXPECT_TRUE(result.timed_out);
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

TEST(SameBytes, ShowsWhereAndHow)
{
    const auto verdict = same_bytes("ab c\n", "ab c");
    ASSERT_FALSE(verdict);
    EXPECT_NE(std::string(verdict.message()).find("offset 4"), std::string::npos);
    EXPECT_NE(std::string(verdict.message()).find("\"ab c\\n\""), std::string::npos);
}

}  // namespace
