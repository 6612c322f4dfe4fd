// Every program against a hostile environment: output files and standard
// output that cannot be written, standard input that is closed, ends in
// the middle of an answer or cannot be read, a source that cannot be read,
// memory that cannot be had, and very large inputs. Each run must end,
// with nothing on standard error, with the messages the programs give for
// it and with a status that tells the truth.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>

#include <fcntl.h>
#include <unistd.h>

#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using namespace program_texts;
namespace fs = std::filesystem;

// --- What the programs write --------------------------------------------

// A pass of order 1: the order prompt, what the fill writes, and the
// matrix line `field` printed before and after the transposition.
std::string girandix_order_one(const std::string& fill, const std::string& field)
{
    // The field stands twice because a matrix of order 1 is its own transpose. It must bring its
    // own line end: for an element of 12 the caller passes "   12 \n", and that line comes both
    // under A and under the transposed matrix.
    return order_prompt + fill + "\nINPUT :\nA :\n" + field + "\nTRASPOSTA di A:\n\n" + field;
}

// The line of stars follows the heading and then each block, so it closes a record rather than
// separating two. An empty vector still gives the heading and one line of stars.
std::string record_list(const std::vector<std::string>& blocks)
{
    std::string list = "Elenco dei record memorizzati \n*******************\n";
    for (const auto& block : blocks)
        list += block + "*******************\n";
    return list;
}

// The block ends in a line end of its own, which record_list relies on when it puts the stars
// right behind it.
std::string record(const std::string& nome, const std::string& cognome, int eta)
{
    return "nome = " + nome + "\ncognome = " + cognome + "\neta' = " + std::to_string(eta) + "\n";
}

// This is the block expected for the record typed in luca_input; the name, surname and age there
// must stay the same as here.
const std::string luca = record("Luca", "Neri", 41);

// `count` records typed one after another, the last one answered with n.
struct TypedRecords {
    // One line for each record, such as "nome0 cognome0 0 s", where s asks for another record and
    // the final n ends the list.
    std::string input;
    std::string dialogue;  // the console up to the last question
    std::string list;      // the list file
};

// Builds the three texts side by side so that they agree on the number and order of the records. A
// count of 2 types "nome0 cognome0 0 s" and "nome1 cognome1 1 n", expects the prompts and the
// question twice, and lists both blocks. Each record carries its own index, so one lost, repeated
// or out of place shows in the comparison.
TypedRecords typed_records(int count)
{
    TypedRecords typed;
    std::vector<std::string> blocks;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        typed.input += "nome" + n + " cognome" + n + " " + n + (i + 1 < count ? " s\n" : " n\n");
        typed.dialogue += record_prompts + question;
        blocks.push_back(record("nome" + n, "cognome" + n, i));
    }
    // The blocks are joined only after the loop, as the heading belongs to the list once and not
    // to each record.
    typed.list = record_list(blocks);
    return typed;
}

// The message for a file that could not be opened for writing, as in a missing or read-only
// folder. A file that opens and then refuses its bytes gets cannot_write instead.
std::string cannot_create(const std::string& file)
{
    return "Errore: impossibile creare il file " + file + ".\n";
}

// Expected when the file did open but a write or the close failed, as with /dev/full or a close
// made to fail.
std::string cannot_write(const std::string& file)
{
    return "Errore: scrittura del file " + file + " non riuscita.\n";
}

// It ends in a colon because anagrafica then prints the records on the console; the rows that use
// it append the text of the list right after it.
std::string list_not_written(const std::string& file)
{
    return "Errore: scrittura del file " + file + " non riuscita, ecco l'elenco:\n";
}

const std::string stringa_output =
    "s1 = ciao\ns2 = mondo\ntemp1 = oaic\ntemp2 = odnom\ns = oaic\ns = oaicodnom\n"
    "Stringa concatenata ed invertita = oaicodnom\n";

using Files = std::map<std::string, std::string>;
// Serves both as the files laid down before a run and as those expected after it, which shows that
// the source is left alone. Its mean is (0 + 1 + 2) / 3, hence the "Media = 1.000000" in the rows
// that ask for 3 values.
const Files source_file = {{"sorgente.txt", "0\n1\n2\n"}};

// --- The table ------------------------------------------------------------

struct Row {
    // Becomes part of the test's name through row_name, so it must be unique within its suite and
    // hold only letters, digits and underscores, as GoogleTest requires.
    std::string name;
    std::string executable;
    // The run as the table describes it. The test copies it and fills in the folder, and for a
    // read-only folder the user too, so rows leave those unset.
    Run how;
    std::optional<std::string> out;  // exact; nullopt: not looked at
    int status = 0;                  // for `nonzero_status`, only != 0 is asked
    // No value and an empty map differ: without a value the folder is not looked at, while Files{}
    // demands that no regular file is left in it.
    std::optional<Files> files{};    // every regular file left in the folder
    // When set, it takes the place of `status`, whose value is then ignored.
    bool nonzero_status = false;
    bool read_only_folder = false;  // `chiusa` exists and may not be written
    // Rows that set this are skipped in an address sanitizer build. It has to be set by hand,
    // because the test does not work it out from the limit or from the environment.
    bool limits_memory = false;     // an address-space limit or a failing malloc
};

