// girandix.x: the menu loop, the two fills, the printing and the
// transposition, seen from outside.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
using namespace program_texts;

// One pass of order 2 filled by hand with 1, 2, 3, 4, then leaving.
const std::string worked_example =
    "\n********** MENU ***********\n"
    "\n1 INSERIRE ELEMENTI MATRICE"
    "\n2 GENERARE ELEMENTI MATRICE"
    "\n0 USCITA\n"
    "\nScegli un'opzione :"
    "\nInserisci il rango della matrice: "
    "\nInserire elemento [0][0] :"
    "\nInserire elemento [0][1] :"
    "\n"
    "\nInserire elemento [1][0] :"
    "\nInserire elemento [1][1] :"
    "\n"
    "\nINPUT :\nA :\n"
    "    1     2 \n"
    "    3     4 \n"
    "\nTRASPOSTA di A:\n\n"
    "    1     3 \n"
    "    2     4 \n"
    "\n********** MENU ***********\n"
    "\n1 INSERIRE ELEMENTI MATRICE"
    "\n2 GENERARE ELEMENTI MATRICE"
    "\n0 USCITA\n"
    "\nScegli un'opzione :";

// The same pass as a terminal shows it, each answer echoed and ended by Enter.
const std::string worked_screen =
    "\n"
    "********** MENU ***********\n"
    "\n"
    "1 INSERIRE ELEMENTI MATRICE\n"
    "2 GENERARE ELEMENTI MATRICE\n"
    "0 USCITA\n"
    "\n"
    "Scegli un'opzione :1\n"
    "\n"
    "Inserisci il rango della matrice: 2\n"
    "\n"
    "Inserire elemento [0][0] :1\n"
    "\n"
    "Inserire elemento [0][1] :2\n"
    "\n"
    "\n"
    "Inserire elemento [1][0] :3\n"
    "\n"
    "Inserire elemento [1][1] :4\n"
    "\n"
    "\n"
    "INPUT :\n"
    "A :\n"
    "    1     2 \n"
    "    3     4 \n"
    "\n"
    "TRASPOSTA di A:\n"
    "\n"
    "    1     3 \n"
    "    2     4 \n" +
    menu + "0\n";

// What a pass writes after its order prompt: the prompts of its fill, then
// the matrix and its transpose.
std::string shown(const std::string& input_rows, const std::string& transposed_rows)
{
    return "\nINPUT :\nA :\n" + input_rows + "\nTRASPOSTA di A:\n\n" + transposed_rows;
}

std::string hand_pass(int order, const std::string& input_rows, const std::string& transposed_rows)
{
    std::string text = order_prompt;
    for (int i = 0; i < order; ++i) {
        for (int j = 0; j < order; ++j)
            text += "\nInserire elemento [" + std::to_string(i) + "][" + std::to_string(j) + "] :";
        text += "\n";
    }
    return text + shown(input_rows, transposed_rows);
}

std::string random_pass(const std::string& input_rows, const std::string& transposed_rows)
{
    return order_prompt + range_prompt + shown(input_rows, transposed_rows);
}

// The first draws of the unseeded generator are 1804289383, 846930886,
// 1681692777, 1714636915, 1957747793, 424238335, 719885386, 1649760492,
// 596516649, ...; each random element is floor(draw / 2147483647 * range).
// Why a random element is what it is: the first draws of the unseeded
// generator are 1804289383, 846930886, 1681692777, ...; each random element
// is floor(draw / 2147483647 * range), in extended precision.
constexpr auto draws_note = grading::Note::draws_of_rand;
constexpr auto extended_note = grading::Note::extended_precision;

