// Writes cut short: every write of the programs takes only part of its
// block, or is interrupted, and what reaches the console and the files
// must still be every byte, once, in order. Reads interrupted: every other
// read gives nothing but EINTR, and the programs must read again.
#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using namespace program_texts;

using Files = std::map<std::string, std::string>;

std::string repeated(const std::string& text, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += text;
    return bytes;
}

std::string numbers_below(int count)
{
    std::string lines;
    for (int value = 0; value < count; ++value)
        lines += std::to_string(value) + "\n";
    return lines;
}

// A matrix of order 100 generated with range 0: every element is 0.
const std::string zero_rows = repeated(repeated("    0 ", 100) + "\n", 100);

constexpr int records = 2000;
const std::string record_block = "nome = a\ncognome = b\neta' = 1\n*******************\n";

struct Case {
    const char* name;
    std::string executable;
    std::vector<std::string> args;
    std::string input;
    Files before;
    std::string console;
    Files after;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<Case> cases = {
    {"Girandix",
     "girandix.x",
     {},
     "2 100 0 0",
     {},
     menu + order_prompt + range_prompt + "\nINPUT :\nA :\n" + zero_rows + "\nTRASPOSTA di A:\n\n" +
         zero_rows + menu,
     {}},
    {"Stringa",
     "stringa.x",
     {"dati.txt"},
     "",
     {{"dati.txt", "ciao;mondo\n"}},
     "s1 = ciao\ns2 = mondo\ntemp1 = oaic\ntemp2 = odnom\ns = oaic\ns = oaicodnom\n"
     "Stringa concatenata ed invertita = oaicodnom\n",
     {{"dati.txt", "ciao;mondo\n"}}},
    {"Anagrafica",
     "anagrafica.x",
     {"elenco.txt"},
     repeated("a b 1 s ", records - 1) + "a b 1 n\n",
     {},
     repeated(record_prompts + question, records) + "Elenco dei record memorizzato nel file elenco.txt \n",
     {{"elenco.txt",
       "Elenco dei record memorizzati \n*******************\n" + repeated(record_block, records)}}},
    {"Genvalori",
     "genvalori.x",
     {"valori.txt"},
     "32767\n",
     {},
     genvalori_prompt + generated("valori.txt"),
     {{"valori.txt", numbers_below(32767)}}},
    {"Valmedio",
     "valmedio.x",
     {"valori.txt", "media.txt"},
     "5794\n",
     {{"valori.txt", numbers_below(5794)}},
     valmedio_prompt + averaged("media.txt"),
     {{"valori.txt", numbers_below(5794)}, {"media.txt", numbers_below(5794) + "Media = 2896.499756\n"}}},
    {"Sillabix", "sillabix.x", {}, "", {}, demonstration, {}},
};

class ShortWrites : public ::testing::TestWithParam<Case> {};

void expect_every_byte(const Case& c, const std::vector<std::string>& environment)
{
    const Outcome result = run(
        program(c.executable),
        {.args = c.args, .input = c.input, .files = c.before, .environment = environment, .timeout = 60s});
    EXPECT_FALSE(result.timed_out);
    EXPECT_BYTES(c.console, result.out);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(same_files(c.after, result.files));
    EXPECT_BYTES("", result.err);
}

TEST_P(ShortWrites, EveryByteArrivesOnceAndInOrder)
{
    expect_every_byte(GetParam(), faults({"FAULT_SHORT_WRITES=1"}));
}

// A read that a signal interrupts has failed at nothing: no byte is lost.
TEST_P(ShortWrites, ReadsInterruptedLoseNothing)
{
    expect_every_byte(GetParam(), faults({"FAULT_INTERRUPTED_READS=1"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, ShortWrites, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