// GoogleTest finds this by the namespace of Row and uses it to show the parameter in its messages;
// without it, it would print the raw bytes of the structure.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// The fixture holds no state. It only ties the suites of rows below to the one test body, so a
// check added there applies to every row of all of them.
class Fault : public ::testing::TestWithParam<Row> {};

// Carries out one row: skips it where the build or the emulator cannot give the conditions,
// prepares the folder, runs the program and compares what the row states. The checks are EXPECTs,
// so one failing run reports every difference at once.
TEST_P(Fault, EndsAsTheTableSays)
{
    const Row& row = GetParam();
    if (row.limits_memory && address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's allocator and address space cannot be limited like this";
    // This asks for the limit itself and not for limits_memory, so the rows that only preload the
    // failing malloc are not skipped under the emulator.
    if (row.how.address_space_limit && through_emulator())
        GTEST_SKIP() << "the emulator's own mappings count against the address space limit";

    // The test makes the folder itself instead of leaving it to the run, since `chiusa` has to be
    // in place before the program starts. It must outlive the run that uses it.
    ScratchFolder folder;
    // A copy, because the parameter is constant and the folder differs for each test.
    harness::Run how = row.how;
    how.folder = folder.path;
    if (row.read_only_folder) {
        // Open to all for reading; root would write it anyway, so the
        // program runs as a user of no privilege.
        fs::create_directory(folder.path / "chiusa");
        // The call replaces the whole mode, so leaving out the write bits takes them from
        // everyone, the owner included. Read and search stay, so the only thing refused is
        // creating a file inside.
        fs::permissions(folder.path / "chiusa", fs::perms::owner_read | fs::perms::owner_exec |
                                                    fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
        how.unprivileged = true;
    }
    const Outcome result = run(program(row.executable), how);

    // A program that hangs or dies by a signal has not reported its failure, so these two are
    // checked apart from the status, and also for rows that accept any nonzero one.
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    if (row.out) {
        EXPECT_BYTES(*row.out, result.out);
    }
    if (row.nonzero_status)
        EXPECT_NE(result.exit_status, 0);
    else
        EXPECT_EQ(result.exit_status, row.status);
    if (row.files) {
        EXPECT_TRUE(same_files(*row.files, result.files));
    }
    // Holds for every row: the programs give their error messages on standard output, where `out`
    // checks them.
    EXPECT_BYTES("", result.err);
}

// One complete record and the answer n, which ends the dialogue. The matching expected texts are
// luca_dialogue on the console and record_list({luca}) in the file.
const std::string luca_input = "Luca\nNeri\n41\nn\n";
// The prompts and the question come once, as the answer n asks for no second record. Rows whose
// input goes on append the next prompts to it.
const std::string luca_dialogue = record_prompts + question;
// A list from before the run. If "vecchio" is still there afterwards, the program stopped before
// it opened the file for writing, since opening would have emptied it.
const Files old_list = {{"elenco.txt", "vecchio\n"}};

// The output file is its first descriptor after the console's; its close
// fails, as a disk that fills up only then makes it fail.
const std::vector<std::string> failing_close = faults({"FAULT_CLOSE_FD=3"});

// A list longer than the buffer of the file, so that a write fails before
// the file is closed, and the size at which writes to it fail.
const TypedRecords long_list = typed_records(2000);
// Record 0 alone takes 41 bytes without its line of stars, so 2000 records come to more than 82000
// bytes, far past this limit. The write that crosses it is cut at the limit, which is why the row
// expects exactly the first 4096 bytes of the list in the file and the whole list on the console.
constexpr rlim_t list_file_limit = 4096;

// Output files that cannot be written: one Italian line, status 1, and no
// completion message. anagrafica shows the list instead, so nothing is lost.
INSTANTIATE_TEST_SUITE_P(
    UnwritableOutputFile, Fault,
    ::testing::Values(
        Row{"genvalori_missing_folder",
            "genvalori.x",
            {.args = {"manca/valori.txt"}, .input = "3\n"},
            genvalori_prompt + cannot_create("manca/valori.txt"),
            1,
            Files{}},
        Row{"genvalori_read_only_folder",
            "genvalori.x",
            {.args = {"chiusa/valori.txt"}, .input = "3\n"},
            genvalori_prompt + cannot_create("chiusa/valori.txt"),
            1,
            Files{},
            false,
            true},
        Row{"genvalori_full_device",
            "genvalori.x",
            {.args = {"/dev/full"}, .input = "3\n"},
            genvalori_prompt + cannot_write("/dev/full"),
            1,
            Files{}},
        Row{"valmedio_missing_folder",
            "valmedio.x",
            {.args = {"sorgente.txt", "manca/copia.txt"}, .input = "3\n", .files = source_file},
            valmedio_prompt + cannot_create("manca/copia.txt"),
            1,
            source_file},
        Row{"valmedio_read_only_folder",
            "valmedio.x",
            {.args = {"sorgente.txt", "chiusa/copia.txt"}, .input = "3\n", .files = source_file},
            valmedio_prompt + cannot_create("chiusa/copia.txt"),
            1,
            source_file,
            false,
            true},
        Row{"valmedio_full_device",
            "valmedio.x",
            {.args = {"sorgente.txt", "/dev/full"}, .input = "3\n", .files = source_file},
            valmedio_prompt + cannot_write("/dev/full"),
            1,
            source_file},
        Row{"anagrafica_missing_folder",
            "anagrafica.x",
            {.args = {"manca/elenco.txt"}, .input = luca_input},
            luca_dialogue + "Errore: impossibile creare il file manca/elenco.txt, ecco l'elenco:\n" +
                record_list({luca}),
            1,
            Files{}},
        Row{"anagrafica_read_only_folder",
            "anagrafica.x",
            {.args = {"chiusa/elenco.txt"}, .input = luca_input},
            luca_dialogue + "Errore: impossibile creare il file chiusa/elenco.txt, ecco l'elenco:\n" +
                record_list({luca}),
            1,
            Files{},
            false,
            true},
        Row{"anagrafica_full_device",
            "anagrafica.x",
            {.args = {"/dev/full"}, .input = luca_input},
            luca_dialogue + list_not_written("/dev/full") + record_list({luca}),
            1,
            Files{}},
        Row{"genvalori_close_fails",
            "genvalori.x",
            {.args = {"valori.txt"}, .input = "3\n", .environment = failing_close},
            genvalori_prompt + cannot_write("valori.txt"),
            1,
            Files{{"valori.txt", "0\n1\n2\n"}}},
        Row{"valmedio_close_fails",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"},
             .input = "3\n",
             .files = source_file,
             .environment = failing_close},
            valmedio_prompt + cannot_write("copia.txt"),
            1,
            Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
        Row{"anagrafica_close_fails",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = luca_input, .environment = failing_close},
            luca_dialogue + list_not_written("elenco.txt") + record_list({luca}),
            1,
            Files{{"elenco.txt", record_list({luca})}}},
        Row{"anagrafica_file_size_limit",
            "anagrafica.x",
            {.args = {"elenco.txt"},
             .input = long_list.input,
             .files = old_list,
             .file_size_limit = list_file_limit},
            long_list.dialogue + list_not_written("elenco.txt") + long_list.list,
            1,
            Files{{"elenco.txt", long_list.list.substr(0, list_file_limit)}}}),
    row_name);

// Standard output that fails: closed, or a full device. Every program ends,
// and its status says that it failed. With standard output closed, a file
// that a program opens may get its descriptor: the file must hold its own
// bytes only.
const std::string girandix_pass = "1\n1\n5\n0\n";

// Makes two rows out of each program, one with standard output closed and one with it on
// /dev/full. What reaches standard output is not compared, as there is nothing to collect; the
// status and the files tell the result.
std::vector<Row> failing_output_rows()
{
    // A run that would succeed with a working standard output, and the files it leaves.
    struct Program {
        std::string name;
        std::string executable;
        Run how;
        std::optional<Files> files;
    };
    // The expected files are those of a successful run, complete and with nothing of the console
    // in them, so a failing standard output must not harm them. The last entry starts valmedio
    // without arguments, which covers the usage line and leaves no file.
    const std::vector<Program> programs = {
        {"sillabix", "sillabix.x", {}, Files{}},
        {"girandix", "girandix.x", {.input = girandix_pass}, Files{}},
        {"stringa",
         "stringa.x",
         {.args = {"campi.txt"}, .files = {{"campi.txt", "ciao;mondo\n"}}},
         Files{{"campi.txt", "ciao;mondo\n"}}},
        {"anagrafica",
         "anagrafica.x",
         {.args = {"elenco.txt"}, .input = luca_input},
         Files{{"elenco.txt", record_list({luca})}}},
        {"genvalori",
         "genvalori.x",
         {.args = {"valori.txt"}, .input = "3\n"},
         Files{{"valori.txt", "0\n1\n2\n"}}},
        {"valmedio",
         "valmedio.x",
         {.args = {"sorgente.txt", "copia.txt"}, .input = "3\n", .files = source_file},
         Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
        {"usage_line", "valmedio.x", {}, Files{}},
    };
    std::vector<Row> rows;
    for (const auto& p : programs) {
        // Each variant starts from a fresh copy of the run, so that the closed output of the first
        // does not carry over to the second.
        Run closed = p.how;
        closed.close_output = true;
        // The 0 is only a placeholder for the status, because the final true sets nonzero_status.
        // The row asks that the program admits the failure, not which number it picks.
        rows.push_back({p.name + "_closed", p.executable, closed, std::nullopt, 0, p.files, true});
        Run full = p.how;
        full.output_path = "/dev/full";
        rows.push_back({p.name + "_full_device", p.executable, full, std::nullopt, 0, p.files, true});
    }
    return rows;
}

// The seven entries of the table, each in two variants, give 14 tests.
INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, Fault, ::testing::ValuesIn(failing_output_rows()), row_name);

// Standard input closed, empty, or ending in the middle of a number, a
// word or an answer.
const std::string zero_field = "    0 \n";
// The console when input ends right after the order 2. All four elements are still asked for, each
// unread one counts as 0, and the pass goes on to print both matrices.
const std::string order_two_zeros = order_prompt +
                                    "\nInserire elemento [0][0] :\nInserire elemento [0][1] :\n"
                                    "\nInserire elemento [1][0] :\nInserire elemento [1][1] :\n"
                                    "\nINPUT :\nA :\n    0     0 \n    0     0 \n"
                                    "\nTRASPOSTA di A:\n\n    0     0 \n    0     0 \n";

// How the end of input is taken depends on where it comes. In girandix it leaves the menu with
// status 0, is an error as an order, and counts as 0 for an element or the range. In anagrafica a
// record counts once its age is read: "Luca Neri 41 xyz" is saved, "Anna Bian" is dropped. For
// genvalori and valmedio a missing count is 0, so the mean is 0/0, printed as -nan. Digits cut off
// by the end are a whole number. With a source of "4 5 -" and 3 values asked, the mean is (4 + 5 +
// 0) / 3 = 3.
INSTANTIATE_TEST_SUITE_P(
    EndingStandardInput, Fault,
    ::testing::Values(
        Row{"girandix_closed", "girandix.x", {.input = std::nullopt}, menu, 0},
        Row{"girandix_empty", "girandix.x", {}, menu, 0},
        Row{"girandix_sign_alone_at_menu", "girandix.x", {.input = "-"}, menu, 0},
        Row{"girandix_after_option", "girandix.x", {.input = "1"}, menu + order_prompt + order_error, 1},
        Row{"girandix_sign_alone_as_order",
            "girandix.x",
            {.input = "2\n-"},
            menu + order_prompt + order_error,
            1},
        Row{"girandix_after_order", "girandix.x", {.input = "1\n2"}, menu + order_two_zeros + menu, 0},
        Row{"girandix_sign_alone_as_element",
            "girandix.x",
            {.input = "1\n1\n-"},
            menu + girandix_order_one("\nInserire elemento [0][0] :\n", zero_field) + menu,
            0},
        Row{"girandix_in_the_range",
            "girandix.x",
            {.input = "2\n1\n"},
            menu + girandix_order_one(range_prompt, zero_field) + menu,
            0},
        Row{"girandix_in_an_element",
            "girandix.x",
            {.input = "1\n1\n12"},
            menu + girandix_order_one("\nInserire elemento [0][0] :\n", "   12 \n") + menu,
            0},

        Row{"anagrafica_closed",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = std::nullopt},
            name_prompt + no_record,
            1,
            Files{}},
        Row{"anagrafica_empty",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .files = {{"elenco.txt", "vecchio\n"}}},
            name_prompt + no_record,
            1,
            Files{{"elenco.txt", "vecchio\n"}}},
        Row{"anagrafica_in_the_name",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = "Lu"},
            name_prompt + surname_prompt + no_record,
            1,
            Files{}},
        Row{"anagrafica_in_the_age",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = "Luca Neri -"},
            record_prompts + no_record,
            1,
            Files{}},
        Row{"anagrafica_in_the_answer",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = "Luca Neri 41 xyz"},
            luca_dialogue +
                "Fine dell'input: i record completi sono stati memorizzati nel file elenco.txt \n",
            1,
            Files{{"elenco.txt", record_list({luca})}}},
        Row{"anagrafica_in_the_second_record",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = "Luca Neri 41 s Anna Bian"},
            luca_dialogue + name_prompt + surname_prompt + age_prompt +
                "Fine dell'input: i record completi sono stati memorizzati nel file elenco.txt \n",
            1,
            Files{{"elenco.txt", record_list({luca})}}},

        Row{"genvalori_closed",
            "genvalori.x",
            {.args = {"valori.txt"}, .input = std::nullopt},
            genvalori_prompt + generated("valori.txt"),
            0,
            Files{{"valori.txt", ""}}},
        Row{"genvalori_empty",
            "genvalori.x",
            {.args = {"valori.txt"}},
            genvalori_prompt + generated("valori.txt"),
            0,
            Files{{"valori.txt", ""}}},
        Row{"genvalori_sign_alone",
            "genvalori.x",
            {.args = {"valori.txt"}, .input = "-"},
            genvalori_prompt + generated("valori.txt"),
            0,
            Files{{"valori.txt", ""}}},
        Row{"genvalori_in_the_number",
            "genvalori.x",
            {.args = {"valori.txt"}, .input = "2"},
            genvalori_prompt + generated("valori.txt"),
            0,
            Files{{"valori.txt", "0\n1\n"}}},

        Row{"valmedio_closed",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"}, .input = std::nullopt, .files = source_file},
            valmedio_prompt + averaged("copia.txt"),
            0,
            Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "Media = -nan\n"}}},
        Row{"valmedio_sign_alone",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"}, .input = "+", .files = source_file},
            valmedio_prompt + averaged("copia.txt"),
            0,
            Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "Media = -nan\n"}}},
        Row{"valmedio_in_the_number",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"}, .input = "2", .files = source_file},
            valmedio_prompt + averaged("copia.txt"),
            0,
            Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\nMedia = 0.500000\n"}}},
        Row{"valmedio_source_ends_in_a_number",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"}, .input = "3", .files = {{"sorgente.txt", "4 5 -"}}},
            valmedio_prompt + "Attenzione: letti solo 2 valori su 3; i mancanti valgono 0.\n" +
                averaged("copia.txt"),
            0,
            Files{{"sorgente.txt", "4 5 -"}, {"copia.txt", "4\n5\n0\nMedia = 3.000000\n"}}}),
    row_name);

