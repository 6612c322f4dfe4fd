// Answers given from one file to programs run in turn, as in
// `{ genvalori.x ...; valmedio.x ...; } < risposte.txt`: each program gives
// back what it read ahead and did not use, so the next one finds its own
// answers, however the first one ended.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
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
    // Standard output a file that may grow to this size, with SIGXFSZ
    // ignored (`ulimit -f`): a write past it fails. Empty: a pipe.
    std::optional<rlim_t> console_limit{};
};

struct Sequence {
    const char* name;
    std::string answers;  // the file given as standard input to every turn
    std::vector<Turn> turns;
    Files files;         // left in the working folder
    std::string unread;  // the answers after the offset the last turn left
};

// The second answers start 2 bytes before the end of the first read block,
// so that the first program reads part of them.
std::string split_by_a_read_block(const std::string& first, const std::string& second)
{
    return across_a_read_block(first, 2, second);
}

// The last answers start the second read block: the first program reads
// into it, and gives back from there.
std::string into_the_second_read_block(const std::string& first, const std::string& last)
{
    return across_a_read_block(first, 0, last);
}

const std::string luca_list = record_list({{"Luca", "Neri", 41}});

// A pass of order 1 with its one value, and the menu after it.
std::string pass_of_one(const std::string& field)
{
    return order_prompt + "\nInserire elemento [0][0] :\n" + "\nINPUT :\nA :\n" + field + "\n" +
           "\nTRASPOSTA di A:\n\n" + field + "\n" + menu;
}
const std::string seven_pass = pass_of_one("    7 ");

// A pass generated with range 0, and the menu after it.
std::string zero_pass(int order)
{
    const std::string rows = repeated(repeated("    0 ", order) + "\n", order);
    return order_prompt + range_prompt + "\nINPUT :\nA :\n" + rows + "\nTRASPOSTA di A:\n\n" + rows + menu;
}

const Turn genvalori_turn{"genvalori.x", {"valori.txt"}, genvalori_prompt + generated("valori.txt"), 0};
const Turn valmedio_turn{
    "valmedio.x", {"valori.txt", "media.txt"}, valmedio_prompt + averaged("media.txt"), 0};
const Turn anagrafica_turn{"anagrafica.x",
                           {"elenco.txt"},
                           record_prompts + question + "Elenco dei record memorizzato nel file elenco.txt \n",
                           0};
const Turn girandix_seven_turn{"girandix.x", {}, menu + seven_pass, 0};
const Turn girandix_order_error_turn{"girandix.x", {}, menu + order_prompt + order_error, 1};

// girandix's console lost in the middle of a run: a file under a size
// limit, which the answers typed ahead outgrow. The console's buffer goes
// out only when it is full, so the write that fails comes while answers
// are still waiting in the input buffer; the run must stop at its next
// read and leave them, and genvalori's count after them shows where it
// stopped.
constexpr rlim_t console_limit = rlim_t{100} * 1024;  // `ulimit -f 100`

struct LostConsole {
    std::string answers;  // girandix's, up to the read it must not make
    std::string console;  // what it would show, were nothing lost
};

Turn girandix_losing_its_console(const LostConsole& run)
{
    return {"girandix.x", {}, run.console.substr(0, console_limit), 1, console_limit};
}

// Two passes shown whole, then one of order 300 that fills the buffer
// while its matrix is printed: the next read is the option's.
const LostConsole lost_before_the_option = {
    "1 1 7 1 1 7 2 300 0",
    menu + seven_pass + seven_pass + zero_pass(300),
};

// Two passes, one of order 295, then passes of order 1 until the buffer has
// less room than an order prompt: the option after them is taken, and the
// next read is the order's. The first menu went out on the first read, so
// the buffer holds what follows it. Each pass whose value is wide instead
// of narrow takes the buffer's room a little further down.
LostConsole filled_up_to_the_order_prompt()
{
    const std::string head = seven_pass + seven_pass + zero_pass(295);
    const std::string narrow = pass_of_one("    0 ");
    const std::string wide = pass_of_one("-2147483648 ");
    const std::size_t room = text_io::output_buffer_size - head.size();
    const std::size_t passes = room / narrow.size();
    const std::size_t left = room - passes * narrow.size();
    const std::size_t wider = wide.size() - narrow.size();
    const std::size_t wide_passes = left < order_prompt.size() ? 0 : (left - order_prompt.size()) / wider + 1;
    LostConsole run{"1 1 7 1 1 7 2 295 0", menu + head};
    for (std::size_t k = 0; k < passes; ++k) {
        run.answers += k < wide_passes ? " 1 1 -2147483648" : " 1 1 0";
        run.console += k < wide_passes ? wide : narrow;
    }
    run.answers += " 1";
    run.console += order_prompt;
    return run;
}
const LostConsole lost_before_the_order = filled_up_to_the_order_prompt();