const std::vector<Case> cases = {
    {.name = "WorkedExample", .how = {.input = "1\n2\n1\n2\n3\n4\n0\n"}, .out = worked_example},
    {.name = "TypedAheadOnOneLine", .how = {.input = "1 2 1 2 3 4"}, .out = worked_example},
    {.name = "ArgumentsIgnored",
     .how = {.args = {"0", "--help"}, .input = "1 2 1 2 3 4 0"},
     .out = worked_example},
    {.name = "MenuZero", .how = {.input = "0\n"}, .out = menu},
    {.name = "MenuThree", .how = {.input = "3\n"}, .out = menu},
    {.name = "MenuMinusOne", .how = {.input = "-1\n"}, .out = menu},
    {.name = "MenuWord", .how = {.input = "uno\n"}, .out = menu},
    {.name = "MenuEndOfInput", .out = menu},
    {.name = "OrderZero",
     .how = {.input = "1 0 1"},
     .out = menu + order_prompt + order_error,
     .status = 1,
     .status_required = true},
    {.name = "OrderNegative",
     .how = {.input = "2 -5 10"},
     .out = menu + order_prompt + order_error,
     .status = 1,
     .status_required = true},
    {.name = "OrderWord",
     .how = {.input = "1 due"},
     .out = menu + order_prompt + order_error,
     .status = 1,
     .status_required = true},
    {.name = "OrderEndOfInput",
     .how = {.input = "2"},
     .out = menu + order_prompt + order_error,
     .status = 1,
     .status_required = true},
    {.name = "OrderErrorAfterAPass",
     .how = {.input = "1 1 7 1 0 0"},
     .out = menu + hand_pass(1, "    7 \n", "    7 \n") + menu + order_prompt + order_error,
     .status = 1,
     .status_required = true},
    // A number beyond the int range gives what "%d" gives: 2^32 + 1 is 1.
    {.name = "OrderBeyondTheIntRange",
     .how = {.input = "1 4294967297 5 0"},
     .out = menu + hand_pass(1, "    5 \n", "    5 \n") + menu,
     .choice = "numbers-beyond-int"_choice},
    {.name = "OrderOne",
     .how = {.input = "1 1 -7 0"},
     .out = menu + hand_pass(1, "   -7 \n", "   -7 \n") + menu},
    {.name = "HandFillWithAWord",
     .how = {.input = "1 2 5 sei 0"},
     .out = menu + hand_pass(2, "    5     0 \n    0     0 \n", "    5     0 \n    0     0 \n") + menu},
    {.name = "HandFillInputEndsEarly",
     .how = {.input = "1 3 1 2 3 4"},
     .out = menu +
            hand_pass(3, "    1     2     3 \n    4     0     0 \n    0     0     0 \n",
                      "    1     4     0 \n    2     0     0 \n    3     0     0 \n") +
            menu},
    {.name = "WideValues",
     .how = {.input = "1 3 7 -3 12345 -12345 100000 2147483647 -2147483648 0 1 0"},
     .out = menu +
            hand_pass(3, "    7    -3 12345 \n-12345 100000 2147483647 \n-2147483648     0     1 \n",
                      "    7 -12345 -2147483648 \n   -3 100000     0 \n12345 2147483647     1 \n") +
            menu},
    {.name = "RangeZero",
     .how = {.input = "2 2 0 0"},
     .out = menu + random_pass("    0     0 \n    0     0 \n", "    0     0 \n    0     0 \n") + menu},
    {.name = "RangeOne",
     .how = {.input = "2 2 1 0"},
     .out = menu + random_pass("    0     0 \n    0     0 \n", "    0     0 \n    0     0 \n") + menu},
    {.name = "RangeMinusOne",
     .how = {.input = "2 2 -1 0"},
     .out = menu + random_pass("   -1    -1 \n   -1    -1 \n", "   -1    -1 \n   -1    -1 \n") + menu},
    {.name = "RangeTen",
     .how = {.input = "2 2 10 0"},
     .out = menu + random_pass("    8     3 \n    7     7 \n", "    8     7 \n    3     7 \n") + menu,
     .note = draws_note},
    {.name = "RangeMinusTen",
     .how = {.input = "2 2 -10 0"},
     .out = menu + random_pass("   -9    -4 \n   -8    -8 \n", "   -9    -8 \n   -4    -8 \n") + menu,
     .note = draws_note},
    {.name = "RangeLargestIsTheDrawItself",
     .how = {.input = "2 2 2147483647 0"},
     .out = menu +
            random_pass("1804289383 846930886 \n1681692777 1714636915 \n",
                        "1804289383 1681692777 \n846930886 1714636915 \n") +
            menu,
     .note = draws_note},
    {.name = "RangeLargestShowsTheFirstNineDraws",
     .how = {.input = "2 3 2147483647 0"},
     .out = menu +
            random_pass("1804289383 846930886 1681692777 \n1714636915 1957747793 424238335 \n"
                        "719885386 1649760492 596516649 \n",
                        "1804289383 1714636915 719885386 \n846930886 1957747793 1649760492 \n"
                        "1681692777 424238335 596516649 \n") +
            menu,
     .note = draws_note},
    // -2^31 * r / (2^31 - 1) is -r less a fraction: floor gives -r - 1.
    {.name = "RangeSmallest",
     .how = {.input = "2 2 -2147483648 0"},
     .out = menu +
            random_pass("-1804289384 -846930887 \n-1681692778 -1714636916 \n",
                        "-1804289384 -1681692778 \n-846930887 -1714636916 \n") +
            menu,
     .note = draws_note},
    // Here plain double arithmetic would give 1801809064.
    {.name = "FirstDrawWhereExtendedPrecisionMatters",
     .how = {.input = "2 1 2144531546 0"},
     .out = menu + random_pass("1801809063 \n", "1801809063 \n") + menu,
     .note = extended_note},
    {.name = "RangeReadFailsOnTheFirstPass",
     .how = {.input = "2 1 cento 0"},
     .out = menu + random_pass("    0 \n", "    0 \n") + menu,
     .choice = "girandix.range-kept"_choice},
    {.name = "RangeKeptAfterAFailedRead",
     .how = {.input = "2 1 100 2 1 cento"},
     .out = menu + random_pass("   84 \n", "   84 \n") + menu + random_pass("   39 \n", "   39 \n") + menu,
     .note = draws_note},
    // The second generate pass goes on with the fifth draw.
    {.name = "SeveralPassesOfDifferentOrders",
     .how = {.input = "2 2 10 1 1 9 2 3 1000 1 2 1 2 3 4 0"},
     .out = menu + random_pass("    8     3 \n    7     7 \n", "    8     7 \n    3     7 \n") + menu +
            hand_pass(1, "    9 \n", "    9 \n") + menu +
            random_pass("  911   197   335 \n  768   277   553 \n  477   628   364 \n",
                        "  911   768   477 \n  197   277   628 \n  335   553   364 \n") +
            menu + hand_pass(2, "    1     2 \n    3     4 \n", "    1     3 \n    2     4 \n") + menu,
     .note = draws_note},
};