// Reads that fail, which is not the end of input: a folder as standard
// input or as the source, a file whose read fails (the memory of a process
// at address 0), and a connection reset once the input is read. No file
// that existed is changed.
const Files old_values = {{"valori.txt", "vecchio\n"}};
// The copy is there before the run, so its old text shows that valmedio found the failure before
// it opened the copy for writing.
const Files source_and_copy = {{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "vecchio\n"}};
const std::string input_error = "Errore nella lettura dell'input.\n";
// The ending used when no record was complete. The row with the reset connection has one complete
// record and so expects the other ending, which says that the records were saved.
const std::string read_error_no_record =
    "Errore nella lettura dell'input: nessun record completo da memorizzare.\n";

// A folder can be opened for reading, but reading from it fails, so the programs must tell an
// error from the end of input, which genvalori would take as a count of 0 with status 0. In the
// reset row Luca's record is already complete: it replaces the old list, and only the begun record
// of Anna is dropped.
INSTANTIATE_TEST_SUITE_P(
    FailingRead, Fault,
    ::testing::Values(
        Row{"genvalori_input_folder",
            "genvalori.x",
            {.args = {"valori.txt"}, .input_path = "/", .files = old_values},
            genvalori_prompt + input_error,
            1,
            old_values},
        Row{"valmedio_input_folder",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"}, .input_path = "/", .files = source_and_copy},
            valmedio_prompt + input_error,
            1,
            source_and_copy},
        Row{"valmedio_source_folder",
            "valmedio.x",
            {.args = {".", "copia.txt"}, .input = "3\n", .files = source_and_copy},
            valmedio_prompt + "Errore nell'apertura. File non trovato.\n",
            1,
            source_and_copy},
        Row{"valmedio_source_read_error",
            "valmedio.x",
            {.args = {"/proc/self/mem", "copia.txt"}, .input = "3\n", .files = source_and_copy},
            valmedio_prompt + "Errore nella lettura del file.\n",
            1,
            source_and_copy},
        Row{"anagrafica_input_folder",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input_path = "/", .files = old_list},
            name_prompt + read_error_no_record,
            1,
            old_list},
        Row{"anagrafica_input_reset",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = "Luca Neri 41 s Anna", .reset_input = true, .files = old_list},
            luca_dialogue + name_prompt + surname_prompt +
                "Errore nella lettura dell'input: i record completi sono stati memorizzati nel file "
                "elenco.txt \n",
            1,
            Files{{"elenco.txt", record_list({luca})}}}),
    row_name);