const std::vector<Sequence> sequences = {
    {"GenvaloriThenValmedio",
     "3\n3\n",
     {genvalori_turn, valmedio_turn},
     {{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}},
     "\n"},
    {"AnagraficaThenGirandix",
     "Luca\nNeri\n41\nn\n1 1 7 0\n",
     {anagrafica_turn, girandix_seven_turn},
     {{"elenco.txt", luca_list}},
     "\n"},
    {"AfterGirandixsOrderError",
     "1 0\n3\n",
     {girandix_order_error_turn, genvalori_turn},
     {{"valori.txt", "0\n1\n2\n"}},
     "\n"},
    {"AfterGirandixsOrderErrorAnagrafica",
     "2 -4 Luca Neri 41 n",
     {girandix_order_error_turn, anagrafica_turn},
     {{"elenco.txt", luca_list}},
     ""},
    {"GenvaloriThenValmedioAcrossAReadBlock",
     split_by_a_read_block("1000", "1000\n"),
     {genvalori_turn, valmedio_turn},
     {{"valori.txt", number_list(1000)}, {"media.txt", number_list(1000) + "Media = 499.500000\n"}},
     "\n"},
    {"AnagraficaThenGirandixAcrossAReadBlock",
     split_by_a_read_block("Luca\nNeri\n41\nn", "1 1 7 0\n"),
     {anagrafica_turn, girandix_seven_turn},
     {{"elenco.txt", luca_list}},
     "\n"},
    {"AfterGirandixsOrderErrorAcrossAReadBlock",
     split_by_a_read_block("1 0", "1000\n"),
     {girandix_order_error_turn, genvalori_turn},
     {{"valori.txt", number_list(1000)}},
     "\n"},
    // The next answer right after the last one taken: not a byte more or
    // less may be given back.
    {"AnagraficaThenGenvaloriWithNoBlankBetween",
     "Luca Neri 41 n5\n",
     {anagrafica_turn, genvalori_turn},
     {{"elenco.txt", luca_list}, {"valori.txt", number_list(5)}},
     "\n"},
    // Three programs: the second starts where the first stopped, and gives
    // back from there.
    {"AnagraficaGenvaloriValmedio",
     "Luca Neri 41 n\n3\n3\n",
     {anagrafica_turn, genvalori_turn, valmedio_turn},
     {{"elenco.txt", luca_list}, {"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}},
     "\n"},
    {"AnagraficaGenvaloriValmedioWithNoBlankBetween",
     "Luca Neri 41 n3\n3",
     {anagrafica_turn, genvalori_turn, valmedio_turn},
     {{"elenco.txt", luca_list}, {"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}},
     ""},
    // The first program reads a second block before it gives back.
    {"AnagraficaIntoTheSecondReadBlockThenGenvalori",
     into_the_second_read_block("Luca Neri 41", "n5\n"),
     {anagrafica_turn, genvalori_turn},
     {{"elenco.txt", luca_list}, {"valori.txt", number_list(5)}},
     "\n"},
    {"AnagraficaIntoTheSecondReadBlockGenvaloriValmedio",
     into_the_second_read_block("Luca Neri 41", "n\n3\n3\n"),
     {anagrafica_turn, genvalori_turn, valmedio_turn},
     {{"elenco.txt", luca_list}, {"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}},
     "\n"},
    // girandix stops before the option read, so genvalori's count is the
    // option typed ahead: 1, not the 3 after the passes it left.
    {"GirandixLosesItsConsoleBeforeTheOption",
     lost_before_the_option.answers + " 1 1 7 0 3\n",
     {girandix_losing_its_console(lost_before_the_option), genvalori_turn},
     {{"valori.txt", number_list(1)}},
     " 1 7 0 3\n"},
    // girandix stops before the order read: genvalori's count is the order.
    {"GirandixLosesItsConsoleBeforeTheOrder",
     lost_before_the_order.answers + " 2 5 6 7 8 0 4\n",
     {girandix_losing_its_console(lost_before_the_order), genvalori_turn},
     {{"valori.txt", number_list(2)}},
     " 5 6 7 8 0 4\n"},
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
    const std::string console_path = (answers_folder.path / "console.txt").string();
    Outcome last;
    for (const Turn& step : c.turns) {
        harness::Run how{.args = step.args, .input = input::Descriptor{shared}, .folder = work.path};
        if (step.console_limit) {
            how.output_path = console_path;
            how.file_size_limit = step.console_limit;
        }
        last = run(step.executable, how);
        if (step.console_limit) {
            std::ifstream file(console_path, std::ios::binary);
            last.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        SCOPED_TRACE(step.executable);
        expect_run({.out = step.console, .status = step.exit_status, .choice = "shared-answers"_choice},
                   last);
    }
    const off_t offset = ::lseek(shared, 0, SEEK_CUR);
    ::close(shared);
    expect_files(c.files, last.files, last, "shared-answers"_choice);
    ASSERT_GE(offset, 0);
    ASSERT_LE(static_cast<std::size_t>(offset), c.answers.size());
    expect_bytes(label::input_left_unread, c.unread, c.answers.substr(static_cast<std::size_t>(offset)), last,
                 "shared-answers"_choice);
}

INSTANTIATE_TEST_SUITE_P(InTurn, SharedAnswers, ::testing::ValuesIn(sequences), row_name);

}  // namespace