class Girandix : public Table {
protected:
    Girandix() : Table("girandix.x") {}
};

TEST_P(Girandix, Dialogue)
{
    // It reads and writes no file.
    Case row = this->row();
    row.files = Files{};
    expect_as_the_row_says(row, run(row));
}

INSTANTIATE_TEST_SUITE_P(Cases, Girandix, ::testing::ValuesIn(cases), row_name);

// Standard input closed or ending in the middle of a number, and standard
// output that fails.
class GirandixFault : public Table {};

TEST_P(GirandixFault, EndsAsTheTableSays)
{
    expect_as_the_row_says(GetParam(), run(GetParam()));
}

const std::string zero_field = "    0 \n";
const std::string zero_rows = "    0     0 \n    0     0 \n";

INSTANTIATE_TEST_SUITE_P(
    EndingStandardInput, GirandixFault,
    ::testing::Values(harness::Case{.name = "girandix_closed",
                                    .executable = "girandix.x",
                                    .how = {.input = input::Closed{}},
                                    .out = menu},
                      harness::Case{.name = "girandix_sign_alone_at_menu",
                                    .executable = "girandix.x",
                                    .how = {.input = "-"},
                                    .out = menu},
                      harness::Case{.name = "girandix_after_option",
                                    .executable = "girandix.x",
                                    .how = {.input = "1"},
                                    .out = menu + order_prompt + order_error,
                                    .status = 1,
                                    .status_required = true},
                      harness::Case{.name = "girandix_sign_alone_as_order",
                                    .executable = "girandix.x",
                                    .how = {.input = "2\n-"},
                                    .out = menu + order_prompt + order_error,
                                    .status = 1,
                                    .status_required = true},
                      harness::Case{.name = "girandix_after_order",
                                    .executable = "girandix.x",
                                    .how = {.input = "1\n2"},
                                    .out = menu + hand_pass(2, zero_rows, zero_rows) + menu},
                      harness::Case{.name = "girandix_sign_alone_as_element",
                                    .executable = "girandix.x",
                                    .how = {.input = "1\n1\n-"},
                                    .out = menu + hand_pass(1, zero_field, zero_field) + menu},
                      // The first range read fails: which range then holds is ours.
                      harness::Case{.name = "girandix_in_the_range",
                                    .executable = "girandix.x",
                                    .how = {.input = "2\n1\n"},
                                    .out = menu + random_pass(zero_field, zero_field) + menu,
                                    .choice = "girandix.range-kept"_choice,
                                    .pins = {.status = false}},
                      harness::Case{.name = "girandix_in_an_element",
                                    .executable = "girandix.x",
                                    .how = {.input = "1\n1\n12"},
                                    .out = menu + hand_pass(1, "   12 \n", "   12 \n") + menu}),
    row_name);