// Memory that cannot be had. The address-space limits leave room for the
// program itself but not for what the input asks.
constexpr rlim_t small_address_space = 256u << 20;

// Memory for no record, or for the first one only (a record takes 56 bytes).
const std::vector<std::string> no_record_memory = {"LD_PRELOAD=" SUPPORT_DIR "/libfailing_malloc.so",
                                                   "FAIL_MALLOC_SIZE=56"};
// The size has to match the record's exactly: two texts of 21 bytes end at 42, the int takes 44 to
// 48 and the link 48 to 56. If the record's layout changes, both settings must change with it, or
// the allocation meant to fail will succeed.
const std::vector<std::string> one_record_memory = {"LD_PRELOAD=" SUPPORT_DIR "/libfailing_malloc.so",
                                                    "FAIL_MALLOC_SIZE=56", "FAIL_MALLOC_SPARE=1"};
// The s after Luca makes the program ask for a second record. It seeks the memory before it
// prompts for the name, so with room for one record the console stops after luca_dialogue, and
// nothing of Anna is asked.
const std::string second_record = "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\nn\n";
// Also used by the test of the long list, which subtracts its length from the output to count the
// records.
const std::string memory_saved =
    "Errore: memoria insufficiente; i record completi sono stati memorizzati nel file elenco.txt \n";

