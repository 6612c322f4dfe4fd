// What a grader takes from the harness: every check of a run in the
// record, with its class and the run it looked at; what a run stopped for
// taking too long was doing; and programs from another folder, one of them
// started by a command.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>
#include <signal.h>

#include "bytes.hpp"
#include "checks.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "record.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;
namespace fs = std::filesystem;

const std::string helper = HELPER_DIR "/prompt_helper";

// The checks made while it lives.
struct Recording {
    std::vector<grading::Check> checks;
    Recording()
    {
        grading::set_recorder([this](const grading::Check& check) { checks.push_back(check); });
    }
    ~Recording()
    {
        grading::set_recorder({});
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<std::string> labels() const
    {
        std::vector<std::string> all;
        for (const auto& check : checks)
            all.push_back(described(check.label));
        return all;
    }
};

TEST(Recording, EveryCheckOfARunReachesTheRecorder)
{
    const Recording recording;
    const Outcome result = run(helper, {.input = "7 Bruno"});
    expect_run({.out = "Quanti anni hai? \nHai 7 anni. Come ti chiami? \nCiao Bruno.\n",
                .files = Files{},
                .choice = "shared-answers"_choice,
                .note = grading::Note::draws_of_rand},
               result);
    EXPECT_EQ(recording.labels(),
              (std::vector<std::string>{"standard output", "exit status", "files", "end of the run",
                                        "time limit", "standard error"}));
    for (const grading::Check& check : recording.checks) {
        EXPECT_TRUE(check.passed) << described(check.label);
        EXPECT_EQ(check.test, "Recording.EveryCheckOfARunReachesTheRecorder");
        ASSERT_TRUE(check.given);
        EXPECT_EQ(check.given->input, "7 Bruno");
    }
    // The floor is required whatever the row pins.
    EXPECT_EQ(recording.checks[0].choice, "shared-answers");
    EXPECT_EQ(recording.checks[0].note, grading::Note::draws_of_rand);
    EXPECT_EQ(recording.checks[1].choice, "shared-answers");
    EXPECT_EQ(recording.checks[3].choice, "");
    EXPECT_EQ(recording.checks[4].choice, "time-limits");
    EXPECT_EQ(recording.checks[5].choice, "");
}

// A choice decides only what the row pins it to: the rest of the same run
// is required, and so are the bytes around a stretch that it leaves open.
TEST(Recording, AChoiceDecidesOnlyWhatItPins)
{
    const Recording recording;
    const Outcome result = run(helper, {.input = "7 Bruno"});
    EXPECT_NONFATAL_FAILURE(expect_run({.out = "Quanti anni hai? \nHai 7 anni. Come ti chiami? \nSalve.\n",
                                        .files = Files{},
                                        .choice = "shared-answers"_choice,
                                        .pins = {.status = false, .files = false},
                                        .open = {.out = "Salve.\n"}},
                                       result),
                            "standard output");
    ASSERT_EQ(recording.labels(),
              (std::vector<std::string>{"standard output", "standard output", "exit status", "files",
                                        "end of the run", "time limit", "standard error"}));
    EXPECT_FALSE(recording.checks[0].passed);
    EXPECT_EQ(recording.checks[0].choice, "shared-answers");
    // Compared without the open stretch and what stands in its place.
    EXPECT_TRUE(recording.checks[1].passed);
    EXPECT_EQ(recording.checks[1].choice, "");
    EXPECT_EQ(recording.checks[1].expected.text, "Quanti anni hai? \nHai 7 anni. Come ti chiami? \n");
    EXPECT_EQ(recording.checks[2].choice, "exit-status");
    EXPECT_EQ(recording.checks[3].choice, "");
}

// Where the choice decides whether a file is written at all, the files
// are a required check that takes any of the allowed forms.
TEST(Recording, FilesTakeAnyAllowedForm)
{
    const Recording recording;
    const Outcome result = run(helper, {.input = "7 Bruno"});
    EXPECT_NONFATAL_FAILURE(expect_run({.files = Files{{"elenco.txt", "1\n"}},
                                        .choice = "anagrafica.input-ends"_choice,
                                        .open = {.files_also_allowed = {Files{}}}},
                                       result),
                            "files");
    ASSERT_EQ(recording.labels(), (std::vector<std::string>{"exit status", "files", "files", "end of the run",
                                                            "time limit", "standard error"}));
    EXPECT_FALSE(recording.checks[1].passed);
    EXPECT_EQ(recording.checks[1].choice, "anagrafica.input-ends");
    EXPECT_TRUE(recording.checks[2].passed);
    EXPECT_EQ(recording.checks[2].choice, "");
}

TEST(Recording, AFailedCheckIsRecordedAsWell)
{
    const Recording recording;
    const Outcome result = run(helper, {.input = "7 Bruno"});
    EXPECT_NONFATAL_FAILURE(expect_bytes(label::standard_output, "altro", result.out, result),
                            "standard output");
    ASSERT_EQ(recording.checks.size(), 1u);
    EXPECT_FALSE(recording.checks[0].passed);
    EXPECT_EQ(recording.checks[0].expected.text, "altro");
    EXPECT_EQ(recording.checks[0].actual.text, result.out);
}

// A status that no row fixes is each program's own choice.
TEST(Recording, AStatusNothingFixesIsAChoice)
{
    EXPECT_EQ(status_choice("girandix.x"), "girandix.exit-status");
    EXPECT_EQ(status_choice("stringa.x"), "exit-status");
}

class StalledDialogue : public ::testing::TestWithParam<Channel> {};

// A prompt kept back while the program waits is named as such, and once
// the answers stop nothing after it is judged.
TEST_P(StalledDialogue, IsAMissingPromptAndNothingElse)
{
    const Recording recording;
    const DialogueOutcome result = converse(helper, {.args = {"--late-prompt"},
                                                     .steps = {{"Quanti anni hai? ", "30\n"}},
                                                     .channel = GetParam(),
                                                     .timeout = 2s});
    EXPECT_NONFATAL_FAILURE(expect_dialogue({.transcript = "mai confrontato"}, result), "prompt");
    ASSERT_EQ(recording.labels(), (std::vector<std::string>{"prompt", "standard error"}));
    const grading::Check& prompt = recording.checks[0];
    EXPECT_FALSE(prompt.passed);
    EXPECT_EQ(prompt.expected.text, "Quanti anni hai? ");
    EXPECT_EQ(prompt.stopped, grading::Stopped::waiting_for_input);
    EXPECT_EQ(prompt.stalled_step, 0);
    EXPECT_EQ(prompt.choice, GetParam() == Channel::terminal ? "" : "prompts-through-pipes");
}

INSTANTIATE_TEST_SUITE_P(Channels, StalledDialogue, ::testing::Values(Channel::terminal, Channel::pipes),
                         [](const auto& info) {
                             return info.param == Channel::terminal ? "terminal" : "pipes";
                         });

struct StopCase {
    const char* name;
    std::string executable;
    std::vector<std::string> args;
    grading::Stopped stopped;
};

class Stopping : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stopping, SaysWhatTheProgramWasDoing)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's shell stands for the program, which the emulator cannot start";
    const StopCase& c = GetParam();
    const Outcome result = run(c.executable, {.args = c.args, .input = input::KeptOpen{}, .timeout = 300ms});
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.stopped, c.stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Stopping,
    ::testing::Values(StopCase{"WaitingForInput", helper, {}, grading::Stopped::waiting_for_input},
                      StopCase{"Asleep", "/bin/sh", {"-c", "sleep 30"}, grading::Stopped::asleep},
                      StopCase{"Busy", "/bin/sh", {"-c", "while :; do :; done"}, grading::Stopped::busy}),
    row_name);

