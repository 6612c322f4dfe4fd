// Whole runs of valmedio.x on random sequences of values of every size and
// sign: the copy and its mean line as the exact model of exact_rounding.hpp
// and "%f" give them, byte for byte.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "exact_rounding.hpp"
#include "folders.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace program_texts;

// Why the mean is what it is: each addition and the division are rounded
// once to the nearest float.
constexpr auto single_precision_note = harness::grading::Note::single_precision;

// The whole program on such sequences: the copy and its mean line as the
// straightforward sum and "%f" give them.
TEST(Program, CopiesAndMeansOfRandomSequences)
{
    std::mt19937 random(20261230);
    for (int round = 0; round < 30; ++round) {
        std::vector<int> valori(std::uniform_int_distribution<int>(1, 5000)(random));
        for (int& valore : valori)
            valore = exact::value_of_size(random, static_cast<int>(random() % 32));
        std::string source;
        std::string expected;
        for (const int valore : valori) {
            source += std::to_string(valore) + (random() % 5 == 0 ? " " : "\n");
            expected += std::to_string(valore) + "\n";
        }
        const int count = static_cast<int>(valori.size());
        const float media = exact::mean(static_cast<std::int64_t>(exact::float_sum(valori)), count);
        char line[80];
        std::snprintf(line, sizeof line, "Media = %f\n", static_cast<double>(media));
        expected += line;

        const auto result = harness::run("valmedio.x", {.args = {"valori.txt", "media.txt"},
                                                        .input = std::to_string(count) + "\n",
                                                        .files = {{"valori.txt", source}}});
        harness::expect_run({.out = valmedio_prompt + averaged("media.txt"),
                             .files = harness::Files{{"valori.txt", source}, {"media.txt", expected}},
                             .note = single_precision_note},
                            result);
        if (HasFailure())
            return;
    }
}

}  // namespace