// The console lost only at its final close, as a disk that fills up at the
// last moment loses it: every write went through, so no read can see it,
// and only the normal ending can.
INSTANTIATE_TEST_SUITE_P(ConsoleCloseFails, GirandixFault,
                         ::testing::Values(harness::Case{
                             .name = "girandix",
                             .executable = "girandix.x",
                             .how = {.input = "1 1 5 0\n", .preload = faults({"FAULT_CLOSE_FD=1"})},
                             .out = menu + hand_pass(1, "    5 \n", "    5 \n") + menu,
                             .status = 1,
                             .files = Files{},
                             .choice = "girandix.lost-console"_choice,
                             .pins = {.out = false, .files = false}}),
                         row_name);

INSTANTIATE_TEST_SUITE_P(FailingStandardOutput, GirandixFault,
                         ::testing::ValuesIn(with_failing_output({{.name = "girandix",
                                                                   .executable = "girandix.x",
                                                                   .how = {.input = "1\n1\n5\n0\n"},
                                                                   .files = Files{}}})),
                         row_name);

// The worked example typed answer by answer, each only once its prompt has
// come: a prompt kept back while the program waits stalls the dialogue.
std::vector<Step> worked_steps()
{
    return {{menu, "1\n"},
            {order_prompt, "2\n"},
            {"[0][0] :", "1\n"},
            {"[0][1] :", "2\n"},
            {"[1][0] :", "3\n"},
            {"[1][1] :", "4\n"},
            {"    2     4 \n" + menu, "0\n"}};
}

TEST(GirandixDialogue, TerminalShowsEveryPromptBeforeWaiting)
{
    const DialogueOutcome result =
        converse("girandix.x", {.steps = worked_steps(), .channel = Channel::terminal, .echo = true});
    expect_dialogue({.transcript = worked_screen}, result);
}

// A generate pass: the range prompt, too, is there before its answer.
TEST(GirandixDialogue, TerminalShowsTheRangePromptBeforeWaiting)
{
    const DialogueOutcome result = converse(
        "girandix.x",
        {.steps = {{menu, "2\n"}, {order_prompt, "1\n"}, {range_prompt, "0\n"}, {"    0 \n" + menu, "0\n"}},
         .channel = Channel::terminal});
    expect_dialogue({.transcript = menu + random_pass("    0 \n", "    0 \n") + menu}, result);
}

