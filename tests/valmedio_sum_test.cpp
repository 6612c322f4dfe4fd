// The single-precision sum and mean of valmedio.x against the exact model of
// exact_rounding.hpp: each step the exact sum of the running float and the
// value, rounded once to the nearest float; the mean the exact quotient,
// rounded once. Random and chosen sequences, values of every size, sums
// crossing 2^24, 2^25, ... up to where an int no longer changes them; large
// counts with few values.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../number_lists/media_singola.hpp"
#include "exact_rounding.hpp"

namespace {

// One step: the exact sum (both are whole numbers, far below 2^63), then one
// rounding to float.
float passo(float media, int valore)
{
    return exact::float_of(static_cast<std::int64_t>(media) + valore);
}

float somma_passo_per_passo(const std::vector<int>& valori)
{
    return exact::float_sum(valori);
}

// The first step where the two sums part, or -1.
long first_difference(const std::vector<int>& valori)
{
    float media = 0.0f;
    for (std::size_t k = 0; k < valori.size(); ++k) {
        media = passo(media, valori[k]);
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
    ADD_FAILURE() << what << ": " << actual << " instead of " << expected
                  << ", first apart at step (-2: not searched) "
                  << (valori.size() <= 20000 ? first_difference(valori) : -2);
}

using exact::value_of_size;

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
            case 1:
                valore = 1;
                break;
            case 3:
                valore = 3;
                break;
            case 4:
                valore = (1 << 24) + 1;
                break;  // not a float: rounded by itself it would be 2^24
            case 5:
                valore = static_cast<int>(random() % (1u << 31));
                break;
            case 6:
                valore = -static_cast<int>(random() % 1000);
                break;
            default:
                break;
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
        {2, 33554433},         // exact 33554435 lies halfway: to the even 33554436
        {half, 1},             // 2^24 + 1: halfway, to the even 2^24
        {half, 3},             // 2^24 + 3: halfway, to the even 2^24 + 4
        {half, 1, 1, 1, 1},    // each 1 is lost again
        {half + 1, half + 1},  // neither value is a float
        {half, -1, half + 3, -half - 5},
        {2147483647, 2147483647, -2147483647 - 1, 1, 1},
        {1 << 30, 1 << 30, 1 << 30, 1 << 30, 127, 128, 129},
        {1000000000, -999999999, 16777217, -16777215, 33554431},
        {1 << 25, 1, -(1 << 25), 1, 1},  // back below 2^24, the unit is 1 again
        {-(1 << 26), 3, 1 << 26, -1, -1, 2},
        {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, 5, -3},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
        expect_same_sum(cases[c], "case " + std::to_string(c));
}

bool same_float(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// A sum of 2^53 and more in size, then a value that is not a float: the
// exact sum lies just above halfway between two floats (2^30 apart there).
// Adding in double first would round it onto the halfway point, and the
// tie would then go to the even float below.
TEST(Sum, ValueThatIsNotAFloatAddedJustAboveTwoToThe53)
{
    const int not_a_float = (1 << 29) + 1;
    struct Case {
        int value;
        long repeats;  // value * repeats = 2^53 in size
        float expected;
    };
    const Case cases[] = {{1 << 30, 1L << 23, 0x1.000002p+53f}, {INT32_MIN, 1L << 22, -0x1.000002p+53f}};
    for (const Case& c : cases) {
        std::vector<int> valori(static_cast<std::size_t>(c.repeats), c.value);
        const int sign = c.value < 0 ? -1 : 1;
        valori.push_back(sign * not_a_float);
        const std::int64_t exact_sum = sign * ((std::int64_t{1} << 53) + not_a_float);
        ASSERT_TRUE(same_float(exact::float_of(exact_sum), c.expected));
        EXPECT_TRUE(same_float(somma_valori(valori), c.expected)) << somma_valori(valori);
        EXPECT_FALSE(same_float(static_cast<float>(static_cast<double>(sign * 0x1p53) + sign * not_a_float),
                                c.expected));
    }
}

struct MeanCase {
    std::vector<int> valori;
    int count;
    float expected;  // the exact quotient rounded once, by the model
};

// Values that add up exactly to `sum`, a float that is a whole number:
// pieces of 2^30, then the rest.
std::vector<int> values_summing_to(std::int64_t sum)
{
    std::vector<int> valori;
    for (; sum > (1 << 30); sum -= 1 << 30)
        valori.push_back(1 << 30);
    valori.push_back(static_cast<int>(sum));
    return valori;
}

void expect_mean(const MeanCase& c, float wrong_way)
{
    const float sum = somma_valori(c.valori);
    ASSERT_TRUE(same_float(exact::mean(static_cast<std::int64_t>(sum), c.count), c.expected));
    const float media = calcola_media(c.valori, c.count);
    EXPECT_TRUE(same_float(media, c.expected)) << std::hexfloat << "sum " << sum << " count " << c.count
                                               << ": " << media << " instead of " << c.expected;
    EXPECT_FALSE(same_float(wrong_way, c.expected)) << "sum " << sum << " count " << c.count;
}

// A count above 2^24 is no float: rounding it first changes the mean.
TEST(Mean, CountAboveTwoToThe24IsNotRoundedToAFloat)
{
    const MeanCase cases[] = {
        {{2147483647}, 16777217, 0x1.fffffep+6f},
        {{2147483647, 852516353}, 16777219, 0x1.65a0b8p+7f},
        {values_summing_to(std::int64_t{1} << 34), 33554435, 0x1.fffffep+8f},
        {{INT32_MIN, INT32_MIN, -5}, 25165825, -0x1.555554p+7f},
    };
    for (const MeanCase& c : cases)
        expect_mean(c, somma_valori(c.valori) / static_cast<float>(c.count));
}

// Counts near 2^30 where the exact quotient lies within 2^-30 of a unit of
// halfway between two floats: a double quotient falls on the halfway point,
// and rounding it to float then takes the even neighbour, the wrong one.
// Found with the model: sum * 2^20 = n * count + 1 or - 1, n odd.
TEST(Mean, QuotientRoundedOnceForCountsNearTwoToThe30)
{
    const MeanCase cases[] = {
        {values_summing_to(17313150976), 1073737315, 0x1.01fcb6p+4f},
        {values_summing_to(32316676096), 1073737367, 0x1.e18edap+4f},
        {values_summing_to(25386317824), 1073739875, 0x1.7a494ap+4f},
        {values_summing_to(33318533120), 1073741791, 0x1.f07c1ep+4f},
        {values_summing_to(17452566528), 1073741887, 0x1.041042p+4f},
    };
    for (const MeanCase& c : cases)
        expect_mean(c, static_cast<float>(static_cast<double>(somma_valori(c.valori)) / c.count));
}

// Random sums of a few values of every size, random counts of every size
// and sign, against the model.
TEST(Mean, RandomSumsAndCounts)
{
    std::mt19937 random(20261231);
    for (int round = 0; round < 200000; ++round) {
        std::vector<int> valori(1 + random() % 4);
        for (int& valore : valori)
            valore = value_of_size(random, static_cast<int>(random() % 32));
        int count = static_cast<int>(random() >> (random() % 32)) | 1;
        if (random() % 2 == 0)
            count = -count;
        const float expected = exact::mean(static_cast<std::int64_t>(somma_valori(valori)), count);
        const float media = calcola_media(valori, count);
        if (!same_float(media, expected)) {
            ADD_FAILURE() << std::hexfloat << "sum " << somma_valori(valori) << " count " << count << ": "
                          << media << " instead of " << expected;
            return;
        }
    }
}

// 0 / 0 has its sign bit set, whatever the platform's default NaN; "%f"
// writes it as -nan. A negative count gives -0, "-0.000000".
TEST(Mean, ZeroCountGivesANaNWithItsSignBitSet)
{
    const float media = calcola_media({}, 0);
    EXPECT_TRUE(std::isnan(media));
    EXPECT_TRUE(std::signbit(media));
    // The quiet NaN that x86-64 makes for 0 / 0, bit for bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(media), 0xFFC00000u);
    char line[32];
    std::snprintf(line, sizeof line, "%f", static_cast<double>(media));
    EXPECT_STREQ(line, "-nan");
}

TEST(Mean, NegativeCountGivesMinusZero)
{
    for (const int count : {-1, -5, INT32_MIN}) {
        const float media = calcola_media({}, count);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(media), 0x80000000u) << count;
    }
}

}  // namespace
