// Every program against faults brought in from outside: a preload library
// that makes a close or an allocation fail, and limits on the size of a
// file and on the address space; and, with their memory measured, very
// large inputs. Each run must end, with nothing on standard error, with
// the messages the programs give for it and with a status that tells the
// truth.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include <fcntl.h>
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
namespace fs = std::filesystem;

// `count` records typed one after another, the last one answered with n.
struct TypedRecords {
    std::string input;
    std::string dialogue;  // the console up to the last question
    std::string list;      // the list file
};

TypedRecords typed_records(int count)
{
    TypedRecords typed;
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        typed.input.append("nome").append(n).append(" cognome").append(n).append(" ").append(n);
        typed.input += i + 1 < count ? " s\n" : " n\n";
        typed.dialogue += record_prompts + question;
        records.push_back({"nome" + n, "cognome" + n, i});
    }
    typed.list = record_list(records);
    return typed;
}

const std::vector<Record> luca = {{"Luca", "Neri", 41}};
const Files source_file = {{"sorgente.txt", "0\n1\n2\n"}};

// --- The table ------------------------------------------------------------

class Fault : public Table {};

TEST_P(Fault, EndsAsTheTableSays)
{
    expect_as_the_row_says(row(), run(row()));
}

const std::string luca_input = "Luca\nNeri\n41\nn\n";
const std::string luca_dialogue = record_prompts + question;
const Files old_list = {{"elenco.txt", "vecchio\n"}};

// The output file is its first descriptor after the console's; its close
// fails, as a disk that fills up only then makes it fail.
const Preload failing_close = faults({"FAULT_CLOSE_FD=3"});

// A list longer than the buffer of the file, so that a write fails before
// the file is closed, and the size at which writes to it fail.
const TypedRecords long_list = typed_records(2000);
constexpr rlim_t list_file_limit = 4096;

// Output files whose close or write fails: one Italian line, status 1, and
// no completion message. anagrafica shows the list instead, so nothing is
// lost.
INSTANTIATE_TEST_SUITE_P(
    UnwritableOutputFile, Fault,
    ::testing::Values(Case{.name = "genvalori_close_fails",
                           .executable = "genvalori.x",
                           .how = {.args = {"valori.txt"}, .input = "3\n", .preload = failing_close},
                           .out = genvalori_prompt + cannot_write("valori.txt"),
                           .status = 1,
                           .files = Files{{"valori.txt", "0\n1\n2\n"}},
                           .choice = "number-lists.write-fails"_choice,
                           .pins = {.files = false},
                           .open = {.out = cannot_write("valori.txt")}},
                      Case{.name = "valmedio_close_fails",
                           .executable = "valmedio.x",
                           .how = {.args = {"sorgente.txt", "copia.txt"},
                                   .input = "3\n",
                                   .files = source_file,
                                   .preload = failing_close},
                           .out = valmedio_prompt + cannot_write("copia.txt"),
                           .status = 1,
                           .files = Files{{"sorgente.txt", "0\n1\n2\n"},
                                          {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}},
                           .choice = "number-lists.write-fails"_choice,
                           .pins = {.files = false},
                           .open = {.out = cannot_write("copia.txt")}},
                      Case{.name = "anagrafica_close_fails",
                           .executable = "anagrafica.x",
                           .how = {.args = {"elenco.txt"}, .input = luca_input, .preload = failing_close},
                           .out = luca_dialogue + list_not_written("elenco.txt") + record_list(luca),
                           .status = 1,
                           .files = Files{{"elenco.txt", record_list(luca)}},
                           .choice = "anagrafica.write-fails"_choice,
                           .pins = {.files = false},
                           .open = {.out = list_not_written("elenco.txt") + record_list(luca)}},
                      Case{.name = "anagrafica_file_size_limit",
                           .executable = "anagrafica.x",
                           .how = {.args = {"elenco.txt"},
                                   .input = long_list.input,
                                   .files = old_list,
                                   .file_size_limit = list_file_limit},
                           .out = long_list.dialogue + list_not_written("elenco.txt") + long_list.list,
                           .status = 1,
                           .files = Files{{"elenco.txt", long_list.list.substr(0, list_file_limit)}},
                           .choice = "anagrafica.write-fails"_choice,
                           .pins = {.files = false},
                           .open = {.out = list_not_written("elenco.txt") + long_list.list}}),
    row_name);