TEST(GirandixDialogue, PipesShowEveryPromptBeforeWaiting)
{
    const DialogueOutcome result =
        converse("girandix.x", {.steps = worked_steps(), .channel = Channel::pipes});
    expect_dialogue({.transcript = worked_example}, result);
}

// A square matrix as the test expects it, kept row by row.
struct Square {
    int order;
    std::vector<int> values;
};

std::size_t at(const Square& a, int i, int j)
{
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(a.order) + static_cast<std::size_t>(j);
}

// Every element different from every other: row i + 1 in the thousands,
// column j in the units.
Square distinct_values(int order)
{
    Square a{order, {}};
    for (int i = 0; i < order; ++i)
        for (int j = 0; j < order; ++j)
            a.values.push_back((i + 1) * 1000 + j);
    return a;
}

Square transpose_of(const Square& a)
{
    Square t{a.order, std::vector<int>(a.values.size())};
    for (int i = 0; i < a.order; ++i)
        for (int j = 0; j < a.order; ++j)
            t.values[at(t, j, i)] = a.values[at(a, i, j)];
    return t;
}

// The rows as the program prints them: each element right-aligned in five
// columns and followed by a blank.
std::string rows_of(const Square& a)
{
    std::string rows;
    for (int i = 0; i < a.order; ++i) {
        for (int j = 0; j < a.order; ++j) {
            char field[16];
            std::snprintf(field, sizeof field, "%5d ", a.values[at(a, i, j)]);
            rows += field;
        }
        rows += '\n';
    }
    return rows;
}

std::string typed(const Square& a)
{
    std::string answers;
    for (const int value : a.values)
        answers += std::to_string(value) + " ";
    return answers;
}

std::string hand_pass(const Square& a)
{
    return hand_pass(a.order, rows_of(a), rows_of(transpose_of(a)));
}

// Every element moves to its mirror, and only there: matrices of distinct
// values, at orders above 2, odd and even, powers of two and beside them.
class GirandixTransposition : public ::testing::TestWithParam<int> {};

TEST_P(GirandixTransposition, EveryElementMovesToItsMirror)
{
    const Square a = distinct_values(GetParam());
    const Outcome result =
        run("girandix.x", {.input = "1 " + std::to_string(a.order) + " " + typed(a) + "0"});
    expect_run({.out = menu + hand_pass(a) + menu}, result);
}

INSTANTIATE_TEST_SUITE_P(AcrossTileEdges, GirandixTransposition, ::testing::Values(63, 64, 65, 128, 129, 200),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

// A new matrix may be given the memory of the one before, old values and
// all: an element whose read fails must still come out 0.
struct LaterPassCase {
    const char* name;
    int first_order;
    std::string second_answers;  // the second pass's elements, as typed
    std::vector<int> second_values;
};

class GirandixLaterPass : public ::testing::TestWithParam<LaterPassCase> {};

TEST_P(GirandixLaterPass, ElementsWhoseReadFailsAreZero)
{
    const LaterPassCase& c = GetParam();
    const Square first = distinct_values(c.first_order);
    const Square second{8, c.second_values};
    const Outcome result = run("girandix.x", {.input = "1 " + std::to_string(first.order) + " " +
                                                       typed(first) + "1 8 " + c.second_answers});
    expect_run({.out = menu + hand_pass(first) + menu + hand_pass(second) + menu}, result);
}

std::vector<int> three_then_zeros()
{
    std::vector<int> values(64, 0);
    values[0] = 1;
    values[1] = 2;
    values[2] = 3;
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    AfterAFullPass, GirandixLaterPass,
    ::testing::Values(LaterPassCase{"InputEndsAfterThreeOfTheSameOrder", 8, "1 2 3", three_then_zeros()},
                      LaterPassCase{"WordAfterThreeOfALargerOrder", 9, "1 2 3 otto 4 5", three_then_zeros()}),
    row_name);

// The unseeded generator draws the same sequence in every run; with the
// largest range each element is the draw itself. The expected draws come
// from this process's own generator, started as an unseeded one is.
TEST(GirandixRandom, EveryRunDrawsTheUnseededSequence)
{
    std::srand(1);
    Square first{3, {}};
    for (int k = 0; k < 9; ++k)
        first.values.push_back(std::rand());
    Square second{2, {}};  // the sequence goes on: no draw is repeated
    for (int k = 0; k < 4; ++k)
        second.values.push_back(std::rand());
    const std::string expected = menu + random_pass(rows_of(first), rows_of(transpose_of(first))) + menu +
                                 random_pass(rows_of(second), rows_of(transpose_of(second))) + menu;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome result = run("girandix.x", {.input = "2 3 2147483647 2 2 2147483647 0"});
        SCOPED_TRACE("run " + std::to_string(attempt + 1));
        expect_run({.out = expected, .note = draws_note}, result);
    }
}