// The amounts asked for are far beyond the limit: 2000000000 values of 4 bytes are 8 GB against
// 256 MiB, and a table of 2147483647 rows would not fit even at one byte each. The row with the
// largest count names a source that does not exist, yet expects the message about memory, so
// valmedio must ask for memory before it opens the source. The three flags at the end of each row
// are there to reach limits_memory.
INSTANTIATE_TEST_SUITE_P(
    ExhaustedMemory, Fault,
    ::testing::Values(
        Row{"girandix_row_table",
            "girandix.x",
            {.input = "1\n2147483647\n", .address_space_limit = small_address_space},
            menu + order_prompt + table_error,
            1,
            Files{},
            false,
            false,
            true},
        Row{"valmedio_values",
            "valmedio.x",
            {.args = {"sorgente.txt", "copia.txt"},
             .input = "2000000000\n",
             .files = source_file,
             .address_space_limit = small_address_space},
            valmedio_prompt + "Errore: memoria insufficiente per 2000000000 valori.\n",
            1,
            source_file,
            false,
            false,
            true},
        Row{"valmedio_largest_count",
            "valmedio.x",
            {.args = {"manca.txt", "copia.txt"},
             .input = "2147483647\n",
             .address_space_limit = small_address_space},
            valmedio_prompt + "Errore: memoria insufficiente per 2147483647 valori.\n",
            1,
            Files{},
            false,
            false,
            true},
        Row{"anagrafica_first_record",
            "anagrafica.x",
            {.args = {"elenco.txt"}, .input = luca_input, .files = old_list, .environment = no_record_memory},
            "Errore: memoria insufficiente.\n",
            1,
            old_list,
            false,
            false,
            true},
        Row{"anagrafica_second_record",
            "anagrafica.x",
            {.args = {"elenco.txt"},
             .input = second_record,
             .files = old_list,
             .environment = one_record_memory},
            luca_dialogue + memory_saved,
            1,
            Files{{"elenco.txt", record_list({luca})}},
            false,
            false,
            true},
        Row{"anagrafica_second_record_full_device",
            "anagrafica.x",
            {.args = {"/dev/full"}, .input = second_record, .environment = one_record_memory},
            luca_dialogue + list_not_written("/dev/full") + record_list({luca}),
            1,
            Files{},
            false,
            false,
            true}),
    row_name);

