// genvalori.x writes number lists; valmedio.x averages them into a copy.
#include <cstdlib>
#include <filesystem>
#include <ostream>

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

// --- genvalori.x -----------------------------------------------------------

struct GenerateRow {
    // The suites take row_name as their name generator. GoogleTest wants these names unique within
    // one instantiation and made of letters, digits and underscores, so a new row needs a name of
    // that form.
    const char* name;
    // Goes to standard input as it stands, line end included; an empty string is an input that
    // ends at once.
    std::string typed;
    std::string list;        // the file afterwards
    // Empty means that no file is put there, so a row cannot ask for an old file that exists and
    // is empty.
    std::string old_file{};  // the file before the run, when it exists
    // The rows are filled by position, so a new field belongs at the end with a default; the rows
    // that stop after the list then still compile and keep their meaning.
    std::string choice{};    // the choice the row pins; empty: required
};

// Holds no state: it ties the row type to the suite, and the files and input of a run come from
// its row alone.
class GenvaloriCount : public ::testing::TestWithParam<GenerateRow> {};

// One run per row: the old file is laid out if there is one, the typed text goes in, and the same
// list is then given twice, as the expected file and as the part of it that the row's choice
// decides.
TEST_P(GenvaloriCount, WritesTheValuesBelowTheSixteenBitCount)
{
    const GenerateRow& row = GetParam();
    // The namespace is spelled out because inside a test body the bare name Run finds a private
    // member function of testing::Test first, and the line would not compile.
    harness::Run how{.args = {"valori.txt"}, .input = row.typed};
    // The key must be the name passed as the argument: with another one the old file would sit
    // beside the new list, and the rows about replacing would no longer test a replacement.
    if (!row.old_file.empty())
        how.files["valori.txt"] = row.old_file;
    const Outcome result = run("genvalori.x", how);
    // With no number, the count and so the list are the choice; the
    // console and the file's being there are required.
    expect_run({.out = genvalori_prompt + generated("valori.txt"),
                .files = Files{{"valori.txt", row.list}},
                .choice = row.choice,
                .pins = {.out = false, .status = false},
                .open = {.in_files = {{"valori.txt", row.list}}}},
               result);
}

// The count is reduced to a signed 16-bit value, and one that is zero or negative gives an empty
// file. So 70000 - 65536 = 4464 gives the values up to 4463, while 40000 - 65536 = -25536, 65535 -
// 65536 = -1 and 65536 - 65536 = 0 give none. 32767 is the largest count that survives as typed,
// and 32768 already becomes -32768. The last two rows check that an old file is emptied or cut
// short, not written over in place.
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
                      GenerateRow{"not_a_number_counts_zero", "tre\n", "", "",
                                  "number-lists.no-number"_choice},
                      GenerateRow{"end_of_input_counts_zero", "", "", "", "number-lists.no-number"_choice},
                      GenerateRow{"replaces_with_nothing", "0\n", "", "vecchio contenuto\n"},
                      GenerateRow{"replaces_longer_file", "2\n", "0\n1\n", "9\n8\n7\n6\n5\n"}),
    row_name);

// Checks the list against bytes and totals written out here and not against number_list, on which
// the long rows above rest, so a mistake in that helper cannot hide one in the program.
TEST(GenvaloriFormat, WorkedExampleAndLargestFile)
{
    const Outcome three = run("genvalori.x", {.args = {"valori.txt"}, .input = "3\n"});
    // Each value is its decimal digit, 30 to 32 in hex, followed by the single byte 0a. A carriage
    // return, a space or a missing last line end would change the six bytes.
    expect_run({.files = Files{{"valori.txt", std::string("\x30\x0a\x31\x0a\x32\x0a", 6)}}}, three);

    const Outcome largest = run("genvalori.x", {.args = {"valori.txt"}, .input = "32767\n"});
    // The files are const here, so operator[] is not available; a missing file becomes an empty
    // list, which fails the size check below without reading through the end iterator.
    const auto found = largest.files.find("valori.txt");
    const std::string list = found != largest.files.end() ? found->second : "";
    // The size is the sum over the digit counts, with one byte more per line end: 10 * 2 + 90 * 3
    // + 900 * 4 + 9000 * 5 + 22767 * 6 = 185492. The last two lines show that the list stops at
    // 32766, one below the count.
    expect_that(label::file("valori.txt"), list.size() == 185492u && list.ends_with("\n32765\n32766\n"),
                value::of(value::Kind::list_up_to, 185492, 32766),
                value::of(value::Kind::byte_count, list.size()), largest);
}