// Numbers beyond 64 bits read as "%d" reads them where long has 64 bits:
// clamped to that range (never wrapped), then cut to 32 bits; every digit is taken, so the
// next element reads the next number.
TEST(GirandixReading, ElementsBeyondSixtyFourBits)
{
    const Square a{2, {-1, 0, -1, 7}};
    const Outcome result = run("girandix.x", {.input = "1 2 18446744073709551617 -18446744073709551617 "
                                                       "99999999999999999999999999999999 7 0"});
    expect_run({.out = menu + hand_pass(a) + menu, .choice = "numbers-beyond-int"_choice}, result);
}

// On a terminal ^D ends the input for good: what is typed after it is
// never read, so every later element is 0 and the menu ends the run.
TEST(GirandixReading, EndOfInputOnATerminalStaysEnded)
{
    const std::vector<Step> steps = {
        {menu, "1\n"}, {order_prompt, "2\n"}, {"[0][0] :", "\x04"}, {"[0][1] :", "7 8 9 0\n"}};
    const DialogueOutcome result =
        converse("girandix.x", {.steps = steps, .channel = Channel::terminal, .timeout = 10s});
    expect_dialogue({.transcript = menu + hand_pass(Square{2, {0, 0, 0, 0}}) + menu}, result);
}

// The numbers of a matrix as printed, in order, compared with the next
// draws of the test's own std::rand: how many agree before the first that
// does not, and what that one is.
struct Draws {
    std::size_t agreeing = 0;
    std::optional<grading::Value> first_apart{};
};

Draws compare_with_draws(std::string_view rows)
{
    Draws draws;
    const char* next = rows.data();
    const char* const end = rows.data() + rows.size();
    for (;;) {
        while (next < end && (*next == ' ' || *next == '\n'))
            ++next;
        if (next == end)
            return draws;
        int shown = 0;
        const auto [after, error] = std::from_chars(next, end, shown);
        const int drawn = std::rand();
        if (error != std::errc() || shown != drawn) {
            draws.first_apart = value::with_text(
                value::Kind::element_apart,
                std::string(next, std::min<std::size_t>(12, static_cast<std::size_t>(end - next))),
                draws.agreeing, static_cast<std::uint64_t>(drawn));
            return draws;
        }
        next = after;
        ++draws.agreeing;
    }
}

// With the largest range every element is its draw. The first 10^7 draws
// fill a matrix of order 3163, and the second fill of the run goes on with
// the draws after them: all are those of std::rand, never seeded.
TEST(GirandixRandom, DrawsAreThoseOfRand)
{
    constexpr std::size_t order = 3163;  // 10,004,569 elements
    const Outcome result =
        run("girandix.x", {.input = "2 3163 2147483647 2 2 2147483647 0", .timeout = 600s});
    expect_run({}, result);
    std::srand(1);  // the sequence of a program that never calls srand
    std::string_view rest = result.out;
    for (const std::size_t pass_order : {order, std::size_t{2}}) {
        const std::size_t rows = rest.find("A :\n");
        const std::size_t rows_end = rows == std::string_view::npos ? rows : rest.find("\nTRASPOSTA", rows);
        const grading::Value elements = value::of(value::Kind::drawn_elements, pass_order * pass_order);
        if (!expect_that(label::standard_output, rows_end != std::string_view::npos, elements,
                         value::of(value::Kind::no_matrix), result, required, draws_note))
            return;
        const Draws draws = compare_with_draws(rest.substr(rows + 4, rows_end - rows - 4));
        expect_that(label::standard_output, draws.agreeing == pass_order * pass_order && !draws.first_apart,
                    elements,
                    draws.first_apart ? *draws.first_apart : value::of(value::Kind::elements, draws.agreeing),
                    result, required, draws_note);
        rest = rest.substr(rows_end);
    }
}

