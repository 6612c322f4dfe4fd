// sillabix.x: the fixed demonstration, whatever it is given.
#include "program_run.hpp"
#include "program_texts.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using program_texts::demonstration;

// Being declared in this namespace, it hides the harness type of the same name that the using
// directive makes visible. The row handed to with_failing_output further down, with its
// `.executable`, is not one of these.
struct Case {
    const char* name;
    std::vector<std::string> args;
};

class Sillabix : public ::testing::TestWithParam<Case> {};

TEST_P(Sillabix, WritesTheDemonstrationAndIgnoresArguments)
{
    const Outcome result = run(program("sillabix.x"), {.args = GetParam().args});
    expect_run({.out = demonstration, .files = Files{}}, result);
    // The length is written out as a number of its own, so a change to the shared text that alters
    // its length is noticed here even when program and constant still agree.
    expect_that("standard output", result.out.size() == 201u, "201 byte",
                std::to_string(result.out.size()) + " byte", result);
    // Putting character 2 of abcd in place of character 0 makes cbcd. The demonstration shows only
    // the single character c after that step, never the whole changed string.
    expect_that("standard output", result.out.find("cbcd") == std::string::npos, "nessun cbcd",
                result.out.find("cbcd") == std::string::npos ? "nessun cbcd" : "cbcd", result);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Sillabix,
                         ::testing::Values(Case{"none", {}}, Case{"one", {"x"}},
                                           Case{"three", {"a", "b c", "--help"}}),
                         row_name);

TEST(SillabixInput, NeverWaitsForStandardInput)
{
    // The pipe stays open: a program that read it would wait until the timeout.
    const Outcome result = run(program("sillabix.x"), {.keep_input_open = true, .timeout = 10s});
    expect_run({.out = demonstration}, result);
}

TEST(SillabixTerminal, ShowsTheSameBytesOnATerminal)
{
    // No steps and no end of input: the program has to finish without being typed anything.
    const DialogueOutcome result = converse(program("sillabix.x"), {.end_input = false});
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
