// Writes cut short: every write of the programs takes only part of its
// block, or is interrupted, and what reaches the console and the files
// must still be every byte, once, in order. Reads interrupted: every other
// read gives nothing but EINTR, and the programs must read again.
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

// A matrix of order 100 generated with range 0: every element is 0.
const std::string zero_rows = repeated(repeated("    0 ", 100) + "\n", 100);

constexpr int records = 2000;

// The programs that read, standard input or a file.
const std::vector<Case> reading = {
    {.name = "Girandix",
     .executable = "girandix.x",
     .how = {.input = "2 100 0 0"},
     .out = menu + order_prompt + range_prompt + "\nINPUT :\nA :\n" + zero_rows + "\nTRASPOSTA di A:\n\n" +
            zero_rows + menu,
     .files = Files{}},
    {.name = "Stringa",
     .executable = "stringa.x",
     .how = {.args = {"dati.txt"}, .files = {{"dati.txt", "ciao;mondo\n"}}},
     .out = "s1 = ciao\ns2 = mondo\ntemp1 = oaic\ntemp2 = odnom\ns = oaic\ns = oaicodnom\n"
            "Stringa concatenata ed invertita = oaicodnom\n",
     .files = Files{{"dati.txt", "ciao;mondo\n"}}},
    {.name = "Anagrafica",
     .executable = "anagrafica.x",
     .how = {.args = {"elenco.txt"}, .input = repeated("a b 1 s ", records - 1) + "a b 1 n\n"},
     .out = repeated(record_prompts + question, records) +
            "Elenco dei record memorizzato nel file elenco.txt \n",
     .files = Files{{"elenco.txt", record_list(std::vector<Record>(records, {"a", "b", 1}))}}},
    {.name = "Genvalori",
     .executable = "genvalori.x",
     .how = {.args = {"valori.txt"}, .input = "32767\n"},
     .out = genvalori_prompt + generated("valori.txt"),
     .files = Files{{"valori.txt", number_list(32767)}}},
    {.name = "Valmedio",
     .executable = "valmedio.x",
     .how = {.args = {"valori.txt", "media.txt"},
             .input = "5794\n",
             .files = {{"valori.txt", number_list(5794)}}},
     .out = valmedio_prompt + averaged("media.txt"),
     .files = Files{{"valori.txt", number_list(5794)},
                    {"media.txt", number_list(5794) + "Media = 2896.499756\n"}}},
};

std::vector<Case> every_program()
{
    std::vector<Case> rows = reading;
    rows.push_back({.name = "Sillabix", .executable = "sillabix.x", .out = demonstration, .files = Files{}});
    return rows;
}

class ShortWrites : public ::testing::TestWithParam<Case> {};
class InterruptedReads : public ::testing::TestWithParam<Case> {};

// The bytes are the program's own, whatever the system does to its writes:
// that they all arrive is the choice.
void expect_every_byte(Case row, const harness::Preload& faults)
{
    row.how.preload = faults;
    row.how.timeout = std::chrono::seconds(60);
    row.choice = "short-writes"_choice;
    SKIP_UNLESS_AVAILABLE(row.executable, row.how);
    expect_as_the_row_says(row, run(row));
}

TEST_P(ShortWrites, EveryByteArrivesOnceAndInOrder)
{
    expect_every_byte(GetParam(), faults({"FAULT_SHORT_WRITES=1"}));
}

// A read that a signal interrupts has failed at nothing: no byte is lost.
TEST_P(InterruptedReads, LoseNothing)
{
    expect_every_byte(GetParam(), faults({"FAULT_INTERRUPTED_READS=1"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, ShortWrites, ::testing::ValuesIn(every_program()), row_name);
INSTANTIATE_TEST_SUITE_P(Programs, InterruptedReads, ::testing::ValuesIn(reading), row_name);

}  // namespace