// --- valmedio.x ------------------------------------------------------------

struct AverageRow {
    const char* name;
    // Put in place before the run and expected unchanged after it.
    std::string source;  // the file sorgente.txt
    // The count asked for, which need not agree with how many values the source holds: fewer
    // leaves the rest unread, more brings the warning and zeros.
    std::string typed;
    // The whole copy, mean line included: one value per line, whatever white space or plus sign
    // the source had.
    std::string copy;                          // copia.txt afterwards
    // Must end with its own line end, because the completion message is joined straight to it.
    std::string warning{};                     // on the console before the completion message
    // Also selects the branch of open_of, which compares it with the names written there.
    std::string choice{};                      // the choice the row pins; empty: required
    grading::Note note = grading::Note::none;  // why the mean is what it is
    // Used by open_of for the short-source choice alone. It must match the number in the warning
    // and the count of lines in the copy that come from the source.
    int read = 0;  // a source too short: the values it gives, which the copy must keep
};

// Why a mean is what it is: 0/0 in single precision is a NaN with its sign
// bit, which "%f" writes -nan; each addition is rounded once.
constexpr auto sign_note = grading::Note::nan_sign;
// Rounding the value before the addition would show. In single precision 33554433 alone becomes
// 33554432, and adding 2 gives 33554434, a tie that goes back to 33554432 and a mean of 16777216.
// The exact sum 33554435 rounded once is 33554436, which gives the 16777218 that the row expects.
constexpr auto rounding_note = grading::Note::single_rounding;

// What a choice of valmedio.x decides, and what stays required: with no
// number, the copy's bytes, which follow from the count; with a source too
// short, the warning and what the copy holds past the values read.
harness::OpenParts open_of(const std::string& choice, const std::string& warning, const std::string& copy,
                           int read)
{
    // Here the whole copy hangs on the choice: with a count of zero no value is copied, and the
    // mean line is all there is. The console text holds no message of its own for this case.
    if (choice == "number-lists.no-number")
        return {.out = "", .in_files = {{"copia.txt", copy}}};
    // Rows with an empty choice end here too and leave nothing open.
    if (choice != "valmedio.short-source")
        return {};
    // Offset in the copy of the first byte after the values really read; with read at 0, as for
    // the empty source, it stays 0 and the whole copy is open.
    std::size_t kept = 0;
    // Each turn moves past one line end. For "5\n6\n0\n0\n" and two values read, kept goes 0, 2,
    // 4. The copy must hold at least that many line ends: a search that finds none returns npos,
    // and adding 1 wraps it round to 0.
    for (int line = 0; line < read; ++line)
        kept = copy.find('\n', kept) + 1;
    // The mean line belongs to the open part, since the zeros put in for missing values count in
    // the division: (5 + 6 + 0 + 0) / 4 = 2.75.
    return {.out = warning, .in_files = {{"copia.txt", copy.substr(kept)}}};
}

class ValmedioCopy : public ::testing::TestWithParam<AverageRow> {};

// Runs the program over an old copy, then compares the console, the copy and the source. The
// warning is empty for a source that is long enough, so the expected text then closes up to the
// prompt followed by the completion message.
TEST_P(ValmedioCopy, WritesTheValuesAndTheirSinglePrecisionMean)
{
    const AverageRow& row = GetParam();
    // The destination exists beforehand with other text, so a program that appended to it or left
    // its old bytes in place would fail each row.
    const Outcome result =
        run("valmedio.x", {.args = {"sorgente.txt", "copia.txt"},
                           .input = row.typed,
                           .files = {{"sorgente.txt", row.source}, {"copia.txt", "vecchia copia\n"}}});
    // The source is listed among the expected files as well, which pins that averaging leaves it
    // as it was.
    expect_run({.out = valmedio_prompt + row.warning + averaged("copia.txt"),
                .files = Files{{"copia.txt", row.copy}, {"sorgente.txt", row.source}},
                .choice = row.choice,
                .pins = {.status = false},
                .open = open_of(row.choice, row.warning, row.copy, row.read),
                .note = row.note},
               result);
}