// Memory that cannot be had. The address-space limits leave room for the
// program itself but not for what the input asks.
constexpr rlim_t small_address_space = 256u << 20;

// 220 MiB of address space: room for girandix and a table of 80 MB, with
// three of its rows of 40 MB each, but not for a fourth.
constexpr rlim_t girandix_address_space = rlim_t{220} << 20;

// The record as anagrafica lays it out: two 21-byte texts, an int, a link.
// The link is as wide as a pointer of the machine the program runs on,
// which may not be this one's.
struct persona_layout {
    char nome[21];
    char cognome[21];
    int eta;
    persona_layout* successivo;
};
const std::size_t record_bytes = offsetof(persona_layout, successivo) + program_pointer_bytes();

// Memory for no record, or for the first ones only.
const std::string record_size = "FAIL_MALLOC_SIZE=" + std::to_string(record_bytes);
const Preload no_record_memory = failing_malloc({record_size});
const Preload one_record_memory = failing_malloc({record_size, "FAIL_MALLOC_SPARE=1"});
const Preload two_records_memory = failing_malloc({record_size, "FAIL_MALLOC_SPARE=2"});
const std::string second_record = "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\nn\n";
const std::string memory_saved =
    "Errore: memoria insufficiente; i record completi sono stati memorizzati nel file elenco.txt \n";

// No array of 1000 values: nothing is read or written, and a missing source
// would be reported if it were opened.
const Preload no_4000_bytes = failing_malloc({"FAIL_MALLOC_SIZE=4000"});
const Files three_values = {{"valori.txt", "0\n1\n2\n"}};

