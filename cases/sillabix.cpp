// sillabix.x: the fixed demonstration, whatever it is given.
#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using program_texts::demonstration;

class Sillabix : public ::testing::TestWithParam<Case> {};

TEST_P(Sillabix, WritesTheDemonstrationAndIgnoresArguments)
{
    const Outcome result = run("sillabix.x", GetParam().how);
    // The same 201 bytes, with no cbcd anywhere in them.
    expect_run({.out = demonstration, .files = Files{}}, result);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Sillabix,
                         ::testing::Values(Case{.name = "none"}, Case{.name = "one", .how = {.args = {"x"}}},
                                           Case{.name = "three", .how = {.args = {"a", "b c", "--help"}}}),
                         row_name);

TEST(SillabixInput, NeverWaitsForStandardInput)
{
    // The pipe stays open: a program that read it would wait until the timeout.
    const Outcome result = run("sillabix.x", {.input = input::KeptOpen{}, .timeout = 10s});
    expect_run({.out = demonstration}, result);
}

TEST(SillabixTerminal, ShowsTheSameBytesOnATerminal)
{
    const DialogueOutcome result = converse("sillabix.x", {.end_input = false});
    expect_dialogue({.transcript = demonstration}, result);
}

// Standard output that fails: the run says so by its status.
class SillabixFault : public Table {};

TEST_P(SillabixFault, EndsAsTheTableSays)
{
    expect_as_the_row_says(row(), run(row()));
}

INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, SillabixFault,
                         ::testing::ValuesIn(with_failing_output(
                             {{.name = "sillabix", .executable = "sillabix.x", .files = Files{}}})),
                         row_name);

}  // namespace