// The mean divides by the typed count, not by the values found. Zero gives 0/0, a NaN; -5 copies
// nothing and gives 0 / -5, which is negative zero and prints its sign. 2147483647 has no
// single-precision form and becomes 2147483648. In "12abc 5" reading stops at the letters, so the
// 5 is not reached and the mean is (12 + 0) / 2 = 6. A million sevens add up to 7000000, below
// 2^24, where whole numbers are still exact.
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
        AverageRow{"sum_rounded_once", "2\n33554433\n", "2\n", "2\n33554433\nMedia = 16777218.000000\n", "",
                   "", rounding_note},
        AverageRow{"zero_count", "1\n2\n", "0\n", "Media = -nan\n", "", "", sign_note},
        AverageRow{"negative_count", "1\n2\n", "-5\n", "Media = -0.000000\n"},
        AverageRow{"not_a_number_counts_zero", "1\n2\n", "due\n", "Media = -nan\n", "",
                   "number-lists.no-number"_choice, sign_note},
        AverageRow{"end_of_input_counts_zero", "1\n2\n", "", "Media = -nan\n", "",
                   "number-lists.no-number"_choice, sign_note},
        AverageRow{"count_then_text", "1\n2\n", "2 e basta\n", "1\n2\nMedia = 1.500000\n"},
        AverageRow{"source_too_short", "5\n6\n", "4\n", "5\n6\n0\n0\nMedia = 2.750000\n",
                   "Attenzione: letti solo 2 valori su 4; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 2},
        AverageRow{"text_in_the_source", "1\n2\nabc\n4\n", "4\n", "1\n2\n0\n0\nMedia = 0.750000\n",
                   "Attenzione: letti solo 2 valori su 4; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 2},
        AverageRow{"text_right_after_a_value", "12abc 5\n", "2\n", "12\n0\nMedia = 6.000000\n",
                   "Attenzione: letti solo 1 valori su 2; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 1},
        // A sign alone is text that is not a number: reading stops there.
        AverageRow{"lone_minus_sign", "1 - 5\n", "3\n", "1\n0\n0\nMedia = 0.333333\n",
                   "Attenzione: letti solo 1 valori su 3; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 1},
        AverageRow{"lone_plus_sign_at_the_end", "1\n2\n+", "3\n", "1\n2\n0\nMedia = 1.000000\n",
                   "Attenzione: letti solo 2 valori su 3; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 2},
        AverageRow{"empty_source", "", "3\n", "0\n0\n0\nMedia = 0.000000\n",
                   "Attenzione: letti solo 0 valori su 3; i mancanti valgono 0.\n",
                   "valmedio.short-source"_choice, grading::Note::none, 0},
        // Read and written across many buffer fills; every partial sum is exact.
        AverageRow{"a_million_values", repeated("7\n", 1000000), "1000000\n",
                   repeated("7\n", 1000000) + "Media = 7.000000\n"}),
    row_name);

// Opening the destination for writing empties it, so this passes only if the values are read
// first. Three of the four are asked for: the mean is (1 + 2 + 3) / 3 = 2, and the 4 is gone from
// the file. A plain TEST can share the name with the table above, which GoogleTest registers under
// its prefix as Averages/ValmedioCopy.
TEST(ValmedioCopy, SameFileAsSourceAndDestination)
{
    const Outcome result =
        run("valmedio.x",
            {.args = {"dati.txt", "dati.txt"}, .input = "3\n", .files = {{"dati.txt", "1\n2\n3\n4\n"}}});
    expect_run({.out = valmedio_prompt + averaged("dati.txt"),
                .files = Files{{"dati.txt", "1\n2\n3\nMedia = 2.000000\n"}}},
               result);
}

// --- the two together ------------------------------------------------------

struct PairRow {
    const char* name;
    // Typed to both programs and used to build the expected list, so it must stay within 32767,
    // past which genvalori.x reduces it.
    int count;
    // Joined to the end of the list to make the expected copy, so it carries the line end and no
    // leading one.
    std::string mean_line;
};

class NumberListPair : public ::testing::TestWithParam<PairRow> {};

// Chains the two programs through a real file: the first run leaves valori.txt in the folder, and
// the second gets it from there, not from the row.
TEST_P(NumberListPair, TheGeneratedListAveragedWithItsCount)
{
    const PairRow& row = GetParam();
    // Must outlive both runs, since they are handed its path alone; a folder for each run would
    // leave valmedio.x without its source.
    const ScratchFolder folder;  // shared by several runs
    // One string serves both runs, so the count that generates and the count that averages cannot
    // drift apart.
    const std::string count = std::to_string(row.count) + "\n";

    // The list is checked where it is written: a fault of genvalori.x is
    // its own, not valmedio.x's, which reads it.
    const Outcome generation =
        run("genvalori.x", {.args = {"valori.txt"}, .input = count, .folder = folder.path});
    expect_run({.out = genvalori_prompt + generated("valori.txt"),
                .files = Files{{"valori.txt", number_list(row.count)}}},
               generation);

    const Outcome average =
        run("valmedio.x", {.args = {"valori.txt", "media.txt"}, .input = count, .folder = folder.path});
    // The list is expected again, unchanged, beside the copy, which must repeat it byte for byte
    // before the mean line.
    expect_run({.out = valmedio_prompt + averaged("media.txt"),
                .files = Files{{"valori.txt", number_list(row.count)},
                               {"media.txt", number_list(row.count) + row.mean_line}},
                .note = rounding_note},
               average);
}

// For 5794 the values up to 5792 add up to 16776528, still exact. Adding 5793 gives 16782321,
// which is odd and above 2^24, where the step is 2, so it rounds to 16782320. Divided by 5794 that
// is about 2896.49983, and the nearest single-precision value prints as 2896.499756 in place of
// 2896.5.
INSTANTIATE_TEST_SUITE_P(Counts, NumberListPair,
                         ::testing::Values(PairRow{"three", 3, "Media = 1.000000\n"},
                                           PairRow{"four", 4, "Media = 1.500000\n"},
                                           PairRow{"ten", 10, "Media = 4.500000\n"},
                                           // The running sum passes 2^24 and loses low units.
                                           PairRow{"sum_past_two_to_the_24", 5794, "Media = 2896.499756\n"}),
                         row_name);

// --- both programs: command line and dialogue ------------------------------

struct UsageRow {
    const char* name;
    const char* executable;
    std::vector<std::string> args;
    // The whole console output, so a prompt printed before the arguments are counted would fail
    // the row.
    std::string usage;
};

const std::string genvalori_usage = "\nUsage: genvalori.x <filename>\n\n";
// The line starts with a line end and closes with two; the comparison takes in these blank lines,
// so they are part of what the programs must print.
const std::string valmedio_usage = "\nUsage: valmedio.x <source file> <dest file>\n\n";

class WrongArguments : public ::testing::TestWithParam<UsageRow> {};

// Checks that the arguments are counted before anything else happens: no prompt, no wait for
// input, no file touched, and status 1.
TEST_P(WrongArguments, OnlyTheUsageLineNoPromptNoFile)
{
    const UsageRow& row = GetParam();
    // The pipe stays open: a program that read it would wait until the timeout.
    const Outcome result =
        run(row.executable,
            {.args = row.args, .input = input::KeptOpen{"3\n"}, .files = {{"a", "1\n"}}, .timeout = 10s});
    // The file is named like the first argument of the rows that have one. A program that went on
    // would change it: genvalori.x with the count 3 would leave "0\n1\n2\n" there. A new file b or
    // c would show as well.
    expect_run({.out = row.usage, .status = 1, .files = Files{{"a", "1\n"}}}, result);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WrongArguments,
    ::testing::Values(UsageRow{"genvalori_none", "genvalori.x", {}, genvalori_usage},
                      UsageRow{"genvalori_two", "genvalori.x", {"a", "b"}, genvalori_usage},
                      UsageRow{"genvalori_three", "genvalori.x", {"a", "b", "c"}, genvalori_usage},
                      UsageRow{"valmedio_none", "valmedio.x", {}, valmedio_usage},
                      UsageRow{"valmedio_one", "valmedio.x", {"a"}, valmedio_usage},
                      UsageRow{"valmedio_three", "valmedio.x", {"a", "b", "c"}, valmedio_usage},
                      UsageRow{"valmedio_four", "valmedio.x", {"a", "b", "c", "d"}, valmedio_usage}),
    row_name);

struct DialogueRow {
    const char* name;
    const char* executable;
    // A second argument is the name of the copy, and the test tells the two programs apart by its
    // presence.
    std::vector<std::string> args;
    // The text that must have appeared before the number is sent; a program that holds it back
    // while it waits for the count never gets the count.
    std::string prompt;
    std::string completion;
    // The channel matters because the C library usually buffers output to a terminal by line and
    // output to a pipe in blocks: a prompt that is not flushed can stay unseen in either case,
    // since it need not end a line.
    Channel channel;
};

class PromptBeforeTheWait : public ::testing::TestWithParam<DialogueRow> {};

// Plays the session in order: wait for the prompt, type the count, collect the rest. The
// transcript is then the prompt and the completion message with nothing between them, as the typed
// number is not echoed here.
TEST_P(PromptBeforeTheWait, TheCountIsTypedOnlyOnceThePromptIsShown)
{
    const DialogueRow& row = GetParam();
    // The input stays open after the number, so the program has to finish on the line end alone;
    // one that read on to the end of input would hang.
    const DialogueOutcome result = converse(row.executable, {.args = row.args,
                                                             .steps = {{row.prompt, "3\n"}},
                                                             .channel = row.channel,
                                                             .end_input = false,
                                                             .files = {{"valori.txt", "0\n1\n2\n"}}});
    // Serves both programs: the list given beforehand is also what genvalori.x writes for the
    // count 3, and valmedio.x leaves it as it is.
    Files files{{"valori.txt", "0\n1\n2\n"}};
    // Two arguments mean valmedio.x, whose copy is added under the name given second: (0 + 1 + 2)
    // / 3 = 1.
    if (row.args.size() == 2)
        files[row.args[1]] = "0\n1\n2\nMedia = 1.000000\n";
    expect_dialogue({.transcript = row.prompt + row.completion, .files = files}, result);
}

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
                         row_name);

// Shows the session as a user sees it: with echo on, the typed "3\n" stands in the transcript
// between the prompt and the completion message, and its line end is what puts the message on a
// new line.
TEST(PromptBeforeTheWait, TheScreenOfAnAveragingSession)
{
    const DialogueOutcome result = converse("valmedio.x", {.args = {"valori.txt", "media.txt"},
                                                           .steps = {{valmedio_prompt, "3\n"}},
                                                           .echo = true,
                                                           .files = {{"valori.txt", "0\n1\n2\n"}}});
    expect_dialogue(
        {.transcript = valmedio_prompt + "3\n" + averaged("media.txt"),
         .status = std::nullopt,
         .files = Files{{"valori.txt", "0\n1\n2\n"}, {"media.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
        result);
}

// --- failures --------------------------------------------------------------

class Failures : public Table {};

// The prompt comes first in each row, so the count is asked for before the files are tried. A
// missing source is reported even for a count of zero or below, which needs no value from it. On
// Linux /dev/full opens normally and fails when written to, so its rows expect the message about
// writing and not the one about creating.
TEST_P(Failures, ReportedWithStatusOne)
{
    // The whole row is passed, not just its how part, because the read-only folder is asked for by
    // a field of the row itself.
    expect_as_the_row_says(row(), run(row()));
}

// Used both as the files given and as the files expected, so a row that names it twice says that
// the source survives the failure.
const Files three_values = {{"valori.txt", "0\n1\n2\n"}};
// The same values under another name; the key has to match the source argument of the rows that
// use it.
const Files source_file = {{"sorgente.txt", "0\n1\n2\n"}};

// Files that cannot be had or written. Root may write any folder, so the
// runs into a read-only one are a user's of no privilege.
INSTANTIATE_TEST_SUITE_P(
    Files, Failures,
    ::testing::Values(
        Case{.name = "genvalori_missing_folder",
             .executable = "genvalori.x",
             .how = {.args = {"manca/valori.txt"}, .input = "3\n"},
             .out = genvalori_prompt + cannot_create("manca/valori.txt"),
             .status = 1,
             .files = Files{},
             .choice = "number-lists.cannot-create"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_create("manca/valori.txt")}},
        Case{.name = "genvalori_read_only_folder",
             .executable = "genvalori.x",
             .how = {.args = {"chiusa/valori.txt"}, .input = "3\n"},
             .out = genvalori_prompt + cannot_create("chiusa/valori.txt"),
             .status = 1,
             .files = Files{},
             .read_only_folder = true,
             .choice = "number-lists.cannot-create"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_create("chiusa/valori.txt")}},
        Case{.name = "genvalori_full_disk",
             .executable = "genvalori.x",
             .how = {.args = {"/dev/full"}, .input = "3\n"},
             .out = genvalori_prompt + cannot_write("/dev/full"),
             .status = 1,
             .files = Files{},
             .choice = "number-lists.write-fails"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_write("/dev/full")}},
        Case{.name = "valmedio_missing_source",
             .executable = "valmedio.x",
             .how = {.args = {"manca.txt", "copia.txt"}, .input = "3\n"},
             .out = valmedio_prompt + not_found,
             .status = 1,
             .files = Files{}},
        Case{.name = "valmedio_missing_source_zero_count",
             .executable = "valmedio.x",
             .how = {.args = {"manca.txt", "copia.txt"}, .input = "0\n"},
             .out = valmedio_prompt + not_found,
             .status = 1,
             .files = Files{}},
        Case{.name = "valmedio_missing_source_negative_count",
             .executable = "valmedio.x",
             .how = {.args = {"manca.txt", "copia.txt"}, .input = "-2\n"},
             .out = valmedio_prompt + not_found,
             .status = 1,
             .files = Files{}},
        Case{.name = "valmedio_missing_folder",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "manca/copia.txt"}, .input = "3\n", .files = three_values},
             .out = valmedio_prompt + cannot_create("manca/copia.txt"),
             .status = 1,
             .files = three_values,
             .choice = "number-lists.cannot-create"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_create("manca/copia.txt")}},
        Case{.name = "valmedio_read_only_folder",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "chiusa/copia.txt"}, .input = "3\n", .files = source_file},
             .out = valmedio_prompt + cannot_create("chiusa/copia.txt"),
             .status = 1,
             .files = source_file,
             .read_only_folder = true,
             .choice = "number-lists.cannot-create"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_create("chiusa/copia.txt")}},
        Case{.name = "valmedio_full_disk",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "/dev/full"}, .input = "3\n", .files = three_values},
             .out = valmedio_prompt + cannot_write("/dev/full"),
             .status = 1,
             .files = three_values,
             .choice = "number-lists.write-fails"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_write("/dev/full")}},
        // The shortage is not reported for a copy that could not be written.
        Case{.name = "valmedio_full_disk_short_source",
             .executable = "valmedio.x",
             .how = {.args = {"valori.txt", "/dev/full"}, .input = "5\n", .files = three_values},
             .out = valmedio_prompt + cannot_write("/dev/full"),
             .status = 1,
             .files = three_values,
             .choice = "number-lists.write-fails"_choice,
             .pins = {.files = false},
             .open = {.out = cannot_write("/dev/full")}}),
    row_name);

