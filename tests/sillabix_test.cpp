// sillabix.x: the fixed demonstration, whatever it is given.
#include "program_run.hpp"
#include "program_texts.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using program_texts::demonstration;

class Sillabix : public ::testing::TestWithParam<Case> {};

TEST_P(Sillabix, WritesTheDemonstrationAndIgnoresArguments)
{
    const Outcome result = run(program("sillabix.x"), GetParam().how);
    EXPECT_BYTES(demonstration, result.out);
    EXPECT_EQ(result.out.size(), 201u);
    EXPECT_EQ(result.out.find("cbcd"), std::string::npos);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Sillabix,
                         ::testing::Values(Case{.name = "none"}, Case{.name = "one", .how = {.args = {"x"}}},
                                           Case{.name = "three", .how = {.args = {"a", "b c", "--help"}}}),
                         row_name);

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

// Standard output that fails: the run says so by its status.
class SillabixFault : public Table {};

TEST_P(SillabixFault, EndsAsTheTableSays)
{
    expect_as_the_row_says(GetParam(), run(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, SillabixFault,
                         ::testing::ValuesIn(with_failing_output(
                             {{.name = "sillabix", .executable = "sillabix.x", .files = Files{}}})),
                         row_name);

}  // namespace
