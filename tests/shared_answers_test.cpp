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
#include "text_io.hpp"

namespace {

using namespace harness;
using namespace program_texts;

struct Step {
    std::string executable;
    std::vector<std::string> args;
    std::string console;
    int exit_status;
};

struct Case {
    const char* name;
    std::string answers;  // the file given as standard input to every step
    std::vector<Step> steps;
    std::map<std::string, std::string> files;  // left in the working folder
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// `first`, then blanks up to where `second` starts 2 bytes before the end
// of the first read block, so that the first program reads part of it.
std::string across_a_read_block(const std::string& first, const std::string& second)
{
    return first + std::string(text_io::input_buffer_size - 2 - first.size(), ' ') + second;
}

std::string lines_up_to(int count)
{
    std::string lines;
    for (int k = 0; k < count; ++k)
        lines += std::to_string(k) + "\n";
    return lines;
}

const std::string luca_list =
    "Elenco dei record memorizzati \n*******************\n"
    "nome = Luca\ncognome = Neri\neta' = 41\n*******************\n";
const std::string seven_pass = order_prompt + "\nInserire elemento [0][0] :\n" + "\nINPUT :\nA :\n    7 \n" +
                               "\nTRASPOSTA di A:\n\n    7 \n";

const Step genvalori_step{"genvalori.x", {"valori.txt"}, genvalori_prompt + generated("valori.txt"), 0};
const Step valmedio_step{
    "valmedio.x", {"valori.txt", "media.txt"}, valmedio_prompt + averaged("media.txt"), 0};
const Step anagrafica_step{"anagrafica.x",
                           {"elenco.txt"},
                           record_prompts + question + "Elenco dei record memorizzato nel file elenco.txt \n",
                           0};
const Step girandix_seven_step{"girandix.x", {}, menu + seven_pass + menu, 0};
const Step girandix_order_error_step{"girandix.x", {}, menu + order_prompt + order_error, 1};

const std::vector<Case> cases = {
    {"GenvaloriThenValmedio",
     "3\n3\n",
     {genvalori_step, valmedio_step},
     {{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
    {"AnagraficaThenGirandix",
     "Luca\nNeri\n41\nn\n1 1 7 0\n",
     {anagrafica_step, girandix_seven_step},
     {{"elenco.txt", luca_list}}},
    {"AfterGirandixsOrderError",
     "1 0\n3\n",
     {girandix_order_error_step, genvalori_step},
     {{"valori.txt", "0\n1\n2\n"}}},
    {"AfterGirandixsOrderErrorAnagrafica",
     "2 -4 Luca Neri 41 n",
     {girandix_order_error_step, anagrafica_step},
     {{"elenco.txt", luca_list}}},
    {"GenvaloriThenValmedioAcrossAReadBlock",
     across_a_read_block("1000", "1000\n"),
     {genvalori_step, valmedio_step},
     {{"valori.txt", lines_up_to(1000)}, {"media.txt", lines_up_to(1000) + "Media = 499.500000\n"}}},
    {"AnagraficaThenGirandixAcrossAReadBlock",
     across_a_read_block("Luca\nNeri\n41\nn", "1 1 7 0\n"),
     {anagrafica_step, girandix_seven_step},
     {{"elenco.txt", luca_list}}},
    {"AfterGirandixsOrderErrorAcrossAReadBlock",
     across_a_read_block("1 0", "1000\n"),
     {girandix_order_error_step, genvalori_step},
     {{"valori.txt", lines_up_to(1000)}}},
};

class SharedAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(SharedAnswers, EachProgramFindsItsOwnAnswers)
{
    const Case& c = GetParam();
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
    for (const Step& step : c.steps) {
        last = run(program(step.executable), {.args = step.args, .input_fd = shared, .folder = work.path});
        EXPECT_BYTES(step.console, last.out) << step.executable;
        EXPECT_EQ(last.exit_status, step.exit_status) << step.executable;
        EXPECT_BYTES("", last.err);
    }
    ::close(shared);
    EXPECT_TRUE(same_files(c.files, last.files));
}

INSTANTIATE_TEST_SUITE_P(InTurn, SharedAnswers, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