INSTANTIATE_TEST_SUITE_P(
    ExhaustedMemory, Fault,
    ::testing::Values(
        Case{.name = "girandix_row_table",
             .executable = "girandix.x",
             .how = {.input = "1\n2147483647\n", .address_space_limit = small_address_space},
             .out = menu + order_prompt + table_error,
             .status = 1,
             .files = Files{},
             .status_required = true},
        // Option 2: the range prompt would come after the building, so it never shows.
        Case{.name = "girandix_row_table_generated",
             .executable = "girandix.x",
             .how = {.input = "2 2147483647 5", .address_space_limit = girandix_address_space},
             .out = menu + order_prompt + table_error,
             .status = 1,
             .status_required = true},
        Case{.name = "girandix_fourth_row_after_a_pass",
             .executable = "girandix.x",
             .how = {.input = "1 1 4 2 10000000 5", .address_space_limit = girandix_address_space},
             // Which row the limit stops at is the program's own footprint.
             .out = menu + order_prompt + "\nInserire elemento [0][0] :\n" +
                    "\nINPUT :\nA :\n    4 \n\nTRASPOSTA di A:\n\n    4 \n" + menu + order_prompt +
                    "Allocazione memoria fallita per l'elemento 3\n",
             .status = 1,
             .choice = "peak-memory"_choice,
             .pins = {.status = false, .files = false},
             .open = {.out = "3"},
             .status_required = true},
        Case{.name = "valmedio_values",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"},
                     .input = "2000000000\n",
                     .files = source_file,
                     .address_space_limit = small_address_space},
             .out = valmedio_prompt + "Errore: memoria insufficiente per 2000000000 valori.\n",
             .status = 1,
             .files = source_file,
             .choice = "valmedio.out-of-memory"_choice},
        Case{.name = "valmedio_largest_count",
             .executable = "valmedio.x",
             .how = {.args = {"manca.txt", "copia.txt"},
                     .input = "2147483647\n",
                     .address_space_limit = small_address_space},
             .out = valmedio_prompt + "Errore: memoria insufficiente per 2147483647 valori.\n",
             .status = 1,
             .files = Files{},
             .choice = "valmedio.out-of-memory"_choice},
        Case{.name = "valmedio_malloc_fails_source_present",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "copia.txt"},
                     .input = "1000\n",
                     .files = three_values,
                     .preload = no_4000_bytes},
             .out = valmedio_prompt + "Errore: memoria insufficiente per 1000 valori.\n",
             .status = 1,
             .files = three_values,
             .choice = "valmedio.out-of-memory"_choice},
        Case{.name = "valmedio_malloc_fails_source_missing",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "copia.txt"}, .input = "1000\n", .preload = no_4000_bytes},
             .out = valmedio_prompt + "Errore: memoria insufficiente per 1000 valori.\n",
             .status = 1,
             .files = Files{},
             .choice = "valmedio.out-of-memory"_choice},
        // A billion values: more than memory gives on a 64-bit machine, more
        // than a vector may even hold on a 32-bit one. Either way the
        // program's own message, also under an emulator.
        Case{.name = "valmedio_billion_values",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "copia.txt"},
                     .input = "1000000000\n",
                     .files = three_values,
                     .preload = failing_malloc({"FAIL_MALLOC_FROM=1000000000"})},
             .out = valmedio_prompt + "Errore: memoria insufficiente per 1000000000 valori.\n",
             .status = 1,
             .files = three_values,
             .choice = "valmedio.out-of-memory"_choice},
        Case{.name = "anagrafica_first_record",
             .executable = "anagrafica.x",
             .how = {.args = {"elenco.txt"},
                     .input = luca_input,
                     .files = old_list,
                     .preload = no_record_memory},
             .out = "Errore: memoria insufficiente.\n",
             .status = 1,
             .files = old_list,
             .choice = "anagrafica.out-of-memory"_choice,
             .ending = Ending::signal_open},
        Case{.name = "anagrafica_second_record",
             .executable = "anagrafica.x",
             .how = {.args = {"elenco.txt"},
                     .input = second_record,
                     .files = old_list,
                     .preload = one_record_memory},
             .out = luca_dialogue + memory_saved,
             .status = 1,
             .files = Files{{"elenco.txt", record_list(luca)}},
             .choice = "anagrafica.out-of-memory"_choice,
             .ending = Ending::signal_open},
        // The two records before it are saved, in place of the old list,
        // before the program says why it stops.
        Case{.name = "anagrafica_third_record",
             .executable = "anagrafica.x",
             .how = {.args = {"elenco.txt"},
                     .input = "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\ns\nUgo\nPoli\n3\nn\n",
                     .files = {{"elenco.txt", "vecchio elenco\n"}},
                     .preload = two_records_memory},
             .out = luca_dialogue + luca_dialogue + memory_saved,
             .status = 1,
             .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 41}, {"Anna", "Bianchi", 29}})}},
             .choice = "anagrafica.out-of-memory"_choice,
             .ending = Ending::signal_open},
        Case{.name = "anagrafica_second_record_full_device",
             .executable = "anagrafica.x",
             .how = {.args = {"/dev/full"}, .input = second_record, .preload = one_record_memory},
             .out = luca_dialogue + list_not_written("/dev/full") + record_list(luca),
             .status = 1,
             .files = Files{},
             .choice = "anagrafica.out-of-memory"_choice,
             .ending = Ending::signal_open},
        Case{.name = "sillabix_heap_cell",
             .executable = "sillabix.x",
             .how = {.preload = failing_malloc({"FAIL_MALLOC_SIZE=4"})},
             // The demonstration up to the line of pippo, which takes the cell.
             .out = demonstration.substr(0, demonstration.find("ecco pippo")) +
                    "Errore: memoria insufficiente per pippo.\n",
             .status = 1,
             .choice = "sillabix.out-of-memory"_choice,
             .open = {.out = "Errore: memoria insufficiente per pippo.\n"}}),
    row_name);

// A row that cannot be had is named by its index; which row that is depends
// on how much the limit leaves.
TEST(FaultMemory, GirandixRowThatCannotBeHad)
{
    const harness::Run how{.input = "2\n50000\n", .address_space_limit = small_address_space};
    SKIP_UNLESS_AVAILABLE("girandix.x", how);
    const Outcome result = run("girandix.x", how);
    const std::string head = menu + order_prompt;
    expect_run({.status = 1, .status_required = true}, result);
    if (!expect_bytes(label::standard_output, head, result.out.substr(0, head.size()), result))
        return;
    const std::string message = result.out.substr(head.size());
    // "Allocazione memoria fallita per l'elemento N\n", N a number from 1 up.
    const std::string start = "Allocazione memoria fallita per l'elemento ";
    const std::string index = message.substr(std::min(start.size(), message.size()));
    expect_that(label::standard_output,
                message.starts_with(start) && index.size() >= 2 && index[0] >= '1' && index[0] <= '9' &&
                    index.ends_with('\n') && index.find_first_not_of("0123456789") == index.size() - 1,
                value::with_text(value::Kind::numbered_message, escaped(start)),
                value::with_text(value::Kind::shown, escaped(message)), result);
}