// Root may read and write any file, so these runs are a user's of no
// privilege.
TEST(FailuresPermissions, FilesThatMayNotBeWritten)
{
    // Stands ahead of the folder and the runs: where no run without privilege can be made, the
    // file modes would prove nothing.
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    // The outer parentheses keep the initializer a single macro argument. Braces do not group for
    // the preprocessor, so a second field and its comma would otherwise split it.
    SKIP_UNLESS_AVAILABLE("genvalori.x", (harness::Run{.unprivileged = true}));
    SKIP_UNLESS_AVAILABLE("valmedio.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder folder;  // shared by several runs
    // The file can be read but not written, so opening it as a source works and opening it as a
    // destination fails.
    prepared_file(folder.path, "chiuso.txt", "0\n1\n", readable_by_all);
    const Outcome generation = run(
        "genvalori.x", {.args = {"chiuso.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    const std::string choice = "number-lists.cannot-create"_choice;
    // Nothing is written through an open that failed: the file stays.
    expect_run({.out = genvalori_prompt + cannot_create("chiuso.txt"),
                .status = 1,
                .files = Files{{"chiuso.txt", "0\n1\n"}},
                .choice = choice,
                .pins = {.files = false},
                .open = {.out = cannot_create("chiuso.txt")}},
               generation);
    // Source and destination are the same file. Reading it succeeds and gives the two values asked
    // for, so the failure left to report is that of the destination, and the message is the one
    // about creating, not the one about a missing source.
    const Outcome average = run(
        "valmedio.x",
        {.args = {"chiuso.txt", "chiuso.txt"}, .input = "2\n", .folder = folder.path, .unprivileged = true});
    expect_run({.out = valmedio_prompt + cannot_create("chiuso.txt"),
                .status = 1,
                .files = Files{{"chiuso.txt", "0\n1\n"}},
                .choice = choice,
                .pins = {.files = false},
                .open = {.out = cannot_create("chiuso.txt")}},
               average);
}

// The source is only read: one that may not be written is averaged all the
// same, and one that may not be read is reported as not found.
TEST(FailuresPermissions, SourceThatMayNotBeWritten)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    SKIP_UNLESS_AVAILABLE("valmedio.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder folder;
    prepared_file(folder.path, "valori.txt", "0\n1\n2\n", readable_by_all);
    // The copy is a new file, so the user without privilege must be able to create files in this
    // folder; the source being closed to writing must not matter.
    const Outcome result = run(
        "valmedio.x",
        {.args = {"valori.txt", "copia.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    expect_run({.out = valmedio_prompt + averaged("copia.txt"),
                .files = Files{{"valori.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
               result);
}

TEST(FailuresPermissions, SourceThatMayNotBeRead)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    SKIP_UNLESS_AVAILABLE("valmedio.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder folder;
    // No permission bit is set, not even for the owner, so the result does not depend on who owns
    // the file.
    prepared_file(folder.path, "valori.txt", "0\n1\n2\n", std::filesystem::perms::none);
    const Outcome result = run(
        "valmedio.x",
        {.args = {"valori.txt", "copia.txt"}, .input = "3\n", .folder = folder.path, .unprivileged = true});
    // No copia.txt is expected: the source is tried before the destination is created, and a
    // failure there leaves no empty copy behind.
    expect_run({.out = valmedio_prompt + not_found, .status = 1, .files = three_values}, result);
}

// Standard input closed, empty, or ending in the middle of a number, and
// standard output that fails.
class NumberListFault : public Table {};

// One body for three tables: input that ends early, reads that fail, and output that fails. What
// differs is held in the rows.
TEST_P(NumberListFault, EndsAsTheTableSays)
{
    expect_as_the_row_says(row(), run(row()));
}

// Closed input, empty input and a sign alone hold no number and count as zero: genvalori.x leaves
// an empty list, valmedio.x the mean of nothing. A "2" without a line end is still a whole number,
// because the end of input closes it. In "4 5 -" the lone sign gives no value, so the copy gets a
// 0 and the mean is (4 + 5 + 0) / 3 = 3.
INSTANTIATE_TEST_SUITE_P(
    EndingStandardInput, NumberListFault,
    ::testing::Values(
        Case{.name = "genvalori_closed",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}, .input = input::Closed{}},
             .out = genvalori_prompt + generated("valori.txt"),
             .files = Files{{"valori.txt", ""}},
             .choice = "number-lists.no-number"_choice,
             .pins = {.out = false, .status = false},
             .open = {.in_files = {{"valori.txt", ""}}}},
        Case{.name = "genvalori_empty",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}},
             .out = genvalori_prompt + generated("valori.txt"),
             .files = Files{{"valori.txt", ""}},
             .choice = "number-lists.no-number"_choice,
             .pins = {.out = false, .status = false},
             .open = {.in_files = {{"valori.txt", ""}}}},
        Case{.name = "genvalori_sign_alone",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}, .input = "-"},
             .out = genvalori_prompt + generated("valori.txt"),
             .files = Files{{"valori.txt", ""}},
             .choice = "number-lists.no-number"_choice,
             .pins = {.out = false, .status = false},
             .open = {.in_files = {{"valori.txt", ""}}}},
        Case{.name = "genvalori_in_the_number",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}, .input = "2"},
             .out = genvalori_prompt + generated("valori.txt"),
             .files = Files{{"valori.txt", "0\n1\n"}}},
        Case{.name = "valmedio_closed",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"}, .input = input::Closed{}, .files = source_file},
             .out = valmedio_prompt + averaged("copia.txt"),
             .files = Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "Media = -nan\n"}},
             .choice = "number-lists.no-number"_choice,
             .pins = {.out = false, .status = false},
             .open = {.in_files = {{"copia.txt", "Media = -nan\n"}}}},
        Case{.name = "valmedio_sign_alone",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"}, .input = "+", .files = source_file},
             .out = valmedio_prompt + averaged("copia.txt"),
             .files = Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "Media = -nan\n"}},
             .choice = "number-lists.no-number"_choice,
             .pins = {.out = false, .status = false},
             .open = {.in_files = {{"copia.txt", "Media = -nan\n"}}}},
        Case{.name = "valmedio_in_the_number",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"}, .input = "2", .files = source_file},
             .out = valmedio_prompt + averaged("copia.txt"),
             .files = Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\nMedia = 0.500000\n"}}},
        Case{.name = "valmedio_source_ends_in_a_number",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"},
                     .input = "3",
                     .files = {{"sorgente.txt", "4 5 -"}}},
             .out = valmedio_prompt + "Attenzione: letti solo 2 valori su 3; i mancanti valgono 0.\n" +
                    averaged("copia.txt"),
             .files = Files{{"sorgente.txt", "4 5 -"}, {"copia.txt", "4\n5\n0\nMedia = 3.000000\n"}},
             .choice = "valmedio.short-source"_choice,
             .pins = {.status = false},
             .open = {.out = "Attenzione: letti solo 2 valori su 3; i mancanti valgono 0.\n",
                      .in_files = {{"copia.txt", "0\nMedia = 3.000000\n"}}}}),
    row_name);

