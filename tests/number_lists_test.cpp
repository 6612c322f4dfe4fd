// genvalori.x writes number lists; valmedio.x averages them into a copy.
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using namespace program_texts;

// The number list of 0 .. count - 1, one a line.
std::string number_list(int count)
{
    // Zero or a negative count gives the empty text, since the loop never starts; 3 gives
    // "0\n1\n2\n".
    std::string list;
    for (int value = 0; value < count; ++value)
        list += std::to_string(value) + "\n";
    return list;
}

// Builds the long input and the long expected copy of the million-value row from the same line, so
// the two can't drift apart.
std::string repeated(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

// A row of a table shows as its name, in test names and in failure reports.
template <typename Row>
requires requires(const Row& row)
{
    // The constraint keeps this overload to types with a name member, so other values are still
    // printed googletest's own way.
    row.name;
}
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Names the instantiated tests. Googletest accepts only letters, digits and underscores here and
// wants each name unique within its instantiation, so the name of a new row must keep to that.
template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// --- genvalori.x -----------------------------------------------------------

struct GenerateRow {
    // Serves as the test's name, through row_name, and as its label in reports, through PrintTo.
    const char* name;
    std::string typed;
    std::string list;           // the file afterwards
    std::string old_file = "";  // the file before the run, when it exists
};

// The rows differ in the count typed and in the file found beforehand; the file name is the same
// for all.
class GenvaloriCount : public ::testing::TestWithParam<GenerateRow> {};

// The count is reduced to a signed 16-bit number, and the values from 0 up to it, itself excluded,
// are written. A count that is zero or negative after the reduction still creates the file, empty.
TEST_P(GenvaloriCount, WritesTheValuesBelowTheSixteenBitCount)
{
    const GenerateRow& row = GetParam();
    harness::Run how{.args = {"valori.txt"}, .input = row.typed};
    // An empty old_file means no file at all before the run, so a row can't ask for an existing
    // file that is empty.
    if (!row.old_file.empty())
        how.files["valori.txt"] = row.old_file;
    const Outcome result = run(program("genvalori.x"), how);
    EXPECT_BYTES(genvalori_prompt + generated("valori.txt"), result.out);
    // Stops the test here if the file is missing; the at() below would throw instead of giving a
    // clear failure.
    ASSERT_EQ(result.files.count("valori.txt"), 1u);
    EXPECT_BYTES(row.list, result.files.at("valori.txt"));
    // Nothing else may be left in the folder, such as a temporary file.
    EXPECT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

// Counts above 32767 wrap by 65536: 40000 becomes -25536 and 65535 becomes -1, so nothing is
// written; 65536 becomes 0; 70000 becomes 4464, which gives the values 0 to 4463. Text after the
// digits is ignored, and input with no number counts as 0. The last two rows check that an older
// file is replaced whole, with no tail of it left.
INSTANTIATE_TEST_SUITE_P(
    Reduction, GenvaloriCount,
    ::testing::Values(GenerateRow{"three", "3\n", "0\n1\n2\n"}, GenerateRow{"one", "1\n", "0\n"},
                      GenerateRow{"zero", "0\n", ""}, GenerateRow{"minus_one", "-1\n", ""},
                      GenerateRow{"minus_32768", "-32768\n", ""},
                      GenerateRow{"largest", "32767\n", number_list(32767)},
                      GenerateRow{"wraps_32768", "32768\n", ""}, GenerateRow{"wraps_40000", "40000\n", ""},
                      GenerateRow{"wraps_65535", "65535\n", ""}, GenerateRow{"wraps_65536", "65536\n", ""},
                      GenerateRow{"wraps_70000", "70000\n", number_list(4464)},
                      GenerateRow{"text_after_the_number", "3abc 9\n", "0\n1\n2\n"},
                      GenerateRow{"not_a_number_counts_zero", "tre\n", ""},
                      GenerateRow{"end_of_input_counts_zero", "", ""},
                      GenerateRow{"replaces_with_nothing", "0\n", "", "vecchio contenuto\n"},
                      GenerateRow{"replaces_longer_file", "2\n", "0\n1\n", "9\n8\n7\n6\n5\n"}),
    row_name<GenerateRow>);

// Pins the exact bytes of the format, independently of number_list, which builds the expected text
// of the largest row above.
TEST(GenvaloriFormat, WorkedExampleAndLargestFile)
{
    const Outcome three = run(program("genvalori.x"), {.args = {"valori.txt"}, .input = "3\n"});
    // Digits 0, 1 and 2, each followed by a single line feed. The length is given so that the
    // comparison covers exactly these six bytes.
    EXPECT_BYTES(std::string("\x30\x0a\x31\x0a\x32\x0a", 6), three.files.at("valori.txt"));

    const Outcome largest = run(program("genvalori.x"), {.args = {"valori.txt"}, .input = "32767\n"});
    const std::string& list = largest.files.at("valori.txt");
    // Each value takes its digits and a line feed: 10 * 2 + 90 * 3 + 900 * 4 + 9000 * 5 + 22767 *
    // 6 = 185492, where 22767 is how many values go from 10000 to 32766.
    EXPECT_EQ(list.size(), 185492u);
    EXPECT_TRUE(list.ends_with("\n32765\n32766\n"));
}

// --- valmedio.x ------------------------------------------------------------

struct AverageRow {
    // The copy holds the values one a line whatever the spacing of the source, then the line with
    // the mean. A row without a warning expects the completion message right after the prompt.
    const char* name;
    std::string source;  // the file sorgente.txt
    std::string typed;
    std::string copy;          // copia.txt afterwards
    std::string warning = "";  // on the console before the completion message
};

// The source and the count typed vary; the two file names are fixed, so the messages can be built
// in the test.
class ValmedioCopy : public ::testing::TestWithParam<AverageRow> {};

// Checks the copy, the console and the source together: a short source is a warning, not a
// failure, so the status is 0 in every row.
TEST_P(ValmedioCopy, WritesTheValuesAndTheirSinglePrecisionMean)
{
    const AverageRow& row = GetParam();
    // copia.txt exists before each run, so a pass also shows that its old text is replaced.
    const Outcome result = run(program("valmedio.x"),
                               {.args = {"sorgente.txt", "copia.txt"},
                                .input = row.typed,
                                .files = {{"sorgente.txt", row.source}, {"copia.txt", "vecchia copia\n"}}});
    EXPECT_BYTES(valmedio_prompt + row.warning + averaged("copia.txt"), result.out);
    ASSERT_EQ(result.files.count("copia.txt"), 1u);
    EXPECT_BYTES(row.copy, result.files.at("copia.txt"));
    // The source must come out byte for byte as it went in, odd spacing included.
    EXPECT_BYTES(row.source, result.files.at("sorgente.txt"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

// The mean is single precision: 2147483647 has no exact float and shows as 2147483648. In
// sum_rounded_once, rounding 33554433 first would give 33554432, then 33554434, a tie that falls
// back to 33554432 and a mean of 16777216 instead of 16777218. A zero count divides 0 by 0, hence
// the nan, whose printed sign belongs to the expected text; a count of -5 gives 0 / -5, a negative
// zero. When reading stops early the divisor is still the count typed: (5 + 6) / 4 = 2.75. The
// million sevens add up to 7000000, below 2^24, so no addition rounds.
INSTANTIATE_TEST_SUITE_P(
    Averages, ValmedioCopy,
    ::testing::Values(
        AverageRow{"worked_example", "0\n1\n2\n", "3\n", "0\n1\n2\nMedia = 1.000000\n"},
        AverageRow{"fewer_than_in_the_file", "0\n1\n2\n", "2\n", "0\n1\nMedia = 0.500000\n"},
        AverageRow{"negative_values", "-1\n-2\n", "2\n", "-1\n-2\nMedia = -1.500000\n"},
        AverageRow{"values_on_one_line", "4 5 6", "3\n", "4\n5\n6\nMedia = 5.000000\n"},
        AverageRow{"any_white_space", "  7\t8\r\n\n\v9\f", "3\n", "7\n8\n9\nMedia = 8.000000\n"},
        AverageRow{"signed_values", "+10 -0 -4", "3\n", "10\n0\n-4\nMedia = 2.000000\n"},
        AverageRow{"largest_int", "2147483647\n", "1\n", "2147483647\nMedia = 2147483648.000000\n"},
        // 2 + 33554433 = 33554435 rounds once, to 33554436.
        AverageRow{"sum_rounded_once", "2\n33554433\n", "2\n", "2\n33554433\nMedia = 16777218.000000\n"},
        AverageRow{"zero_count", "1\n2\n", "0\n", "Media = -nan\n"},
        AverageRow{"negative_count", "1\n2\n", "-5\n", "Media = -0.000000\n"},
        AverageRow{"not_a_number_counts_zero", "1\n2\n", "due\n", "Media = -nan\n"},
        AverageRow{"end_of_input_counts_zero", "1\n2\n", "", "Media = -nan\n"},
        AverageRow{"count_then_text", "1\n2\n", "2 e basta\n", "1\n2\nMedia = 1.500000\n"},
        AverageRow{"source_too_short", "5\n6\n", "4\n", "5\n6\n0\n0\nMedia = 2.750000\n",
                   "Attenzione: letti solo 2 valori su 4; i mancanti valgono 0.\n"},
        AverageRow{"text_in_the_source", "1\n2\nabc\n4\n", "4\n", "1\n2\n0\n0\nMedia = 0.750000\n",
                   "Attenzione: letti solo 2 valori su 4; i mancanti valgono 0.\n"},
        AverageRow{"text_right_after_a_value", "12abc 5\n", "2\n", "12\n0\nMedia = 6.000000\n",
                   "Attenzione: letti solo 1 valori su 2; i mancanti valgono 0.\n"},
        // A sign alone is text that is not a number: reading stops there.
        AverageRow{"lone_minus_sign", "1 - 5\n", "3\n", "1\n0\n0\nMedia = 0.333333\n",
                   "Attenzione: letti solo 1 valori su 3; i mancanti valgono 0.\n"},
        AverageRow{"lone_plus_sign_at_the_end", "1\n2\n+", "3\n", "1\n2\n0\nMedia = 1.000000\n",
                   "Attenzione: letti solo 2 valori su 3; i mancanti valgono 0.\n"},
        AverageRow{"empty_source", "", "3\n", "0\n0\n0\nMedia = 0.000000\n",
                   "Attenzione: letti solo 0 valori su 3; i mancanti valgono 0.\n"},
        // Read and written across many buffer fills; every partial sum is exact.
        AverageRow{"a_million_values", repeated("7\n", 1000000), "1000000\n",
                   repeated("7\n", 1000000) + "Media = 7.000000\n"}),
    row_name<AverageRow>);

// One file is both read and replaced, so its values must be in memory before it is opened for
// writing, which would empty it. Three of the four values are taken: (1 + 2 + 3) / 3 = 2, and the
// 4 is gone from the result.
TEST(ValmedioCopy, SameFileAsSourceAndDestination)
{
    const Outcome result =
        run(program("valmedio.x"),
            {.args = {"dati.txt", "dati.txt"}, .input = "3\n", .files = {{"dati.txt", "1\n2\n3\n4\n"}}});
    EXPECT_BYTES(valmedio_prompt + averaged("dati.txt"), result.out);
    EXPECT_BYTES("1\n2\n3\nMedia = 2.000000\n", result.files.at("dati.txt"));
    EXPECT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

// --- the two together ------------------------------------------------------

struct PairRow {
    // The mean is kept as the whole last line of the file, so its six decimals are compared as
    // text.
    const char* name;
    int count;
    std::string mean_line;
};

// Each row runs both programs, one after the other, on the same count.
class NumberListPair : public ::testing::TestWithParam<PairRow> {};

// What genvalori.x writes must be what valmedio.x can read: the second run gets no files of its
// own and finds the list only because the folder outlives the first.
TEST_P(NumberListPair, TheGeneratedListAveragedWithItsCount)
{
    const PairRow& row = GetParam();
    const ScratchFolder folder;  // shared by several runs
    const std::string count = std::to_string(row.count) + "\n";

    // Must come first, since it creates the source of the next run. Its console and status are
    // checked before that run, so a failure points to the right program.
    const Outcome generation =
        run(program("genvalori.x"), {.args = {"valori.txt"}, .input = count, .folder = folder.path});
    EXPECT_BYTES(genvalori_prompt + generated("valori.txt"), generation.out);
    EXPECT_EQ(generation.exit_status, 0);

    const Outcome average = run(program("valmedio.x"),
                                {.args = {"valori.txt", "media.txt"}, .input = count, .folder = folder.path});
    EXPECT_BYTES(valmedio_prompt + averaged("media.txt"), average.out);
    // Compared after the second run, so it covers both the list as generated and the source left
    // alone by the averaging.
    EXPECT_BYTES(number_list(row.count), average.files.at("valori.txt"));
    EXPECT_BYTES(number_list(row.count) + row.mean_line, average.files.at("media.txt"));
    EXPECT_EQ(average.exit_status, 0);
    // Both error streams must be empty; joining them checks the two at once.
    EXPECT_BYTES("", generation.err + average.err);
}

// The exact mean of 0 to n - 1 is (n - 1) / 2, so 10 gives 4.5. For 5794 the values up to 5792 add
// up to 16776528, still exact; adding 5793 gives 16782321, which a float above 2^24 = 16777216
// can't hold, and it becomes 16782320. Divided by 5794, the nearest float is 2896.499756, one step
// below 2896.5.
INSTANTIATE_TEST_SUITE_P(Counts, NumberListPair,
                         ::testing::Values(PairRow{"three", 3, "Media = 1.000000\n"},
                                           PairRow{"four", 4, "Media = 1.500000\n"},
                                           PairRow{"ten", 10, "Media = 4.500000\n"},
                                           // The running sum passes 2^24 and loses low units.
                                           PairRow{"sum_past_two_to_the_24", 5794, "Media = 2896.499756\n"}),
                         row_name<PairRow>);

// --- both programs: command line and dialogue ------------------------------

struct UsageRow {
    // The executable is a bare file name, which program() turns into what run() starts.
    const char* name;
    const char* executable;
    std::vector<std::string> args;
    std::string usage;
};

// Both usage texts start with an empty line and end with one, and are compared whole.
const std::string genvalori_usage = "\nUsage: genvalori.x <filename>\n\n";
const std::string valmedio_usage = "\nUsage: valmedio.x <source file> <dest file>\n\n";

// Every row has a wrong number of arguments, so no row gets as far as the dialogue.
class WrongArguments : public ::testing::TestWithParam<UsageRow> {};

// The arguments are judged before anything is asked or opened: the output is the usage text alone,
// with no prompt ahead of it.
TEST_P(WrongArguments, OnlyTheUsageLineNoPromptNoFile)
{
    const UsageRow& row = GetParam();
    // The pipe stays open: a program that read it would wait until the timeout.
    const Outcome result = run(
        program(row.executable),
        {.args = row.args, .input = "3\n", .keep_input_open = true, .files = {{"a", "1\n"}}, .timeout = 10s});
    // Checked first because a run cut off by the timeout would also spoil the checks below, and
    // this line tells why.
    EXPECT_FALSE(result.timed_out);
    EXPECT_BYTES(row.usage, result.out);
    // The rows pass "a" as an argument, and it exists beforehand: the program must neither
    // overwrite it nor create "b", "c" or "d".
    EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"a", "1\n"}}));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

// genvalori.x takes one argument and valmedio.x two, so the rows go from none to beyond the right
// number and leave out the right number itself.
INSTANTIATE_TEST_SUITE_P(
    Counts, WrongArguments,
    ::testing::Values(UsageRow{"genvalori_none", "genvalori.x", {}, genvalori_usage},
                      UsageRow{"genvalori_two", "genvalori.x", {"a", "b"}, genvalori_usage},
                      UsageRow{"genvalori_three", "genvalori.x", {"a", "b", "c"}, genvalori_usage},
                      UsageRow{"valmedio_none", "valmedio.x", {}, valmedio_usage},
                      UsageRow{"valmedio_one", "valmedio.x", {"a"}, valmedio_usage},
                      UsageRow{"valmedio_three", "valmedio.x", {"a", "b", "c"}, valmedio_usage},
                      UsageRow{"valmedio_four", "valmedio.x", {"a", "b", "c", "d"}, valmedio_usage}),
    row_name<UsageRow>);

// The prompt doubles as the text to wait for and as the start of the expected transcript; the
// completion is what must follow the answer.
struct DialogueRow {
    const char* name;
    const char* executable;
    std::vector<std::string> args;
    std::string prompt;
    std::string completion;
    Channel channel;
};

// Shared by the rows for both programs and both kinds of channel.
class PromptBeforeTheWait : public ::testing::TestWithParam<DialogueRow> {};

// The answer is sent when the prompt has been seen, so a prompt held in a buffer until the program
// ends would leave both sides waiting. The input stays open afterwards: the program must finish on
// the line typed, without waiting for the end of input.
TEST_P(PromptBeforeTheWait, TheCountIsTypedOnlyOnceThePromptIsShown)
{
    const DialogueRow& row = GetParam();
    const DialogueOutcome result =
        converse(program(row.executable), {.args = row.args,
                                           .steps = {{row.prompt, "3\n"}},
                                           .channel = row.channel,
                                           .end_input = false,
                                           .files = {{"valori.txt", "0\n1\n2\n"}}});
    // -1 means that no step was left waiting for its prompt.
    EXPECT_EQ(result.stalled_step, -1);
    EXPECT_BYTES(row.prompt + row.completion, result.transcript);
    // Holds for both programs: genvalori.x writes for a count of 3 the same three lines that were
    // there, and valmedio.x only reads them.
    EXPECT_BYTES("0\n1\n2\n", result.files.at("valori.txt"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_BYTES("", result.err);
}

// Each program is tried on both channels because standard output is commonly line-buffered on a
// terminal but fully buffered on a pipe, where a prompt shows in time only if it is flushed before
// the read.
INSTANTIATE_TEST_SUITE_P(Channels, PromptBeforeTheWait,
                         ::testing::Values(DialogueRow{"genvalori_terminal",
                                                       "genvalori.x",
                                                       {"valori.txt"},
                                                       genvalori_prompt,
                                                       generated("valori.txt"),
                                                       Channel::terminal},
                                           DialogueRow{"genvalori_pipes",
                                                       "genvalori.x",
                                                       {"valori.txt"},
                                                       genvalori_prompt,
                                                       generated("valori.txt"),
                                                       Channel::pipes},
                                           DialogueRow{"valmedio_terminal",
                                                       "valmedio.x",
                                                       {"valori.txt", "copia.txt"},
                                                       valmedio_prompt,
                                                       averaged("copia.txt"),
                                                       Channel::terminal},
                                           DialogueRow{"valmedio_pipes",
                                                       "valmedio.x",
                                                       {"valori.txt", "copia.txt"},
                                                       valmedio_prompt,
                                                       averaged("copia.txt"),
                                                       Channel::pipes}),
                         row_name<DialogueRow>);

// With echo on, the transcript also holds the typed "3" and its line end, between the prompt and
// the completion message, as a person at the terminal would see them.
TEST(PromptBeforeTheWait, TheScreenOfAnAveragingSession)
{
    const DialogueOutcome result = converse(program("valmedio.x"), {.args = {"valori.txt", "media.txt"},
                                                                    .steps = {{valmedio_prompt, "3\n"}},
                                                                    .echo = true,
                                                                    .files = {{"valori.txt", "0\n1\n2\n"}}});
    EXPECT_BYTES(valmedio_prompt + "3\n" + averaged("media.txt"), result.transcript);
    EXPECT_BYTES("0\n1\n2\nMedia = 1.000000\n", result.files.at("media.txt"));
}

// --- failures --------------------------------------------------------------

struct FailureRow {
    // Unlike the rows above, these give the folder both before and after, since a failed run may
    // neither damage a file nor leave a new one behind.
    const char* name;
    const char* executable;
    std::vector<std::string> args;
    std::string typed;
    std::map<std::string, std::string> files;  // before the run
    std::string console;
    std::map<std::string, std::string> files_after;
};

// The rows cover a file that can't be opened, one that can't be created, and one that opens but
// can't be written.
class Failures : public ::testing::TestWithParam<FailureRow> {};

// Errors go to standard output after the prompt, and standard error stays empty; the status 1 is
// what tells a caller of the failure.
TEST_P(Failures, ReportedWithStatusOne)
{
    const FailureRow& row = GetParam();
    const Outcome result =
        run(program(row.executable), {.args = row.args, .input = row.typed, .files = row.files});
    EXPECT_BYTES(row.console, result.out);
    // Compares names and contents of the whole folder, so a half-made copy would show up here.
    EXPECT_EQ(result.files, row.files_after);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

// Source of the valmedio.x rows below and, for the tests after them, both the files before a run
// and the files expected after it.
const std::map<std::string, std::string> three_values = {{"valori.txt", "0\n1\n2\n"}};

// /dev/full can be opened but refuses every write for lack of space. So short an output may stay
// buffered until the file is flushed or closed, so the program must check that step too. The rows
// with a count of 0 or -2 show that the source is opened, and its absence reported, even when no
// value is wanted.
INSTANTIATE_TEST_SUITE_P(
    Files, Failures,
    ::testing::Values(FailureRow{"genvalori_missing_folder",
                                 "genvalori.x",
                                 {"manca/valori.txt"},
                                 "3\n",
                                 {},
                                 genvalori_prompt + "Errore: impossibile creare il file manca/valori.txt.\n",
                                 {}},
                      FailureRow{"genvalori_full_disk",
                                 "genvalori.x",
                                 {"/dev/full"},
                                 "3\n",
                                 {},
                                 genvalori_prompt + "Errore: scrittura del file /dev/full non riuscita.\n",
                                 {}},
                      FailureRow{"valmedio_missing_source",
                                 "valmedio.x",
                                 {"manca.txt", "copia.txt"},
                                 "3\n",
                                 {},
                                 valmedio_prompt + "Errore nell'apertura. File non trovato.\n",
                                 {}},
                      FailureRow{"valmedio_missing_source_zero_count",
                                 "valmedio.x",
                                 {"manca.txt", "copia.txt"},
                                 "0\n",
                                 {},
                                 valmedio_prompt + "Errore nell'apertura. File non trovato.\n",
                                 {}},
                      FailureRow{"valmedio_missing_source_negative_count",
                                 "valmedio.x",
                                 {"manca.txt", "copia.txt"},
                                 "-2\n",
                                 {},
                                 valmedio_prompt + "Errore nell'apertura. File non trovato.\n",
                                 {}},
                      FailureRow{"valmedio_missing_folder",
                                 "valmedio.x",
                                 {"valori.txt", "manca/copia.txt"},
                                 "3\n",
                                 three_values,
                                 valmedio_prompt + "Errore: impossibile creare il file manca/copia.txt.\n",
                                 three_values},
                      FailureRow{"valmedio_full_disk",
                                 "valmedio.x",
                                 {"valori.txt", "/dev/full"},
                                 "3\n",
                                 three_values,
                                 valmedio_prompt + "Errore: scrittura del file /dev/full non riuscita.\n",
                                 three_values},
                      // The shortage is not reported for a copy that could not be written.
                      FailureRow{"valmedio_full_disk_short_source",
                                 "valmedio.x",
                                 {"valori.txt", "/dev/full"},
                                 "5\n",
                                 three_values,
                                 valmedio_prompt + "Errore: scrittura del file /dev/full non riuscita.\n",
                                 three_values}),
    row_name<FailureRow>);

// Root may read and write any file, so these runs are a user's of no
// privilege.
TEST(FailuresPermissions, FilesThatMayNotBeWritten)
{
    const ScratchFolder folder;  // shared by several runs
    // The file is made by the program itself under the same unprivileged user as the later runs,
    // so that this user owns it and the owner's permissions are the ones that apply.
    const Outcome setup =
        run(program("genvalori.x"),
            {.args = {"chiuso.txt"}, .input = "2\n", .folder = folder.path, .unprivileged = true});
    // Without the file the permissions call below would throw, so the test stops here.
    ASSERT_EQ(setup.exit_status, 0);
    // Leaves the owner the right to read and nothing more: the file can serve as a source but
    // can't be opened for writing.
    std::filesystem::permissions(folder.path / "chiuso.txt", std::filesystem::perms::owner_read);

    const Outcome generation =
        run(program("genvalori.x"),
            {.args = {"chiuso.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    EXPECT_BYTES(genvalori_prompt + "Errore: impossibile creare il file chiuso.txt.\n", generation.out);
    EXPECT_EQ(generation.exit_status, 1);
    // The same name is source and destination. The source opens, so the message must be about
    // creating the copy, not about a file not found.
    const Outcome average = run(
        program("valmedio.x"),
        {.args = {"chiuso.txt", "chiuso.txt"}, .input = "2\n", .folder = folder.path, .unprivileged = true});
    EXPECT_BYTES(valmedio_prompt + "Errore: impossibile creare il file chiuso.txt.\n", average.out);
    EXPECT_EQ(average.exit_status, 1);
    // Still the two values of the setup run: neither refused attempt has emptied or changed the
    // file.
    EXPECT_BYTES("0\n1\n", average.files.at("chiuso.txt"));
    EXPECT_BYTES("", generation.err + average.err);
}

// The source is only read: one that may not be written is averaged all the
// same, and one that may not be read is reported as not found.
TEST(FailuresPermissions, SourceThatMayNotBeWritten)
{
    const ScratchFolder folder;
    // The file is put there by the test rather than by a run, with the read permission that the
    // unprivileged program needs.
    prepared_file(folder.path, "valori.txt", "0\n1\n2\n", readable_by_all);
    const Outcome result = run(
        program("valmedio.x"),
        {.args = {"valori.txt", "copia.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    EXPECT_BYTES(valmedio_prompt + averaged("copia.txt"), result.out);
    EXPECT_EQ(result.exit_status, 0);
    // The protected source is unchanged and the copy stands beside it, with nothing else in the
    // folder.
    EXPECT_EQ(result.files, (std::map<std::string, std::string>{
                                {"valori.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}}));
    EXPECT_BYTES("", result.err);
}

TEST(FailuresPermissions, SourceThatMayNotBeRead)
{
    const ScratchFolder folder;
    // No permission at all, so opening fails although the file exists; run unprivileged, because
    // root would get past this.
    prepared_file(folder.path, "valori.txt", "0\n1\n2\n", std::filesystem::perms::none);
    const Outcome result = run(
        program("valmedio.x"),
        {.args = {"valori.txt", "copia.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    EXPECT_BYTES(valmedio_prompt + "Errore nell'apertura. File non trovato.\n", result.out);
    EXPECT_EQ(result.exit_status, 1);
    // The source is intact and copia.txt was not created: the failure comes before the destination
    // is opened.
    EXPECT_EQ(result.files, three_values);
    EXPECT_BYTES("", result.err);
}

// The shortage is brought about in one of two ways, through the environment or through the limit;
// a row uses one and leaves the other empty.
struct MemoryRow {
    const char* name;
    std::string typed;
    std::map<std::string, std::string> files;
    std::vector<std::string> environment;
    // In bytes; nullopt leaves the program without a limit.
    std::optional<rlim_t> address_space_limit;
    std::string message;
};

// The rows vary the count, the presence of the source and the way memory runs short.
class ValmedioMemory : public ::testing::TestWithParam<MemoryRow> {};

// Room for the values is asked for before any file is opened, so a shortage must leave the folder
// as it was, whether the source is there or not.
TEST_P(ValmedioMemory, NoArrayNothingReadOrWritten)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced or limited";
    const MemoryRow& row = GetParam();
    // Only a row with a limit is skipped; the rows in which malloc fails still run under the
    // emulator.
    if (row.address_space_limit && through_emulator())
        GTEST_SKIP() << "the emulator's own mappings count against the address space limit";
    const Outcome result = run(program("valmedio.x"), {.args = {"valori.txt", "copia.txt"},
                                                       .input = row.typed,
                                                       .files = row.files,
                                                       .address_space_limit = row.address_space_limit,
                                                       .environment = row.environment});
    // A missing source would be reported if it were opened.
    EXPECT_BYTES(valmedio_prompt + row.message, result.out);
    // Equal to the files before the run, so no copia.txt, not even an empty one.
    EXPECT_EQ(result.files, row.files);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

// 1000 values of 4 bytes each make the request of 4000 bytes that has to fail. The count in the
// rows and this size belong together: change one and the other must follow. SUPPORT_DIR is a
// string literal, joined to its neighbours by the compiler.
const std::vector<std::string> no_4000_bytes = {"LD_PRELOAD=" SUPPORT_DIR "/libfailing_malloc.so",
                                                "FAIL_MALLOC_SIZE=4000"};

// The limit of 512 << 20 is 536870912 bytes, while 2000000000 values of 4 bytes need 8000000000,
// so the request can't be met. The row without a source expects the same message as the one with
// it, which is how the order of the two steps is seen.
INSTANTIATE_TEST_SUITE_P(
    Shortage, ValmedioMemory,
    ::testing::Values(MemoryRow{"malloc_fails_source_present", "1000\n", three_values, no_4000_bytes,
                                std::nullopt, "Errore: memoria insufficiente per 1000 valori.\n"},
                      MemoryRow{"malloc_fails_source_missing",
                                "1000\n",
                                {},
                                no_4000_bytes,
                                std::nullopt,
                                "Errore: memoria insufficiente per 1000 valori.\n"},
                      MemoryRow{"address_space_limit",
                                "2000000000\n",
                                three_values,
                                {},
                                rlim_t{512} << 20,
                                "Errore: memoria insufficiente per 2000000000 valori.\n"}),
    row_name<MemoryRow>);

// Holds no expected text, since what the program prints goes to a device that refuses it.
struct ConsoleRow {
    const char* name;
    const char* executable;
    std::vector<std::string> args;
};

// The rows cover the normal dialogue and the usage message of each program.
class ConsoleThatCannotBeWritten : public ::testing::TestWithParam<ConsoleRow> {};

// Work done on the files doesn't make up for messages that were lost: the status must be 1 all the
// same.
TEST_P(ConsoleThatCannotBeWritten, IsAFailure)
{
    const ConsoleRow& row = GetParam();
    // Standard output goes to /dev/full, and every row gets the same files. genvalori.x and
    // valmedio.x have valid arguments in two rows, so there the unwritable console is the only
    // thing wrong.
    const Outcome result =
        run(program(row.executable),
            {.args = row.args, .input = "3\n", .files = three_values, .output_path = "/dev/full"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_BYTES("", result.err);
}

// The two rows with no arguments take the usage path, where the status must stay 1 and no
// complaint may reach standard error.
INSTANTIATE_TEST_SUITE_P(Programs, ConsoleThatCannotBeWritten,
                         ::testing::Values(ConsoleRow{"genvalori", "genvalori.x", {"nuovo.txt"}},
                                           ConsoleRow{"valmedio", "valmedio.x", {"valori.txt", "copia.txt"}},
                                           ConsoleRow{"genvalori_usage", "genvalori.x", {}},
                                           ConsoleRow{"valmedio_usage", "valmedio.x", {}}),
                         row_name<ConsoleRow>);

}  // namespace
