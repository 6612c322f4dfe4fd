// The single-precision sum of valmedio.x against the straightforward one:
// each step the exact sum of the running float and the value, rounded once
// to the nearest float. Random and chosen sequences, values of every size,
// sums crossing 2^24, 2^25, ... up to where an int no longer changes them.
// Then whole runs of valmedio.x on such sequences, byte for byte.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "../number_lists/media_singola.hpp"
#include "program_run.hpp"

namespace {

// Every step the exact sum in long double (both are whole numbers below
// 2^63, which its 64-bit significand holds), then one rounding to float.
float somma_passo_per_passo(const std::vector<int>& valori)
{
    float media = 0.0f;
    for (const int valore : valori)
        media = static_cast<float>(static_cast<long double>(media) + valore);
    return media;
}

// The first step where the two sums part, or -1.
long first_difference(const std::vector<int>& valori)
{
    float media = 0.0f;
    for (std::size_t k = 0; k < valori.size(); ++k) {
        media = static_cast<float>(static_cast<long double>(media) + valori[k]);
        const float ours = somma_valori(std::span<const int>(valori.data(), k + 1));
        if (std::bit_cast<std::uint32_t>(ours) != std::bit_cast<std::uint32_t>(media))
            return static_cast<long>(k);
    }
    return -1;
}

void expect_same_sum(const std::vector<int>& valori, const std::string& what)
{
    const float expected = somma_passo_per_passo(valori);
    const float actual = somma_valori(valori);
    if (std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual))
        return;
    ADD_FAILURE() << what << ": " << actual << " instead of " << expected << ", first apart at step (-2: not searched) "
                  << (valori.size() <= 20000 ? first_difference(valori) : -2);
}

// A value of about 2^bits in size, either sign.
int value_of_size(std::mt19937& random, int bits)
{
    const std::int64_t size = std::int64_t{1} << bits;
    std::int64_t value = std::uniform_int_distribution<std::int64_t>(size / 2, size)(random);
    if (random() % 2 == 0)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

TEST(Sum, RandomValuesOfEverySizeAndSign)
{
    std::mt19937 random(20261228);
    for (int round = 0; round < 2000; ++round) {
        std::vector<int> valori(std::uniform_int_distribution<int>(0, 3000)(random));
        const int bits = static_cast<int>(random() % 32);
        const bool mixed_sizes = random() % 2 == 0;
        const bool one_sign = random() % 3 == 0;
        for (int& valore : valori) {
            valore = value_of_size(random, mixed_sizes ? static_cast<int>(random() % 32) : bits);
            if (one_sign)
                valore = valore == INT32_MIN ? INT32_MAX : std::abs(valore);
        }
        expect_same_sum(valori, "round " + std::to_string(round));
        if (HasFailure())
            return;  // one clear counterexample is enough
    }
}

// Large values of one sign push the sum past each power of two up to 2^55,
// where it stops growing; small and odd values on the way land on halfway
// points, where the tie goes to the even neighbour.
TEST(Sum, SumsCrossingEveryPowerOfTwoUpToWhereTheyStop)
{
    std::mt19937 random(20261229);
    for (const int sign : {1, -1}) {
        std::vector<int> valori;
        for (long k = 0; k < (1L << 25) + (1L << 23); ++k) {
            int valore = INT32_MAX;
            switch (k % 7) {
            case 1: valore = 1; break;
            case 3: valore = 3; break;
            case 4: valore = (1 << 24) + 1; break;  // not a float: rounded by itself it would be 2^24
            case 5: valore = static_cast<int>(random() % (1u << 31)); break;
            case 6: valore = -static_cast<int>(random() % 1000); break;
            default: break;
            }
            valori.push_back(sign * valore);
        }
        expect_same_sum(valori, sign > 0 ? "growing" : "falling");
    }
    // At 2^55 in size the units of the float are 2^32: the most negative
    // int is half a unit, and the tie keeps the even 2^55.
    std::vector<int> valori((1L << 24) + 1000, INT32_MIN);
    EXPECT_EQ(somma_valori(valori), -std::ldexp(1.0f, 55));
    expect_same_sum(valori, "the most negative int, again and again");
}

TEST(Sum, ChosenSequences)
{
    const int half = 1 << 24;
    const std::vector<std::vector<int>> cases = {
        {},
        {0},
        {1, -1},
        {2147483647},
        {-2147483647 - 1},
        {2, 33554433},               // exact 33554435 lies halfway: to the even 33554436
        {half, 1},                   // 2^24 + 1: halfway, to the even 2^24
        {half, 3},                   // 2^24 + 3: halfway, to the even 2^24 + 4
        {half, 1, 1, 1, 1},          // each 1 is lost again
        {half + 1, half + 1},        // neither value is a float
        {half, -1, half + 3, -half - 5},
        {2147483647, 2147483647, -2147483647 - 1, 1, 1},
        {1 << 30, 1 << 30, 1 << 30, 1 << 30, 127, 128, 129},
        {1000000000, -999999999, 16777217, -16777215, 33554431},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
        expect_same_sum(cases[c], "case " + std::to_string(c));
}

TEST(Mean, ZeroAndNegativeCounts)
{
    EXPECT_TRUE(std::isnan(calcola_media({}, 0)));
    EXPECT_TRUE(std::signbit(calcola_media({}, -5)));
    EXPECT_EQ(calcola_media({}, -5), 0.0f);
}

// The whole program on such sequences: the copy and its mean line as the
// straightforward sum and "%f" give them.
TEST(Program, CopiesAndMeansOfRandomSequences)
{
    std::mt19937 random(20261230);
    for (int round = 0; round < 30; ++round) {
        std::vector<int> valori(std::uniform_int_distribution<int>(1, 5000)(random));
        for (int& valore : valori)
            valore = value_of_size(random, static_cast<int>(random() % 32));
        std::string source;
        std::string expected;
        for (const int valore : valori) {
            source += std::to_string(valore) + (random() % 5 == 0 ? " " : "\n");
            expected += std::to_string(valore) + "\n";
        }
        const int count = static_cast<int>(valori.size());
        const float media = static_cast<float>(static_cast<long double>(somma_passo_per_passo(valori)) / count);
        char line[80];
        std::snprintf(line, sizeof line, "Media = %f\n", static_cast<double>(media));
        expected += line;

        const auto result = harness::run(harness::program("valmedio.x"),
                                         {.args = {"valori.txt", "media.txt"},
                                          .input = std::to_string(count) + "\n",
                                          .files = {{"valori.txt", source}}});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_BYTES("", result.err);
        ASSERT_TRUE(result.files.count("media.txt") == 1);
        EXPECT_BYTES(expected, result.files.at("media.txt"));
        if (HasFailure())
            return;
    }
}

}  // namespace