// Reads that fail, which is not the end of input: a folder as standard
// input or as the source, a standard input open for writing only, and a
// file whose read fails (the memory of a process at address 0). No file
// that existed is changed.
const Files old_values = {{"valori.txt", "vecchio\n"}};
// The destination exists beforehand with text of its own, so emptying it before the reads have
// succeeded would show.
const Files source_and_copy = {{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "vecchio\n"}};
// Named once because each row about standard input needs it twice, in the full console text and as
// the part its choice decides.
const std::string input_error = "Errore nella lettura dell'input.\n";

// Here a read error must be told apart from the end of input: the latter counts as zero and goes
// on to write, the former stops with status 1 and leaves the old files alone. The file w.txt is
// the write-only input itself, so it is expected, empty, beside the others. The last row opens its
// source without trouble and fails at the first read, and copia.txt must still hold its old text,
// so the source is read before the destination is emptied.
INSTANTIATE_TEST_SUITE_P(
    FailingRead, NumberListFault,
    ::testing::Values(
        Case{.name = "genvalori_input_folder",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}, .input = input::File{"/"}, .files = old_values},
             .out = genvalori_prompt + input_error,
             .status = 1,
             .files = old_values,
             .choice = "number-lists.read-error"_choice,
             .open = {.out = input_error}},
        Case{.name = "valmedio_input_folder",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"},
                     .input = input::File{"/"},
                     .files = source_and_copy},
             .out = valmedio_prompt + input_error,
             .status = 1,
             .files = source_and_copy,
             .choice = "number-lists.read-error"_choice,
             .open = {.out = input_error}},
        Case{.name = "genvalori_input_write_only",
             .executable = "genvalori.x",
             .how = {.args = {"valori.txt"}, .input = input::WriteOnly{"w.txt"}, .files = old_values},
             .out = genvalori_prompt + input_error,
             .status = 1,
             .files = Files{{"valori.txt", "vecchio\n"}, {"w.txt", ""}},
             .choice = "number-lists.read-error"_choice,
             .open = {.out = input_error}},
        Case{.name = "valmedio_input_write_only",
             .executable = "valmedio.x",
             .how = {.args = {"sorgente.txt", "copia.txt"},
                     .input = input::WriteOnly{"w.txt"},
                     .files = source_and_copy},
             .out = valmedio_prompt + input_error,
             .status = 1,
             .files = Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "vecchio\n"}, {"w.txt", ""}},
             .choice = "number-lists.read-error"_choice,
             .open = {.out = input_error}},
        Case{.name = "valmedio_source_folder",
             .executable = "valmedio.x",
             .how = {.args = {".", "copia.txt"}, .input = "3\n", .files = source_and_copy},
             .out = valmedio_prompt + not_found,
             .status = 1,
             .files = source_and_copy,
             .choice = "valmedio.cannot-open"_choice,
             .open = {.out = not_found}},
        Case{.name = "valmedio_source_read_error",
             .executable = "valmedio.x",
             .how = {.args = {"/proc/self/mem", "copia.txt"}, .input = "3\n", .files = source_and_copy},
             .out = valmedio_prompt + "Errore nella lettura del file.\n",
             .status = 1,
             .files = source_and_copy,
             .choice = "valmedio.source-read-error"_choice,
             .open = {.out = "Errore nella lettura del file.\n"}}),
    row_name);

// The rows give no console text or status and say what must be on disk: the list and the copy are
// complete even though the messages about them cannot be written. The two usage rows pass no
// arguments and expect no file.
const std::vector<Case> failing_output_rows = with_failing_output({
    {.name = "genvalori",
     .executable = "genvalori.x",
     .how = {.args = {"valori.txt"}, .input = "3\n"},
     .files = Files{{"valori.txt", "0\n1\n2\n"}}},
    {.name = "valmedio",
     .executable = "valmedio.x",
     .how = {.args = {"sorgente.txt", "copia.txt"}, .input = "3\n", .files = source_file},
     .files = Files{{"sorgente.txt", "0\n1\n2\n"}, {"copia.txt", "0\n1\n2\nMedia = 1.000000\n"}}},
    {.name = "genvalori_usage", .executable = "genvalori.x", .how = {.input = "3\n"}, .files = Files{}},
    {.name = "usage_line", .executable = "valmedio.x", .files = Files{}},
});

// ValuesIn takes the rows from the vector built above. The prefix of each instantiation is part of
// the test's name, so a row here may share its name with one in the other two tables.
INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, NumberListFault, ::testing::ValuesIn(failing_output_rows),
                         row_name);

}  // namespace