// A row that cannot be had is named by its index; which row that is depends
// on how much the limit leaves.
TEST(FaultMemory, GirandixRowThatCannotBeHad)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's address space cannot be limited like this";
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own mappings count against the address space limit";
    // A row of 50000 ints takes 200000 bytes, so the 256 MiB hold fewer than 1343 rows, while the
    // matrix needs 50000. The table of rows fits easily, so the failure falls on a row and not on
    // the table.
    const Outcome result =
        run(program("girandix.x"), {.input = "2\n50000\n", .address_space_limit = small_address_space});
    const std::string head = menu + order_prompt;
    // This has to be an ASSERT: the next step cuts the output at the length of the head, and
    // substr throws if the output is shorter.
    ASSERT_EQ(result.out.substr(0, head.size()), head);
    const std::string message = result.out.substr(head.size());
    // The expression must match the whole remaining text, so nothing may follow the message. It
    // also refuses index 0, which would mean that not even the first row was had.
    EXPECT_TRUE(
        std::regex_match(message, std::regex("Allocazione memoria fallita per l'elemento [1-9][0-9]*\n")))
        << escaped(message);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

// One matrix at a time: each pass releases the matrix of the pass before it
// and only then builds its own, so a limit with room for one matrix of the
// order, and not for two, still lets two passes of that order through. A
// matrix of order 4000 takes 64 MB; the program and its buffers take a few
// more, and the limit leaves about half a matrix to spare either way.
TEST(FaultMemory, GirandixHoldsOneMatrixAtATime)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's address space cannot be limited like this";
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own mappings count against the address space limit";
    // Two matrices would take 128 MB, more than the limit of about 100 MB. The input runs option 2
    // with order 4000 and range 0 twice, then 0 leaves the menu. Each pass prints 16 million
    // elements twice at 6 bytes or more, so the output goes to /dev/null.
    const Outcome result = run(program("girandix.x"), {.input = "2\n4000\n0\n2\n4000\n0\n0\n",
                                                       .output_path = "/dev/null",
                                                       .address_space_limit = 96u << 20,
                                                       .timeout = 60s});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    // This is the real check: if the second matrix were built before the first was released, its
    // allocation would fail and the program would end with an error status.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

