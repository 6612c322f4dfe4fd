// stringa.x: the two fields at the start of a file, each reversed, joined.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "memcheck.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using program_texts::not_found;
using program_texts::too_long;
namespace fs = std::filesystem;

const std::string no_fields = "Errore: il file non contiene i due campi separati da ';'.\n";
const std::string usage = "\nUsage: stringa.x <source file>\n\n";

// `count` letters going round the alphabet from `first`: long fields whose
// reversal shows.
std::string letters(std::size_t count, char first = 'a')
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + (first - 'a' + i) % 26);
    return text;
}

std::string reversed(const std::string& text)
{
    return {text.rbegin(), text.rend()};
}

// The bytes first, first + 1, ... up to `last`.
std::string byte_run(int first, int last)
{
    std::string bytes;
    for (int byte = first; byte <= last; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// What a run that reads both fields writes, given the texts as printed.
std::string seven_lines(const std::string& s1, const std::string& s2, const std::string& temp1,
                        const std::string& temp2, const std::string& result)
{
    return "s1 = " + s1 + "\ns2 = " + s2 + "\ntemp1 = " + temp1 + "\ntemp2 = " + temp2 + "\ns = " + temp1 +
           "\ns = " + result + "\nStringa concatenata ed invertita = " + result + "\n";
}

fs::path write_file(const ScratchFolder& folder, const std::string& name, const std::string& bytes)
{
    fs::path path = folder.path / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// ---------------------------------------------------------------------------
// Files whose two fields are read

struct Fields {
    const char* name;
    std::string file;
    std::string s1, s2, temp1, temp2, result;  // as printed
    std::string choice{};                      // the README choice the row pins; empty: required
};

const std::string first_63 = letters(63);
const std::string second_37 = letters(37, 'k');
const std::string second_63 = letters(63, 'c');
// Every byte from 0x80 to 0xff, in three fields that fit the limits.
const std::string high_first = byte_run(0x80, 0xb1);
const std::string high_second = byte_run(0xb2, 0xe3);
const std::string high_last = byte_run(0xe4, 0xff);

const std::vector<Fields> fields_cases = {
    {"CiaoMondo", "ciao;mondo\naltro;ancora\n", "ciao", "mondo", "oaic", "odnom", "oaicodnom"},
    {"FurtherSemicolonsAreContent", "ab;cd;ef\n", "ab", "cd;ef", "ba", "fe;dc", "bafe;dc"},
    {"EmptyFirstField", ";xyz\n", "", "xyz", "", "zyx", "zyx"},
    {"EmptySecondField", "abc;\nnon;letto\n", "abc", "", "cba", "", "cba"},
    {"BlanksAreContent", " a\tb ; c d \n", " a\tb ", " c d ", " b\ta ", " d c ", " b\ta  d c "},
    {"CarriageReturnEndsTheSecondField", "ab;cd\r\n", "ab", "cd\r", "ba", "\rdc", "ba\rdc"},
    {"OnlyTheFirstLineCounts", "primo;campo\nsecondo;altro\nterzo\n", "primo", "campo", "omirp", "opmac",
     "omirpopmac"},
    {"FirstLineWithoutSemicolonRunsOn", "ab\ncd;ef\ngh;ij\n", "ab\ncd", "ef", "dc\nba", "fe", "dc\nbafe"},
    {"ZeroByteEndsTheTextOfAField", std::string("ab\0cd;ef\0g;h\nij\n", 16), "ab", "ef", "ba", "fe", "bafe"},
    {"ZeroByteFirst", std::string("\0abc;\0xyz\n", 10), "", "", "", "", ""},
    {"Byte255IsContent",
     "a\xff"
     "b;\xff"
     "c\n",
     "a\xff"
     "b",
     "\xff"
     "c",
     "b\xff"
     "a",
     "c\xff",
     "b\xff"
     "ac\xff"},
    {"HighBytesAreContent", high_first + ";" + high_second + "\n", high_first, high_second,
     reversed(high_first), reversed(high_second), reversed(high_first) + reversed(high_second)},
    {"HighBytesUpTo255AreContent", high_last + ";" + high_last + "\n", high_last, high_last,
     reversed(high_last), reversed(high_last), reversed(high_last) + reversed(high_last)},
    {"MultiByteCharactersReversedByteByByte", "\xc3\xa8;\xc3\xb2\n", "\xc3\xa8", "\xc3\xb2", "\xa8\xc3",
     "\xb2\xc3", "\xa8\xc3\xb2\xc3"},
    {"SixtyThreeAndThirtySevenBytes", first_63 + ";" + second_37 + "\n", first_63, second_37,
     reversed(first_63), reversed(second_37), reversed(first_63) + reversed(second_37)},
    {"SecondFieldOfSixtyThreeBytes", "x;" + second_63 + "\n", "x", second_63, "x", reversed(second_63),
     "x" + reversed(second_63)},
    // A zero byte counts for the limits as any stored byte: 63 bytes here.
    {"ZeroByteInAFieldOfSixtyThreeBytes", "a" + std::string(1, '\0') + letters(61) + ";b\n", "a", "b", "a",
     "b", "ab"},
    {"NoFinalLineEnd", "ciao;mondo", "ciao", "mondo", "oaic", "odnom", "oaicodnom",
     "stringa.no-line-end"_choice},
    {"NoFinalLineEndAfterTheSemicolon", "abc;", "abc", "", "cba", "", "cba", "stringa.no-line-end"_choice},
    {"OnlyASemicolon", ";", "", "", "", "", "", "stringa.no-line-end"_choice},
};

class StringaFields : public ::testing::TestWithParam<Fields> {};

TEST_P(StringaFields, WritesTheSevenLines)
{
    const Fields& row = GetParam();
    const Outcome result = run("stringa.x", {.args = {"dati.txt"}, .files = {{"dati.txt", row.file}}});
    expect_run({.out = seven_lines(row.s1, row.s2, row.temp1, row.temp2, row.result),
                .files = Files{{"dati.txt", row.file}},  // read, never written
                .choice = row.choice},
               result);
}

// Every reversed text ends where it should, whatever the stack held before.
TEST_P(StringaFields, UnderMemcheckEveryTextEndsWhereItShould)
{
    SKIP_IF_UNAVAILABLE(memcheck::unavailable("stringa.x"));
    const Fields& row = GetParam();
    const Outcome result =
        memcheck::run("stringa.x", {.args = {"dati.txt"}, .files = {{"dati.txt", row.file}}});
    expect_run({.out = seven_lines(row.s1, row.s2, row.temp1, row.temp2, row.result), .choice = row.choice},
               result);
}

INSTANTIATE_TEST_SUITE_P(Files, StringaFields, ::testing::ValuesIn(fields_cases), row_name);

TEST(StringaResult, SixtyThreeAndThirtySevenBytesMakeOneHundred)
{
    const Outcome result =
        run("stringa.x", {.args = {"dati.txt"}, .files = {{"dati.txt", first_63 + ";" + second_37 + "\n"}}});
    const std::string label = "Stringa concatenata ed invertita = ";
    const auto start = result.out.rfind(label);
    // The result and its line end.
    const std::size_t length = start == std::string::npos ? 0 : result.out.size() - start - label.size();
    expect_that(label::standard_output, length == 100u + 1u, value::of(value::Kind::result_line, 100),
                start == std::string::npos ? value::of(value::Kind::no_result_line)
                                           : value::of(value::Kind::byte_count, length),
                result);
    expect_run({}, result);
}

// ---------------------------------------------------------------------------
// Files that are refused: one message, no trace lines

struct Refused {
    const char* name;
    std::string file;
    std::string message;
};

const std::vector<Refused> refused_cases = {
    {"EmptyFile", "", no_fields},
    {"NoSemicolonAtAll", "abc", no_fields},
    {"NoSemicolonOnAnyLine", "abc\ndef\n", no_fields},
    {"SixtyThreeBytesAndNoSemicolon", first_63, no_fields},
    {"FirstFieldOfSixtyFourBytes", letters(64) + ";b\n", too_long},
    {"FirstFieldOfSixtyFourBytesAcrossLines", letters(30) + "\n" + letters(33) + ";b\n", too_long},
    {"SecondFieldOfSixtyFourBytes", "a;" + letters(64) + "\n", too_long},
    {"SecondFieldOfSixtyFourBytesWithoutLineEnd", "a;" + letters(64), too_long},
    {"SixtyAndFiftyBytes", letters(60) + ";" + letters(50) + "\n", too_long},
    {"SixtyThreeAndThirtyEightBytes", first_63 + ";" + letters(38) + "\n", too_long},
    {"ZeroByteInAFieldOfSixtyFourBytes", "a" + std::string(1, '\0') + letters(62) + ";b\n", too_long},
    {"CarriageReturnCountsInTheSecondField", "a;" + letters(63) + "\r\n", too_long},
};

class StringaRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(StringaRefused, WritesOnlyTheMessage)
{
    const Refused& row = GetParam();
    const Outcome result = run("stringa.x", {.args = {"dati.txt"}, .files = {{"dati.txt", row.file}}});
    expect_run({.out = row.message,
                .status = 1,
                .choice = row.message == no_fields ? "stringa.no-separator"_choice
                                                   : "stringa.fields-too-long"_choice},
               result);
}

INSTANTIATE_TEST_SUITE_P(Files, StringaRefused, ::testing::ValuesIn(refused_cases), row_name);

// Reading stops at the first byte over a limit: a huge file is refused
// without being read through or kept in memory. A file of 2 GiB and more
// opens on a 32-bit machine too, and is read as any other.
struct HugeFile {
    const char* name;
    std::string start;  // then zero bytes up to `size`
    std::uintmax_t size;
    std::string out;
    int exit_status;
};

constexpr std::uintmax_t one_gibibyte = std::uintmax_t{1} << 30;
// Far more than any buffer, and more than the memory a run may take.
constexpr std::uintmax_t huge = std::uintmax_t{128} << 20;

class StringaHugeFile : public ::testing::TestWithParam<HugeFile> {};

TEST_P(StringaHugeFile, IsReadOnlyAsFarAsNeeded)
{
    const HugeFile& row = GetParam();
    const ScratchFolder scratch;
    const fs::path path = write_file(scratch, "enorme.txt", row.start);
    fs::resize_file(path, row.size);  // sparse: costs no disk
    // The peak is measured where it is the program's own: not under an
    // emulator, nor with the sanitizer's shadow memory.
    harness::Run how{.args = {path.string()}, .measure_memory = true};
    how.measure_memory = memory_limits_unavailable(how).empty() && !address_sanitizer_build;
    how.measure_memory = how.measure_memory && unavailable_for("stringa.x", how).empty();
    Outcome result = run("stringa.x", how);
    // Given as what it holds, which a shell makes again in any folder.
    result.given.args = {"enorme.txt"};
    result.given.files = {{"enorme.txt", row.start}};
    result.given.sizes = {{"enorme.txt", row.size}};
    const std::string choice = row.exit_status == 0 ? required : "stringa.fields-too-long"_choice;
    expect_run({.out = row.out, .status = row.exit_status, .choice = choice}, result);
    // What reading only as far as needed costs is the program's own.
    if (how.measure_memory)
        expect_that(label::peak_memory, result.peak_memory_kib > 0 && result.peak_memory_kib < 64L * 1024,
                    value::of(value::Kind::below_mib, 64),
                    value::of(value::Kind::kib, static_cast<std::uint64_t>(result.peak_memory_kib)), result,
                    row.exit_status == 0 ? "peak-memory"_choice : choice);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StringaHugeFile,
    ::testing::Values(HugeFile{"FirstField", "abc", huge, too_long, 1},
                      HugeFile{"SecondField", "abc;", huge, too_long, 1},
                      HugeFile{"ThreeGibibytesBothFields", "ciao;mondo\n", 3 * one_gibibyte,
                               seven_lines("ciao", "mondo", "oaic", "odnom", "oaicodnom"), 0}),
    row_name);

TEST(StringaStreams, EndlessStreamWithoutSemicolonIsRefused)
{
    const Outcome result = run("stringa.x", {.args = {"/dev/zero"}, .timeout = 2s, .may_not_end = true});
    expect_run({.out = too_long,
                .status = 1,
                .choice = "stringa.fields-too-long"_choice,
                .ending = Ending::the_choice},
               result);
}

// The source is a pipe that stays open: a program that read past the line
// end, or waited for more, would never end.
TEST(StringaStreams, NothingAfterTheLineEndIsAwaited)
{
    const Outcome result =
        run("stringa.x", {.args = {"/dev/stdin"}, .input = input::KeptOpen{"ciao;mondo\n"}, .timeout = 10s});
    expect_run({.out = seven_lines("ciao", "mondo", "oaic", "odnom", "oaicodnom")}, result);
}

TEST(StringaStreams, ReadErrorIsNotAResult)
{
    // Reading this file from its start fails: nothing lives at address 0.
    const Outcome result = run("stringa.x", {.args = {"/proc/self/mem"}});
    expect_run(
        {.out = "Errore nella lettura del file.\n", .status = 1, .choice = "stringa.read-error"_choice},
        result);
}

// ---------------------------------------------------------------------------
// Command line and opening

struct Arguments {
    const char* name;
    std::vector<std::string> args;
    std::string choice{};  // the README choice the row pins; empty: required
};

class StringaUsage : public ::testing::TestWithParam<Arguments> {};

TEST_P(StringaUsage, WritesTheUsageLineAlone)
{
    // dati.txt exists, so only the count of the arguments can be at fault.
    const Outcome result =
        run("stringa.x", {.args = GetParam().args, .files = {{"dati.txt", "ciao;mondo\n"}}});
    expect_run({.out = usage, .status = 1, .files = Files{{"dati.txt", "ciao;mondo\n"}}}, result);
}

INSTANTIATE_TEST_SUITE_P(Arguments, StringaUsage,
                         ::testing::Values(Arguments{"None", {}}, Arguments{"Two", {"dati.txt", "dati.txt"}},
                                           Arguments{"Three", {"dati.txt", "b", "c"}}),
                         row_name);

class StringaCannotOpen : public ::testing::TestWithParam<Arguments> {};

TEST_P(StringaCannotOpen, WritesTheOpenFailure)
{
    const Outcome result = run("stringa.x", {.args = GetParam().args});
    // Nothing created.
    expect_run({.out = not_found,
                .status = 1,
                .files = Files{},
                .choice = GetParam().choice,
                .pins = {.files = false}},
               result);
}

INSTANTIATE_TEST_SUITE_P(Paths, StringaCannotOpen,
                         ::testing::Values(Arguments{"MissingFile", {"manca.txt"}},
                                           Arguments{"EmptyName", {""}},
                                           Arguments{"Folder", {"."}, "stringa.cannot-open"_choice}),
                         row_name);

// Root may read and write any file, so these runs are a user's of no
// privilege.
TEST(StringaOpening, UnreadableFileGivesTheSameMessage)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    SKIP_UNLESS_AVAILABLE("stringa.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder scratch;
    const fs::path path = write_file(scratch, "segreto.txt", "ciao;mondo\n");
    fs::permissions(path, fs::perms::none);
    const Outcome result =
        run("stringa.x", {.args = {"segreto.txt"}, .folder = scratch.path, .unprivileged = true});
    expect_run({.out = not_found, .status = 1}, result);
}

// The source is only read: a file that may not be written is read all the same.
TEST(StringaOpening, ReadOnlyFileIsRead)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    SKIP_UNLESS_AVAILABLE("stringa.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder scratch;
    const fs::path path = write_file(scratch, "dati.txt", "ciao;mondo\n");
    fs::permissions(path, readable_by_all);
    const Outcome result =
        run("stringa.x", {.args = {"dati.txt"}, .folder = scratch.path, .unprivileged = true});
    expect_run({.out = seven_lines("ciao", "mondo", "oaic", "odnom", "oaicodnom")}, result);
}

// ---------------------------------------------------------------------------
// The console

class StringaConsole : public ::testing::TestWithParam<Channel> {};

TEST_P(StringaConsole, ShowsTheSameBytes)
{
    const DialogueOutcome result = converse("stringa.x", {.args = {"dati.txt"},
                                                          .channel = GetParam(),
                                                          .end_input = false,
                                                          .files = {{"dati.txt", "ab;cd;ef\n"}}});
    expect_dialogue({.transcript = seven_lines("ab", "cd;ef", "ba", "fe;dc", "bafe;dc")}, result);
}

INSTANTIATE_TEST_SUITE_P(Channels, StringaConsole, ::testing::Values(Channel::terminal, Channel::pipes),
                         [](const auto& info) {
                             return info.param == Channel::terminal ? "Terminal" : "Pipes";
                         });

TEST(StringaConsole, NeverReadsStandardInput)
{
    const Outcome result = run("stringa.x", {.args = {"dati.txt"},
                                             .input = input::KeptOpen{},
                                             .files = {{"dati.txt", "ciao;mondo\n"}},
                                             .timeout = 10s});
    expect_run({.out = seven_lines("ciao", "mondo", "oaic", "odnom", "oaicodnom")}, result);
}

// Standard output that fails, after a result or after a refusal: the run
// says so by its status, and the source is never written.
class StringaFault : public Table {};

TEST_P(StringaFault, EndsAsTheTableSays)
{
    expect_as_the_row_says(row(), run(row()));
}

const std::vector<Case> failing_output_rows =
    with_failing_output({{.name = "stringa",
                          .executable = "stringa.x",
                          .how = {.args = {"campi.txt"}, .files = {{"campi.txt", "ciao;mondo\n"}}},
                          .files = Files{{"campi.txt", "ciao;mondo\n"}}},
                         {.name = "stringa_refusal",
                          .executable = "stringa.x",
                          .how = {.args = {"dati.txt"}, .files = {{"dati.txt", ""}}},
                          .files = Files{{"dati.txt", ""}}}});

INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, StringaFault, ::testing::ValuesIn(failing_output_rows),
                         row_name);

}  // namespace
