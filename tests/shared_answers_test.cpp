// Answers given from one file to programs run in turn, as in
// `{ genvalori.x ...; valmedio.x ...; } < risposte.txt`: each program gives
// back what it read ahead and did not use, so the next one finds its own
// answers, however the first one ended.
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "program_run.hpp"
#include "program_texts.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using namespace program_texts;

// One program of the sequence, and what it must show and how it must end.
struct Turn {
    std::string executable;
    std::vector<std::string> args;
    std::string console;
    int exit_status;
};

struct Sequence {
    const char* name;
    std::string answers;  // the file given as standard input to every turn
    std::vector<Turn> turns;
    Files files;  // left in the working folder
};

// The second answers start 2 bytes before the end of the first read block,
// so that the first program reads part of them.
std::string split_by_a_read_block(const std::string& first, const std::string& second)
{
    return across_a_read_block(first, 2, second);
}

const std::string luca_list = record_list({{"Luca", "Neri", 41}});
const std::string seven_pass = order_prompt + "\nInserire elemento [0][0] :\n" + "\nINPUT :\nA :\n    7 \n" +
                               "\nTRASPOSTA di A:\n\n    7 \n";

const Turn genvalori_turn{"genvalori.x", {"valori.txt"}, genvalori_prompt + generated("valori.txt"), 0};
const Turn valmedio_turn{
    "valmedio.x", {"valori.txt", "media.txt"}, valmedio_prompt + averaged("media.txt"), 0};
const Turn anagrafica_turn{"anagrafica.x",
                           {"elenco.txt"},
                           record_prompts + question + "Elenco dei record memorizzato nel file elenco.txt \n",
                           0};
const Turn girandix_seven_turn{"girandix.x", {}, menu + seven_pass + menu, 0};
const Turn girandix_order_error_turn{"girandix.x", {}, menu + order_prompt + order_error, 1};

const std::vector<Sequence> sequences = {
    {"GenvaloriThenValmedio",
     "3\n3\n",
     {genvalori_turn, valmedio_turn},
     {{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
    {"AnagraficaThenGirandix",
     "Luca\nNeri\n41\nn\n1 1 7 0\n",
     {anagrafica_turn, girandix_seven_turn},
     {{"elenco.txt", luca_list}}},
    {"AfterGirandixsOrderError",
     "1 0\n3\n",
     {girandix_order_error_turn, genvalori_turn},
     {{"valori.txt", "0\n1\n2\n"}}},
    {"AfterGirandixsOrderErrorAnagrafica",
     "2 -4 Luca Neri 41 n",
     {girandix_order_error_turn, anagrafica_turn},
     {{"elenco.txt", luca_list}}},
    {"GenvaloriThenValmedioAcrossAReadBlock",
     split_by_a_read_block("1000", "1000\n"),
     {genvalori_turn, valmedio_turn},
     {{"valori.txt", number_list(1000)}, {"media.txt", number_list(1000) + "Media = 499.500000\n"}}},
    {"AnagraficaThenGirandixAcrossAReadBlock",
     split_by_a_read_block("Luca\nNeri\n41\nn", "1 1 7 0\n"),
     {anagrafica_turn, girandix_seven_turn},
     {{"elenco.txt", luca_list}}},
    {"AfterGirandixsOrderErrorAcrossAReadBlock",
     split_by_a_read_block("1 0", "1000\n"),
     {girandix_order_error_turn, genvalori_turn},
     {{"valori.txt", number_list(1000)}}},
};

class SharedAnswers : public ::testing::TestWithParam<Sequence> {};

TEST_P(SharedAnswers, EachProgramFindsItsOwnAnswers)
{
    const Sequence& c = GetParam();
    const ScratchFolder answers_folder;
    const std::string answers_path = (answers_folder.path / "risposte.txt").string();
    {
        const int fd = ::open(answers_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.answers.data(), c.answers.size()), static_cast<ssize_t>(c.answers.size()));
        ::close(fd);
    }
    const int shared = ::open(answers_path.c_str(), O_RDONLY);
    ASSERT_GE(shared, 0);
    const ScratchFolder work;
    Outcome last;
    for (const Turn& step : c.turns) {
        last = run(program(step.executable), {.args = step.args, .input_fd = shared, .folder = work.path});
        SCOPED_TRACE(step.executable);
        expect_run({.out = step.console, .status = step.exit_status, .choice = "shared-answers"_choice},
                   last);
    }
    ::close(shared);
    expect_files(c.files, last.files, last, "shared-answers"_choice);
}

INSTANTIATE_TEST_SUITE_P(InTurn, SharedAnswers, ::testing::ValuesIn(sequences), row_name);

}  // namespace