TEST(GirandixMemory, EveryMatrixIsReleased)
{
    // The sanitizer build checks this with LeakSanitizer in every run.
    SKIP_IF_UNAVAILABLE(memcheck::unavailable("girandix.x"));
    // The random values are computed in integers, so under valgrind they
    // are the same as in a plain run.
    const std::string input = "1 3 1 2 3 4 5 6 7 8 9 2 5 1000 1 1 4 2 2 -7 0";
    const Outcome result = memcheck::run("girandix.x", {.input = input});
    const std::string pass_of_four = hand_pass(1, "    4 \n", "    4 \n");
    expect_that(label::standard_output, result.out.find(pass_of_four) != std::string::npos,
                value::of(value::Kind::pass_of_one, 4),
                value::with_text(value::Kind::shown, escaped(result.out.substr(0, 200))), result);
    expect_run({.out = run("girandix.x", {.input = input}).out}, result);
}

// ---------------------------------------------------------------------------
// A console that is lost, and reads that fail

// Answers that never end: the pipe stays open once they are all written.
std::string endless_answers()
{
    std::string answers;
    for (int k = 0; k < 1'000'000; ++k)
        answers += "1 1 5 ";
    return answers;
}

// The run ends, with status 1: both are the choice, since a console lost
// is no end of input.
const Case lost_console = {
    .status = 1, .choice = "girandix.lost-console"_choice, .ending = Ending::the_choice};

// Once a write to the console has failed, the run stops before it reads
// again: it would otherwise compute pass after pass for as long as answers come.
TEST(GirandixLostConsole, FullStandardOutputEndsTheRunWithStatusOne)
{
    const Outcome result = run("girandix.x", {.input = input::KeptOpen{endless_answers()},
                                              .output_path = "/dev/full",
                                              .timeout = 60s,
                                              .may_not_end = true});
    expect_run(lost_console, result);
}

// With no answer typed, the menu's own write is the one that fails, just
// before the wait for the option: the run ends there instead of waiting.
TEST(GirandixLostConsole, FullStandardOutputBeforeTheFirstAnswerEndsTheRun)
{
    const Outcome result =
        run("girandix.x",
            {.input = input::KeptOpen{}, .output_path = "/dev/full", .timeout = 10s, .may_not_end = true});
    expect_run(lost_console, result);
}

// The harness ignores SIGPIPE in the test process, and an ignored signal
// stays ignored in the child through fork and exec: a write to the pipe
// whose reader has gone fails with EPIPE instead of killing the program.
TEST(GirandixLostConsole, PipeClosedByItsReaderEndsTheRunWithStatusOne)
{
    refuse_a_missing_program("girandix.x");  // before a thread waits for it
    const ScratchFolder scratch;
    const std::string fifo = (scratch.path / "console").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string first_bytes(100, '\0');
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);  // waits for the program to open it
        std::size_t got = 0;
        while (fd >= 0 && got < first_bytes.size()) {
            const ssize_t n = ::read(fd, first_bytes.data() + got, first_bytes.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        first_bytes.resize(got);
        ::close(fd);
    });
    const Outcome result = run("girandix.x", {.input = input::KeptOpen{endless_answers()},
                                              .output_path = fifo,
                                              .timeout = 60s,
                                              .may_not_end = true});
    reader.join();
    expect_bytes(label::standard_output, menu.substr(0, 100), first_bytes, result);
    expect_run(lost_console, result);
}

