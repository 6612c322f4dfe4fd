// The main paths of the programs under valgrind's memcheck: no read of
// memory never written, no bad free, and nothing left unreleased by the
// programs that give back what they take. The random
// girandix run is checked for its status only: the girandix tests pin its
// values.
#include "memcheck.hpp"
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

const std::vector<Case> cases = {
    {.name = "GirandixHandFill",
     .executable = "girandix.x",
     .how = {.input = "1 1 -7 0"},
     .out = menu + order_prompt + "\nInserire elemento [0][0] :\n" + "\nINPUT :\nA :\n   -7 \n" +
            "\nTRASPOSTA di A:\n\n   -7 \n" + menu,
     .files = Files{}},
    {.name = "GirandixRandomFills",
     .executable = "girandix.x",
     .how = {.input = "2 70 1000 2 3 -5 1 2 1 2 3 4 0"},
     .files = Files{}},
    // Fields of exactly 20 characters: a terminator written past them would show.
    {.name = "AnagraficaTwoRecords",
     .executable = "anagrafica.x",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\ns\nABCDEFGHIJKLMNOPQRST\nRe\n9\nn\n"},
     .out = record_prompts + question + record_prompts + question +
            "Elenco dei record memorizzato nel file elenco.txt \n",
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 41}, {"ABCDEFGHIJKLMNOPQRST", "Re", 9}})}}},
    {.name = "AnagraficaInputEndsInTheQuestion",
     .executable = "anagrafica.x",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\n"},
     .out = record_prompts + question +
            "Fine dell'input: i record completi sono stati memorizzati nel file elenco.txt \n",
     .status = 1,
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 41}})}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {Files{}}}},
    {.name = "Genvalori",
     .executable = "genvalori.x",
     .how = {.args = {"valori.txt"}, .input = "3\n"},
     .out = genvalori_prompt + generated("valori.txt"),
     .files = Files{{"valori.txt", "0\n1\n2\n"}}},
    {.name = "Valmedio",
     .executable = "valmedio.x",
     .how = {.args = {"valori.txt", "media.txt"}, .input = "3\n", .files = {{"valori.txt", "0\n1\n2\n"}}},
     .out = valmedio_prompt + averaged("media.txt"),
     .files = Files{{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
    // The value the source does not give is the choice's: memcheck's
    // errors over it are the choice's too.
    {.name = "ValmedioShortSource",
     .executable = "valmedio.x",
     .how = {.args = {"valori.txt", "media.txt"}, .input = "4\n", .files = {{"valori.txt", "0\n1\n2\n"}}},
     .out = valmedio_prompt + "Attenzione: letti solo 3 valori su 4; i mancanti valgono 0.\n" +
            averaged("media.txt"),
     .files = Files{{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\n0\nMedia = 0.750000\n"}},
     .choice = "valmedio.short-source"_choice,
     .pins = {.status = false},
     .open = {.out = "Attenzione: letti solo 3 valori su 4; i mancanti valgono 0.\n",
              .in_files = {{"media.txt", "0\nMedia = 0.750000\n"}}},
     .unset_values = true},
    {.name = "Sillabix", .executable = "sillabix.x", .out = demonstration, .files = Files{}},
};

class Memcheck : public ::testing::TestWithParam<Case> {};

TEST_P(Memcheck, FindsNothing)
{
    const Case& row = GetParam();
    SKIP_IF_UNAVAILABLE(memcheck::unavailable(row.executable));
    expect_as_the_row_says(row, memcheck::run(row.executable, row.how));
}

INSTANTIATE_TEST_SUITE_P(Programs, Memcheck, ::testing::ValuesIn(cases), row_name);

}  // namespace