// A long list under a limit: when memory runs out, the records taken down
// until then are saved, and the program says why it stops.
TEST(FaultMemory, AnagraficaLongListUnderALimit)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's address space cannot be limited like this";
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own mappings count against the address space limit";
    ScratchFolder folder;
    std::string input;
    // Every answer is s, so the list never ends by itself. At 64 bytes of heap for each record a
    // million of them need 64 MB, twice the limit, so memory runs out well before the input does.
    for (int i = 0; i < 1'000'000; ++i)
        input += "a b 1 s ";
    // The console goes to a file in the same folder and is read back from there after the run, not
    // from result.out.
    const fs::path console = folder.path / "console.txt";
    const Outcome result = run(program("anagrafica.x"), {.args = {"elenco.txt"},
                                                         .input = input,
                                                         .files = old_list,
                                                         .folder = folder.path,
                                                         .output_path = console.string(),
                                                         .address_space_limit = 32u << 20,
                                                         .timeout = 120s});
    std::ifstream file(console, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string one_record = record_prompts + question;
    // Guards the subtraction below, which is unsigned and would wrap round to a huge count if the
    // output were shorter than the closing message.
    ASSERT_GE(out.size(), memory_saved.size());
    // Where memory runs out is not known beforehand, so the number of records is worked out from
    // the length of the output. A remainder in the division is not lost: the texts compared below
    // would then differ.
    const std::size_t records = (out.size() - memory_saved.size()) / one_record.size();
    ASSERT_GT(records, 1000u) << "memory ran out too early to tell";
    std::string dialogue;
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < records; ++i) {
        dialogue += one_record;
        blocks.push_back(record("a", "b", 1));
    }
    EXPECT_BYTES(dialogue + memory_saved, out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(result.timed_out);
    // Has to stop the test when the file is missing, since at() on the next line would throw.
    ASSERT_EQ(result.files.count("elenco.txt"), 1u);
    EXPECT_BYTES(record_list(blocks), result.files.at("elenco.txt"));
    EXPECT_BYTES("", result.err);
}

// --- Very large inputs ----------------------------------------------------

// Memory a run may take beyond what its data needs: the program, its
// libraries and its buffers.
constexpr long overhead_kib = 16 * 1024;
constexpr long one_gib = 1L << 30;

// Fits only runs made with measure_memory. Pass what the program must keep in memory for its data,
// or 0 if it should need no more than fixed buffers however large the input is; the allowance of
// 16 MiB is added here.
void expect_bounded_memory(const Outcome& result, long data_kib)
{
    if (address_sanitizer_build)
        return;  // shadow memory and quarantine say nothing about the program
    EXPECT_LT(result.peak_memory_kib, data_kib + overhead_kib);
}

// Expected both when the first field never meets its ";" and when the second never ends, so either
// field must be given up without being held whole.
const std::string too_long = "Errore: campi troppo lunghi (al massimo 63 byte ciascuno e 100 in tutto).\n";

