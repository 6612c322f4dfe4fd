// sillabix.x: the fixed demonstration, whatever it is given.
#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using program_texts::demonstration;

struct Case {
    const char* name;
    std::vector<std::string> args;
};

class Sillabix : public ::testing::TestWithParam<Case> {};

TEST_P(Sillabix, WritesTheDemonstrationAndIgnoresArguments)
{
    const Outcome result = run(program("sillabix.x"), {.args = GetParam().args});
    EXPECT_BYTES(demonstration, result.out);
    EXPECT_EQ(result.out.size(), 201u);
    EXPECT_EQ(result.out.find("cbcd"), std::string::npos);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Sillabix,
                         ::testing::Values(Case{"none", {}}, Case{"one", {"x"}},
                                           Case{"three", {"a", "b c", "--help"}}),
                         [](const auto& info) { return info.param.name; });

TEST(SillabixInput, NeverWaitsForStandardInput)
{
    // The pipe stays open: a program that read it would wait until the timeout.
    const Outcome result = run(program("sillabix.x"), {.keep_input_open = true, .timeout = 10s});
    EXPECT_FALSE(result.timed_out);
    EXPECT_BYTES(demonstration, result.out);
    EXPECT_EQ(result.exit_status, 0);
}

TEST(SillabixTerminal, ShowsTheSameBytesOnATerminal)
{
    const DialogueOutcome result = converse(program("sillabix.x"), {.end_input = false});
    EXPECT_BYTES(demonstration, result.transcript);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

TEST(SillabixFaults, HeapCellThatCannotBeHad)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by the failing one";
    const Outcome result =
        run(program("sillabix.x"),
            {.environment = {"LD_PRELOAD=" SUPPORT_DIR "/libfailing_malloc.so", "FAIL_MALLOC_SIZE=4"}});
    EXPECT_BYTES(
        "vettore s1 = abcd\n"
        "vettore s2 = efgh\n"
        "carattere 2 di s1 = c\n"
        "Sostituisco il carattere 0 di s1 con il carattere 2 di s1\n"
        "carattere 0 di s1 = c\n"
        "carattere 0 di s2 = e\n"
        "carattere 3 di s2 = h\n"
        "Errore: memoria insufficiente per pippo.\n",
        result.out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

TEST(SillabixFaults, OutputThatCannotBeWrittenIsAFailure)
{
    const Outcome result = run(program("sillabix.x"), {.output_path = "/dev/full"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

}  // namespace
