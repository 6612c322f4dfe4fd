// The rule for a number outside the int range, seen through the programs,
// which the suite also runs built for other machines: genvalori's count and
// girandix's order, in the middle of the input, at its end, past 18 digits
// and across a read block. The value clamped to the 64-bit range, then cut
// to its low 32 bits.
#include <string>
#include <utility>
#include <vector>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace program_texts;
using harness::Case;
using harness::Files;
using harness::operator""_choice;

// Standard input a file, which the programs read a whole block at a time,
// where a pipe gives what it happens to hold.
harness::Run answers_across_a_block(std::vector<std::string> args, const std::string& answers)
{
    // The rows that use this list risposte.txt again in their expected files, next to what the
    // program writes, so a change of the file's name here must be made there too.
    return {.args = std::move(args),
            .input = harness::input::File{"risposte.txt"},
            .files = {{"risposte.txt", answers}}};
}

// Each number starts 4 bytes before the end of the first block.
const std::string genvalori_block = across_a_read_block("", 4, "4294967299\n");
// The leading 1 is the menu choice, and blanks fill the gap up to the order. The first block ends
// after "4294" and the next begins with "967297", so a reader that stopped at the boundary would
// get 4294 and not 1.
const std::string girandix_block = across_a_read_block("1", 4, "4294967297 5 0");
// Here the split falls after "8589", with the other 15 digits in the second block.
const std::string girandix_long_block = across_a_read_block("1", 4, "8589934592000000001 5 0");

// Order 1 with the element 5: one prompt, then the matrix and its transpose, which look alike at
// this size. The menu before and after is added by the rows.
const std::string pass_of_five =
    order_prompt + "\nInserire elemento [0][0] :\n\nINPUT :\nA :\n    5 \n" + "\nTRASPOSTA di A:\n\n    5 \n";
// The pass when input ends right after the order: the element is still asked for and shows as 0.
const std::string pass_of_zero =
    order_prompt + "\nInserire elemento [0][0] :\n\nINPUT :\nA :\n    0 \n" + "\nTRASPOSTA di A:\n\n    0 \n";
// This text doesn't show the count, so the row whose count comes to 0 expects it as well. Only the
// contents of valori.txt tell 3 from 0.
const std::string count_three = genvalori_prompt + generated("valori.txt");
// Elements are asked for row by row, so 1 2 3 4 gives rows 1 2 and 3 4, and the transpose swaps
// the 2 and the 3.
const std::string two_by_two = order_prompt +
                               "\nInserire elemento [0][0] :\nInserire elemento [0][1] :\n"
                               "\nInserire elemento [1][0] :\nInserire elemento [1][1] :\n"
                               "\nINPUT :\nA :\n    1     2 \n    3     4 \n"
                               "\nTRASPOSTA di A:\n\n    1     3 \n    2     4 \n";
// Three lines, counted from 0, for a count that comes to 3.
const Files three_values = {{"valori.txt", "0\n1\n2\n"}};

// 4294967299 is 2^32 + 3, so its low 32 bits are 3. 8589934592 is 2^33, so 8589934592000000003 is
// a multiple of 2^32 plus 3 and, being below 2^63, isn't clamped. -99999999999999999999 clamps to
// -2^63, whose low 32 bits are 0, hence the empty valori.txt. 99999999999999999999 clamps to 2^63
// - 1, whose low 32 bits are all ones, that is -1 as an int, which girandix refuses with status 1.
// The strings above must stay defined before this vector, since initialization follows the order
// of definition and the rows read them.
const std::vector<Case> program_rows =
    harness::pinning("numbers-beyond-int"_choice,
                     {
                         {.name = "GenvaloriCountInTheMiddle",
                          .executable = "genvalori.x",
                          .how = {.args = {"valori.txt"}, .input = "4294967299\n"},
                          .out = count_three,
                          .files = three_values},
                         {.name = "GenvaloriCountAtTheEnd",
                          .executable = "genvalori.x",
                          .how = {.args = {"valori.txt"}, .input = "4294967299"},
                          .out = count_three,
                          .files = three_values},
                         {.name = "GenvaloriCountOfNineteenDigits",
                          .executable = "genvalori.x",
                          .how = {.args = {"valori.txt"}, .input = "8589934592000000003\n"},
                          .out = count_three,
                          .files = three_values},
                         {.name = "GenvaloriCountClampedAtTheEnd",
                          .executable = "genvalori.x",
                          .how = {.args = {"valori.txt"}, .input = "-99999999999999999999"},
                          .out = count_three,
                          .files = Files{{"valori.txt", ""}}},
                         {.name = "GenvaloriCountAcrossAReadBlock",
                          .executable = "genvalori.x",
                          .how = answers_across_a_block({"valori.txt"}, genvalori_block),
                          .out = count_three,
                          .files = Files{{"risposte.txt", genvalori_block}, {"valori.txt", "0\n1\n2\n"}}},
                         {.name = "GirandixOrderAtTheEnd",
                          .executable = "girandix.x",
                          .how = {.input = "1 4294967297"},
                          .out = menu + pass_of_zero + menu,
                          .files = Files{}},
                         {.name = "GirandixOrderOfNineteenDigits",
                          .executable = "girandix.x",
                          .how = {.input = "1 8589934592000000002 1 2 3 4 0"},
                          .out = menu + two_by_two + menu,
                          .files = Files{}},
                         {.name = "GirandixOrderClampedToTheLargest",
                          .executable = "girandix.x",
                          .how = {.input = "1 99999999999999999999 5 0"},
                          .out = menu + order_prompt + order_error,
                          .status = 1,
                          .files = Files{}},
                         {.name = "GirandixOrderClampedAtTheEnd",
                          .executable = "girandix.x",
                          .how = {.input = "1 99999999999999999999"},
                          .out = menu + order_prompt + order_error,
                          .status = 1,
                          .files = Files{}},
                         {.name = "GirandixOrderAcrossAReadBlock",
                          .executable = "girandix.x",
                          .how = answers_across_a_block({}, girandix_block),
                          .out = menu + pass_of_five + menu,
                          .files = Files{{"risposte.txt", girandix_block}}},
                         {.name = "GirandixOrderOfNineteenDigitsAcrossAReadBlock",
                          .executable = "girandix.x",
                          .how = answers_across_a_block({}, girandix_long_block),
                          .out = menu + pass_of_five + menu,
                          .files = Files{{"risposte.txt", girandix_long_block}}},
                     });

// GoogleTest names a suite after its fixture class, so this empty class gives these rows a suite
// of their own.
class ReadIntRuleThroughAProgram : public harness::Table {};

TEST_P(ReadIntRuleThroughAProgram, GivesTheSameNumber)
{
    // The this-> is needed: the new variable hides the method from its own initializer on, so a
    // plain row() would name the variable.
    const Case row = this->row();
    harness::expect_as_the_row_says(row, harness::run(row));
}

// GoogleTest needs the generated names to be unique within the suite and made of letters, digits
// and underscores, which a new row must respect.
INSTANTIATE_TEST_SUITE_P(Rows, ReadIntRuleThroughAProgram, ::testing::ValuesIn(program_rows),
                         harness::row_name);

}  // namespace
