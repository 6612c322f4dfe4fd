// The main paths of the programs under valgrind's memcheck: no read of
// memory never written, no bad free, nothing left unreleased. The random
// girandix run is checked for its status only: the girandix tests pin its
// values.
#include <optional>

#include "memcheck.hpp"
#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using namespace program_texts;

using Files = std::map<std::string, std::string>;

// The file after one complete record. One case expects exactly this text, and the two-record case
// expects it followed by the second record.
const std::string luca_list =
    "Elenco dei record memorizzati \n*******************\n"
    "nome = Luca\ncognome = Neri\neta' = 41\n*******************\n";

// One program run and what it must leave. The fields follow the order in which the rows of cases
// fill them, and a row that stops early keeps status 0.
struct Case {
    const char* name;
    std::string executable;
    std::vector<std::string> args;
    std::string input;
    Files before;
    std::optional<std::string> console;  // nullopt: not compared
    Files after;                         // the files compared
    // 1 for the run whose input ends in the question. Memcheck's own 99 differs from both expected
    // values.
    int status = 0;
};

// Lets a failure report show the case by its name; without it googletest would fall back to a dump
// of the object's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The surname or name typed at its prompt is cut at 20 characters, so the 26 letters end at T, and
// the rest of that line must not slip into the next answer. Valmedio asks for 4 values of a file
// with 3, so the missing one counts as 0: (0 + 1 + 2 + 0) / 4 = 0.75.
const std::vector<Case> cases = {
    {"GirandixHandFill",
     "girandix.x",
     {},
     "1 1 -7 0",
     {},
     menu + order_prompt + "\nInserire elemento [0][0] :\n" + "\nINPUT :\nA :\n   -7 \n" +
         "\nTRASPOSTA di A:\n\n   -7 \n" + menu,
     {}},
    {"GirandixRandomFills", "girandix.x", {}, "2 70 1000 2 3 -5 1 2 1 2 3 4 0", {}, std::nullopt, {}},
    {"AnagraficaTwoRecords",
     "anagrafica.x",
     {"elenco.txt"},
     "Luca\nNeri\n41\ns\nABCDEFGHIJKLMNOPQRSTUVWXYZ\nRe\n9\nn\n",
     {},
     record_prompts + question + name_prompt +
         "Attenzione: testo troppo lungo, tenuti i primi 20 caratteri.\n" + surname_prompt + age_prompt +
         question + "Elenco dei record memorizzato nel file elenco.txt \n",
     {{"elenco.txt",
       luca_list + "nome = ABCDEFGHIJKLMNOPQRST\ncognome = Re\neta' = 9\n*******************\n"}}},
    {"AnagraficaInputEndsInTheQuestion",
     "anagrafica.x",
     {"elenco.txt"},
     "Luca\nNeri\n41\n",
     {},
     record_prompts + question +
         "Fine dell'input: i record completi sono stati memorizzati nel file elenco.txt \n",
     {{"elenco.txt", luca_list}},
     1},
    {"Genvalori",
     "genvalori.x",
     {"valori.txt"},
     "3\n",
     {},
     genvalori_prompt + generated("valori.txt"),
     {{"valori.txt", "0\n1\n2\n"}}},
    {"Valmedio",
     "valmedio.x",
     {"valori.txt", "media.txt"},
     "4\n",
     {{"valori.txt", "0\n1\n2\n"}},
     valmedio_prompt + "Attenzione: letti solo 3 valori su 4; i mancanti valgono 0.\n" +
         averaged("media.txt"),
     {{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\n0\nMedia = 0.750000\n"}}},
    {"Sillabix", "sillabix.x", {}, "", {}, demonstration, {}},
};

// Plain fixture: the state of a run lives in its Case and in the Outcome.
class Memcheck : public ::testing::TestWithParam<Case> {};

TEST_P(Memcheck, FindsNothing)
{
    // Skipped rather than failed, with the reason shown, because the obstacle lies in the build or
    // the machine.
    if (const std::string why = memcheck::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const Case& c = GetParam();
    const Outcome result =
        memcheck::run(program(c.executable), {.args = c.args, .input = c.input, .files = c.before});
    // A memcheck finding replaces the program's status with 99, so this line catches it even when
    // the output is right.
    EXPECT_EQ(result.exit_status, c.status);
    // With -q valgrind prints only its error reports, so an empty error stream also means no
    // report.
    EXPECT_BYTES("", result.err);
    if (c.console) {
        EXPECT_BYTES(*c.console, result.out);
    }
    EXPECT_TRUE(same_files(c.after, result.files));
}

INSTANTIATE_TEST_SUITE_P(Programs, Memcheck, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