TEST(FaultLargeInput, StringaSparseGibibyteWithoutSemicolon)
{
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own memory would be measured with the program's";
    ScratchFolder folder;
    const fs::path path = folder.path / "grande.txt";
    {
        // Growing an empty file with ftruncate gives a gibibyte of zero bytes without writing
        // them, so the test is quick and takes hardly any disk. The descriptor is closed before
        // the program starts.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, one_gib), 0);
        ::close(fd);
    }
    const Outcome result =
        run(program("stringa.x"),
            {.args = {"grande.txt"}, .folder = folder.path, .timeout = 10s, .measure_memory = true});
    EXPECT_BYTES(too_long, result.out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(result.timed_out);
    expect_bounded_memory(result, 0);
    EXPECT_BYTES("", result.err);
}

// Real text: a gibibyte of lines, first without any ";", then with one
// ";" whose line never ends.
TEST(FaultLargeInput, StringaGibibyteOfText)
{
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own memory would be measured with the program's";
    const std::string line = "una riga di testo qualunque, lunga quanto basta per riempire\n";
    struct Case {
        std::string start;
        std::string chunk;
    };
    // The first case never gives a separator, the second gives one at once and then only x's
    // without a line end, so between them they try both fields.
    for (const Case& c : {Case{"", line}, Case{"inizio;", std::string(line.size(), 'x')}}) {
        ScratchFolder folder;
        {
            // The inner scope closes the stream, and so flushes the last of its text, before the
            // program opens the file.
            std::ofstream file(folder.path / "grande.txt", std::ios::binary);
            file << c.start;
            std::string block;
            while (block.size() < (1u << 20))
                block += c.chunk;
            // The block is at least 1 MiB of whole chunks and is written until the total reaches a
            // gibibyte, so the file ends slightly above it and never below.
            for (long written = 0; written < one_gib; written += static_cast<long>(block.size()))
                file.write(block.data(), static_cast<std::streamsize>(block.size()));
            ASSERT_TRUE(file.good());
        }
        const Outcome result = run(program("stringa.x"),
                                   {.args = {"grande.txt"}, .folder = folder.path, .measure_memory = true});
        EXPECT_BYTES(too_long, result.out) << c.start;
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_FALSE(result.timed_out);
        expect_bounded_memory(result, 0);
        EXPECT_BYTES("", result.err);
        // Gives the gibibyte of disk back before the next case writes its own.
        fs::remove(folder.path / "grande.txt");
    }
}

TEST(FaultLargeInput, ValmedioTenMillionValues)
{
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own memory would be measured with the program's";
    constexpr int count = 10'000'000;
    std::string source;
    // The numbers below ten million take 68888890 digits and as many line ends as there are
    // numbers, 78888890 bytes in all, so the text never has to be moved while it grows.
    source.reserve(80'000'000);
    // The expected mean repeats a float sum in the order of the values. Past 2^24 a float no
    // longer holds every whole number, so the sum is rounded on the way; the exact mean,
    // 4999999.5, would be the wrong thing to expect, and so would a sum kept in double.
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

    const Outcome result = run(program("valmedio.x"), {.args = {"sorgente.txt", "copia.txt"},
                                                       .input = std::to_string(count) + "\n",
                                                       .files = {{"sorgente.txt", source}},
                                                       .timeout = 120s,
                                                       .measure_memory = true});
    EXPECT_BYTES(valmedio_prompt + averaged("copia.txt"), result.out);
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_EQ(result.files.count("copia.txt"), 1u);
    const std::string& copy = result.files.at("copia.txt");
    // The comparison is reduced to true or false, so a failure shows only the size and the last 40
    // bytes instead of a text of some 79 MB.
    EXPECT_TRUE(copy.size() == source.size() + std::strlen(mean_line) &&
                copy.compare(0, source.size(), source) == 0 && copy.substr(source.size()) == mean_line)
        << "copy of " << copy.size() << " bytes, ending " << escaped(copy.substr(copy.size() - 40));
    // One int for each value makes 39062 KiB, and with the allowance the bound is 55446 KiB.
    // Holding the values twice would need 78125 KiB and fail.
    expect_bounded_memory(result, count * sizeof(int) / 1024);
    EXPECT_BYTES("", result.err);
}

TEST(FaultLargeInput, AnagraficaHundredThousandRecords)
{
    if (through_emulator())
        GTEST_SKIP() << "the emulator's own memory would be measured with the program's";
    // The records need 100000 * 64 / 1024 = 6250 KiB, which with the allowance bounds the run at
    // 22634 KiB.
    constexpr int count = 100'000;
    std::string input;
    std::string dialogue;
    std::vector<std::string> blocks;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The same form as in typed_records: s after every record but the last, which gets n, so
        // the program ends by its own dialogue and not by the end of input.
        input += "nome" + n + " cognome" + n + " " + n + (i + 1 < count ? " s\n" : " n\n");
        dialogue += record_prompts + question;
        blocks.push_back(record("nome" + n, "cognome" + n, i));
    }
    const Outcome result =
        run(program("anagrafica.x"),
            {.args = {"elenco.txt"}, .input = input, .timeout = 120s, .measure_memory = true});
    EXPECT_BYTES(dialogue + "Elenco dei record memorizzato nel file elenco.txt \n", result.out);
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_EQ(result.files.count("elenco.txt"), 1u);
    EXPECT_BYTES(record_list(blocks), result.files.at("elenco.txt"));
    // A record is two 21-byte texts, an int and a link: 64 bytes on the heap.
    expect_bounded_memory(result, count * 64L / 1024);
    EXPECT_BYTES("", result.err);
}

}  // namespace