// One matrix at a time: each pass releases the matrix of the pass before it
// and only then builds its own, so a limit with room for one matrix of the
// order, and not for two, still lets two passes of that order through. A
// matrix of order 3000 takes 36 MB; the program and its libraries take from
// 2.5 MB (in C) to 7 MB (this suite's), and 60 MiB leaves room for one
// matrix and never for two.
TEST(FaultMemory, GirandixHoldsOneMatrixAtATime)
{
    const ScratchFolder console_folder;
    const fs::path console = console_folder.path / "console.txt";
    const harness::Run how{.input = "2\n3000\n0\n2\n3000\n0\n0\n",
                           .output_path = console.string(),
                           .address_space_limit = 60u << 20,
                           .timeout = 60s};
    SKIP_UNLESS_AVAILABLE("girandix.x", how);
    const Outcome result = run("girandix.x", how);
    expect_run({}, result);
    // Range 0: two passes whose matrices are all zeros. The console, far
    // too large to keep, is checked by its size and by its end: the last
    // row of the second pass and the menu.
    const std::string row = repeated("    0 ", 3000) + "\n";
    const std::uintmax_t matrix = row.size() * 3000;
    const std::uintmax_t pass = order_prompt.size() + range_prompt.size() +
                                std::string("\nINPUT :\nA :\n\nTRASPOSTA di A:\n\n").size() + 2 * matrix +
                                menu.size();
    const std::uintmax_t expected_size = menu.size() + 2 * pass;
    const std::string end = row.substr(row.size() - 60) + menu;
    std::ifstream file(console, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uintmax_t>(std::max<std::streamoff>(0, file.tellg()));
    std::string tail(std::min<std::uintmax_t>(size, end.size()), '\0');
    file.seekg(static_cast<std::streamoff>(size - tail.size()));
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    expect_bytes(label::standard_output, end, tail, result);
    expect_that(label::standard_output, size == expected_size,
                value::of(value::Kind::byte_count, expected_size), value::of(value::Kind::byte_count, size),
                result);
}

// A long list under a limit: when memory runs out, the records taken down
// until then are saved, and the program says why it stops.
TEST(FaultMemory, AnagraficaLongListUnderALimit)
{
    ScratchFolder folder;
    std::string input;
    for (int i = 0; i < 1'000'000; ++i)
        input += "a b 1 s ";
    const fs::path console = folder.path / "console.txt";
    const harness::Run how{.args = {"elenco.txt"},
                           .input = input,
                           .files = old_list,
                           .folder = folder.path,
                           .output_path = console.string(),
                           .address_space_limit = 32u << 20,
                           .timeout = 120s};
    SKIP_UNLESS_AVAILABLE("anagrafica.x", how);
    const Outcome result = run("anagrafica.x", how);
    std::ifstream file(console, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string one_record = record_prompts + question;
    const std::string choice = "anagrafica.out-of-memory"_choice;
    const std::size_t records =
        out.size() < memory_saved.size() ? 0 : (out.size() - memory_saved.size()) / one_record.size();
    // Memory that ran out too early tells nothing.
    expect_that(label::standard_output, records > 1000u, value::of(value::Kind::more_records_than, 1000),
                value::of(value::Kind::records, records), result, choice);
    std::string dialogue;
    std::vector<Record> blocks;
    for (std::size_t i = 0; i < records; ++i) {
        dialogue += one_record;
        blocks.push_back({"a", "b", 1});
    }
    expect_bytes(label::standard_output, dialogue + memory_saved, out, result, choice);
    expect_run({.status = 1, .choice = choice, .ending = Ending::signal_open}, result);
    Files left = result.files;
    left.erase("console.txt");
    expect_files({{"elenco.txt", record_list(blocks)}}, left, result, choice);
}

// --- Very large inputs ----------------------------------------------------

// Memory a run may take beyond what its data needs: the program, its
// libraries and its buffers.
constexpr long overhead_kib = 16L * 1024;
constexpr long one_gib = 1L << 30;

// (A default argument may not call the key's check, which runs when it compiles.)
const std::string peak_memory = "peak-memory"_choice;

void expect_bounded_memory(const Outcome& result, long data_kib, const std::string& choice = peak_memory)
{
    if (address_sanitizer_build)
        return;  // shadow memory and quarantine say nothing about the program
    expect_that(label::peak_memory, result.peak_memory_kib < data_kib + overhead_kib,
                value::of(value::Kind::below_kib, static_cast<std::uint64_t>(data_kib + overhead_kib)),
                value::of(value::Kind::kib, static_cast<std::uint64_t>(result.peak_memory_kib)), result,
                choice);
}

TEST(FaultLargeInput, StringaSparseGibibyteWithoutSemicolon)
{
    SKIP_UNLESS_AVAILABLE("stringa.x", (harness::Run{.measure_memory = true}));
    ScratchFolder folder;
    const fs::path path = folder.path / "grande.txt";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, one_gib), 0);
        ::close(fd);
    }
    Outcome result = run(
        "stringa.x", {.args = {"grande.txt"}, .folder = folder.path, .timeout = 10s, .measure_memory = true});
    // Given as what it holds, which a shell makes again in any folder.
    result.given.files = {{"grande.txt", ""}};
    result.given.sizes = {{"grande.txt", one_gib}};
    expect_run({.out = too_long, .status = 1, .choice = "stringa.fields-too-long"_choice}, result);
    expect_bounded_memory(result, 0, "stringa.fields-too-long"_choice);
}