// What the program leaves running is stopped with it: the whole process
// group, even once the program itself has ended.
TEST(Stopping, WhatTheProgramStartedGoesWithIt)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's shell stands for the program, which the emulator cannot start";
    const Outcome result = run("/bin/sh", {.args = {"-c", "sleep 30 & echo $!"}, .timeout = 1s});
    EXPECT_TRUE(result.timed_out);
    // Gone, or dead and not yet reaped by whoever took it over.
    const fs::path left = "/proc/" + std::to_string(std::stoi(result.out)) + "/stat";
    const auto alive = [&] {
        std::ifstream stat(left);
        std::string line;
        return std::getline(stat, line) && line.substr(line.rfind(')') + 2, 1) != "Z";
    };
    for (int look = 0; look < 100 && alive(); ++look)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(alive());
}

// Programs in another folder for as long as it lives.
struct OtherPrograms {
    fs::path built = fs::path(program("sillabix.x")).parent_path();
    explicit OtherPrograms(const ProgramsUnderTest& programs)
    {
        use_programs(programs);
    }
    ~OtherPrograms()
    {
        use_programs({.folder = built, .commands = {}});
    }
    OtherPrograms(const OtherPrograms&) = delete;
    OtherPrograms& operator=(const OtherPrograms&) = delete;
};

TEST(ProgramsUnderTest, ACommandInAnotherFolder)
{
    if (through_emulator())
        GTEST_SKIP() << "the host's shell stands for the program, which the emulator cannot start";
    const ScratchFolder folder;
    std::ofstream(folder.path / "saluta.sh") << "echo ciao \"$@\"\n";
    const OtherPrograms other({.folder = folder.path, .commands = {{"sillabix.x", {"sh", "saluta.sh"}}}});
    EXPECT_EQ(program_kind("sillabix.x"), ProgramKind::command);
    EXPECT_EQ(program_kind("girandix.x"), ProgramKind::missing);
    // Every case runs in a folder of its own: the script is found all the same.
    EXPECT_BYTES("ciao a b\n", run("sillabix.x", {.args = {"a", "b"}}).out);
    EXPECT_BYTES("ciao\n", converse("sillabix.x", {.end_input = false}).transcript);
    EXPECT_EQ(unavailable_for("sillabix.x", {.preload = faults({})}).why,
              grading::Unmet::preload_needs_dynamic_native);
    EXPECT_EQ(unavailable_for("sillabix.x", {.measure_memory = true}).why,
              grading::Unmet::memory_of_a_command);
}

// A case that comes to a missing program stops there, and says so in the
// record: its cases are not run.
TEST(ProgramsUnderTest, AMissingProgramStopsItsCase)
{
    const ScratchFolder folder;
    const OtherPrograms other({.folder = folder.path, .commands = {{"stringa.x", {}}}});
    const Recording recording;
    EXPECT_THROW(run("girandix.x", {}), std::runtime_error);
    EXPECT_THROW(converse("stringa.x", {}), std::runtime_error);
    ASSERT_EQ(recording.checks.size(), 2u);
    EXPECT_TRUE(recording.checks[0].not_run);
    ASSERT_TRUE(recording.checks[0].given);
    EXPECT_EQ(recording.checks[0].given->program, "girandix.x");
    EXPECT_TRUE(recording.checks[1].not_run);
}

TEST(ProgramsUnderTest, TheBuiltProgramsAreDynamicallyLinked)
{
    const OtherPrograms other({.folder = fs::path(program("sillabix.x")).parent_path(), .commands = {}});
    EXPECT_EQ(program_kind("sillabix.x"), ProgramKind::dynamic_native);
    EXPECT_TRUE(unavailable_for("sillabix.x", {.preload = faults({})}).empty());
}

}  // namespace