const std::string read_error = "Errore nella lettura dell'input.\n";

// A folder opens as standard input, but reading it fails (EISDIR).
TEST(GirandixReadError, FolderAsStandardInput)
{
    const Outcome result = run("girandix.x", {.input = input::File{"/"}});
    expect_run({.out = menu + read_error,
                .status = 1,
                .choice = "girandix.read-error"_choice,
                .open = {.out = read_error}},
               result);
}

// A standard input open for writing only is open, but reading it fails (EBADF).
TEST(GirandixReadError, WriteOnlyStandardInput)
{
    const Outcome result = run("girandix.x", {.input = input::WriteOnly{"w.txt"}});
    expect_run({.out = menu + read_error,
                .status = 1,
                .files = Files{{"w.txt", ""}},
                .choice = "girandix.read-error"_choice,
                .pins = {.files = false},
                .open = {.out = read_error}},
               result);
}

// The process whose standard input is the terminal `name`, or 0.
pid_t reader_of(const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code ignored;
        const auto target = std::filesystem::read_symlink(entry.path() / "fd" / "0", ignored);
        if (!ignored && target == name)
            return static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    }
    return 0;
}

// The state letter of /proc/<pid>/stat: R running, S waiting, ...
char state_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t after_name = line.rfind(')');
    return after_name != std::string::npos && after_name + 2 < line.size() ? line[after_name + 2] : '?';
}

// Whether the process is in a read of its standard input.
bool reading_its_input(pid_t pid)
{
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptor;
    call >> number >> descriptor;
    return number == SYS_read && descriptor == "0x0";
}

struct HangUpCase {
    const char* name;
    std::string typed;  // before the terminal hangs up
    std::string expected;
    bool order = false;  // the read that fails is the order's: status 1 is required
};

class GirandixHangUp : public ::testing::TestWithParam<HangUpCase> {};

// A terminal that hangs up while the program waits on it: its read fails
// with EIO. The terminal is not the program's controlling one (the harness
// starts no session), so no SIGHUP comes, as under nohup.
TEST_P(GirandixHangUp, IsAReadError)
{
    const HangUpCase& c = GetParam();
    refuse_a_missing_program("girandix.x");  // before a thread waits for it
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    // Only the program's standard input is left open in the program.
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    const std::string terminal_name = ::ttyname(terminal);
    ASSERT_EQ(::write(controller, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    const ScratchFolder scratch;
    const std::string console = (scratch.path / "console.txt").string();
    std::thread hang_up([&] {
        // Once everything before the read is written and the program waits,
        // the other end closes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::ifstream file(console, std::ios::binary);
            const std::string shown((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // Its console may still be in a buffer of its own, so the read
            // itself is looked for too.
            const pid_t pid = reader_of(terminal_name);
            const bool waiting = pid != 0 && state_of(pid) == 'S';
            if ((waiting &&
                 (shown.size() + read_error.size() == c.expected.size() || reading_its_input(pid))) ||
                std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(100ms);
        ::close(terminal);  // the program has its own
        ::close(controller);
    });
    const Outcome result =
        run("girandix.x", {.input = input::Descriptor{terminal}, .output_path = console, .timeout = 60s});
    hang_up.join();
    std::ifstream file(console, std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // What comes before the read is required, and so is status 1 after an
    // order that cannot be read; the message is the mend.
    expect_output(label::standard_output, c.expected, shown, result, "girandix.read-error"_choice, {},
                  {.out = read_error});
    expect_run({.status = 1, .choice = "girandix.read-error"_choice, .status_required = c.order}, result);
}

INSTANTIATE_TEST_SUITE_P(Reads, GirandixHangUp,
                         ::testing::Values(HangUpCase{"AtTheOption", "", menu + read_error},
                                           HangUpCase{"AtTheOrder", "1\n", menu + order_prompt + read_error,
                                                      true}),
                         row_name);

}  // namespace