// Real text: a gibibyte of lines, first without any ";", then with one
// ";" whose line never ends.
TEST(FaultLargeInput, StringaGibibyteOfText)
{
    SKIP_UNLESS_AVAILABLE("stringa.x", (harness::Run{.measure_memory = true}));
    const std::string line = "una riga di testo qualunque, lunga quanto basta per riempire\n";
    struct Case {
        std::string start;
        std::string chunk;
    };
    for (const Case& c : {Case{"", line}, Case{"inizio;", std::string(line.size(), 'x')}}) {
        ScratchFolder folder;
        {
            std::ofstream file(folder.path / "grande.txt", std::ios::binary);
            file << c.start;
            std::string block;
            while (block.size() < (1u << 20))
                block += c.chunk;
            for (long written = 0; written < one_gib; written += static_cast<long>(block.size()))
                file.write(block.data(), static_cast<std::streamsize>(block.size()));
            if (!file.good())
                throw std::runtime_error("cannot write " + (folder.path / "grande.txt").string());
        }
        const Outcome result =
            run("stringa.x", {.args = {"grande.txt"}, .folder = folder.path, .measure_memory = true});
        SCOPED_TRACE(c.start);
        expect_run({.out = too_long, .status = 1, .choice = "stringa.fields-too-long"_choice}, result);
        expect_bounded_memory(result, 0, "stringa.fields-too-long"_choice);
        fs::remove(folder.path / "grande.txt");
    }
}

TEST(FaultLargeInput, ValmedioTenMillionValues)
{
    SKIP_UNLESS_AVAILABLE("valmedio.x", (harness::Run{.measure_memory = true}));
    constexpr int count = 10'000'000;
    std::string source;
    source.reserve(80'000'000);
    float media = 0.0f;
    for (int value = 0; value < count; ++value) {
        source += std::to_string(value);
        source += '\n';
        // The float sum and the value are exact in double; one rounding.
        media = static_cast<float>(static_cast<double>(media) + value);
    }
    media = static_cast<float>(static_cast<double>(media) / count);
    char mean_line[64];
    std::snprintf(mean_line, sizeof mean_line, "Media = %f\n", static_cast<double>(media));

    const Outcome result = run("valmedio.x", {.args = {"sorgente.txt", "copia.txt"},
                                              .input = std::to_string(count) + "\n",
                                              .files = {{"sorgente.txt", source}},
                                              .timeout = 120s,
                                              .measure_memory = true});
    expect_run({.out = valmedio_prompt + averaged("copia.txt"),
                .files = Files{{"sorgente.txt", source}, {"copia.txt", source + mean_line}}},
               result);
    expect_bounded_memory(result, count * sizeof(int) / 1024);
}

TEST(FaultLargeInput, AnagraficaHundredThousandRecords)
{
    SKIP_UNLESS_AVAILABLE("anagrafica.x", (harness::Run{.measure_memory = true}));
    constexpr int count = 100'000;
    const TypedRecords typed = typed_records(count);
    const Outcome result =
        run("anagrafica.x",
            {.args = {"elenco.txt"}, .input = typed.input, .timeout = 120s, .measure_memory = true});
    expect_run({.out = typed.dialogue + "Elenco dei record memorizzato nel file elenco.txt \n",
                .files = Files{{"elenco.txt", typed.list}}},
               result);
    // A record is two 21-byte texts, an int and a link: 64 bytes on the heap.
    expect_bounded_memory(result, count * 64L / 1024);
}

}  // namespace
