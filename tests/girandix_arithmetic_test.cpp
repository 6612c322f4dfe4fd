// The value of one random element: floor(r / 2147483647 * R), the quotient
// and the product each rounded to a 64-bit significand, the product then
// rounded to double. The expected values come from the exact rational model
// of exact_rounding.hpp, in 128-bit integers, where the program has 64 bits
// at most; where long double has a 64-bit significand the machine's own
// arithmetic is checked against both as well.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../matrix_transposition/valore_casuale.hpp"
#include "exact_rounding.hpp"

namespace {

struct Case {
    int draw;
    int range;
    int expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "r=" << c.draw << " R=" << c.range;
}

// The same formula in plain double arithmetic, which the NearAnInteger
// cases tell apart.
int in_double(int draw, int range)
{
    return static_cast<int>(std::floor(draw / 2147483647.0 * range));
}

// The pairs the tables below hold, so that the comparisons cover them all.
std::vector<Case>& every_case()
{
    static std::vector<Case> cases;
    return cases;
}

std::vector<Case> held(std::vector<Case> cases)
{
    every_case().insert(every_case().end(), cases.begin(), cases.end());
    return cases;
}

class Value : public ::testing::TestWithParam<Case> {};

TEST_P(Value, IsTheFlooredProduct)
{
    const Case& c = GetParam();
    EXPECT_EQ(valore_casuale(c.draw, c.range), c.expected);
    EXPECT_EQ(exact::girandix_value(c.draw, c.range), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WorkedAndBounds, Value,
                         ::testing::ValuesIn(held({{2147483647, 10, 10},
                                                   {1 << 30, 10, 5},
                                                   {1 << 30, -10, -6},
                                                   {0, 10, 0},
                                                   {0, -10, 0},
                                                   {0, 2147483647, 0},
                                                   {0, -2147483648, 0},
                                                   {2147483647, 2147483647, 2147483647},
                                                   {2147483647, -2147483648, -2147483648},
                                                   {2147483646, 1, 0},
                                                   {1, -1, -1},
                                                   {1804289383, 2147483647, 1804289383},
                                                   {1804289383, -2147483648, -1804289384}})));

class NearAnInteger : public ::testing::TestWithParam<Case> {};

// Products that land so close to an integer that double arithmetic rounds
// them to the other side of it (found by a search over random pairs; the
// expected values are the model's).
TEST_P(NearAnInteger, FlooredAsInExtendedPrecision)
{
    const Case& c = GetParam();
    EXPECT_EQ(valore_casuale(c.draw, c.range), c.expected);
    EXPECT_EQ(exact::girandix_value(c.draw, c.range), c.expected);
    EXPECT_NE(in_double(c.draw, c.range), c.expected);
}

INSTANTIATE_TEST_SUITE_P(FoundBySearch, NearAnInteger,
                         ::testing::ValuesIn(held({{1652728991, 1282882769, 987321858},
                                                   {1756781336, 1074029517, 878626019},
                                                   {1018637480, 794087768, 376667623},
                                                   {1299955572, -1699077999, -1028518152},
                                                   {2141382850, -1385518002, -1381581878},
                                                   {151722077, -797912514, -56373396},
                                                   {1804289383, 2144531546, 1801809063},
                                                   {1230266701, 1873280352, 1073179039},
                                                   {161642025, 98853330, 7440732},
                                                   {335842744, -35338817, -5526602}})));

class OrderOfOperations : public ::testing::TestWithParam<Case> {};

// Pairs with r * R just next to a multiple of 2147483647, where r * R / M
// and r / M * R, each rounded the same way, give different values. Built
// as r = -k / R modulo the prime M for a power of two k; the expected values
// are the model's.
TEST_P(OrderOfOperations, QuotientFirstThenProduct)
{
    const Case& c = GetParam();
    EXPECT_EQ(valore_casuale(c.draw, c.range), c.expected);
    EXPECT_EQ(exact::girandix_value(c.draw, c.range), c.expected);
    EXPECT_NE(exact::girandix_value_product_first(c.draw, c.range), c.expected);
}

INSTANTIATE_TEST_SUITE_P(NextToAMultipleOfTheDivisor, OrderOfOperations,
                         ::testing::ValuesIn(held({{1230266701, 1873280352, 1073179039},
                                                   {1409925105, -93531949, -61408172},
                                                   {1400140520, -1377696700, -898246177},
                                                   {1390018037, -379963540, -245941885},
                                                   {1281828601, 358877779, 214213412},
                                                   {654339679, 343603535, 104696222},
                                                   {161642025, 98853330, 7440732},
                                                   {1367521142, -9467411, -6028864},
                                                   {680780745, -23644082, -7495488},
                                                   {1287056232, 1438828040, 862336063}})));

// floor(r * R / M), exact: what the value is for every range up to 2^21 in
// size, where the roundings never carry the product past an integer.
int floored_exact_quotient(int draw, int range)
{
    const std::int64_t product = std::int64_t{draw} * range;
    const std::int64_t quotient = product / exact::largest_draw;
    return static_cast<int>(product % exact::largest_draw < 0 ? quotient - 1 : quotient);
}

class PastTheExactQuotient : public ::testing::TestWithParam<Case> {};

// Ranges just above 2^22, the first that a search upward from 2^21 found
// where r * R / M lies so close below an integer, 1 / M, that the
// roundings carry it there: at these sizes the exact quotient alone would
// be wrong.
TEST_P(PastTheExactQuotient, RoundedOntoTheInteger)
{
    const Case& c = GetParam();
    EXPECT_EQ(valore_casuale(c.draw, c.range), c.expected);
    EXPECT_EQ(exact::girandix_value(c.draw, c.range), c.expected);
    EXPECT_EQ(floored_exact_quotient(c.draw, c.range), c.expected - 1);
}

INSTANTIATE_TEST_SUITE_P(JustAboveTwoToThe22, PastTheExactQuotient,
                         ::testing::ValuesIn(held({{2146939186, 4196669, 4195605},
                                                   {2146370365, 4199360, 4197183},
                                                   {2147470853, -4196271, -4196246},
                                                   {2147064004, -4196273, -4195453}})));

TEST(ValueRange, StaysBetweenZeroAndTheRange)
{
    const int ranges[] = {1, 7, -7, 1000, -1000, 2147483647, -2147483648};
    for (const int range : ranges) {
        for (int draw = 0; draw <= 2147483647 - 65521; draw += 65521) {
            const int value = valore_casuale(draw, range);
            EXPECT_LE(std::min(0, range), value);
            EXPECT_LE(value, std::max(0, range));
        }
    }
}

// The machine's own arithmetic, where long double has a 64-bit significand
// (x86-64): the portable computation must agree with it everywhere.
#if LDBL_MANT_DIG == 64
constexpr bool native_arithmetic = true;
int in_extended_precision(int draw, int range)
{
    return static_cast<int>(std::floor(static_cast<double>(draw / 2147483647.0L * range)));
}
#else
constexpr bool native_arithmetic = false;
int in_extended_precision(int, int)
{
    return 0;
}
#endif

// The pairs where the program, the model and (where there is one) the
// machine disagree, at most a few, and how many pairs were seen.
struct Comparison {
    long pairs = 0;
    long mismatches = 0;
};

void compare(Comparison& comparison, int draw, int range)
{
    ++comparison.pairs;
    const int ours = valore_casuale(draw, range);
    const int model = exact::girandix_value(draw, range);
    const bool native_differs = native_arithmetic && in_extended_precision(draw, range) != model;
    if (ours == model && !native_differs)
        return;
    if (++comparison.mismatches <= 5)
        ADD_FAILURE() << "r=" << draw << " R=" << range << ": " << ours << ", model " << model
                      << (native_arithmetic
                              ? ", machine " + std::to_string(in_extended_precision(draw, range))
                              : "");
}

TEST(AgainstTheModel, EveryPairTheTablesHold)
{
    Comparison comparison;
    for (const Case& c : every_case())
        compare(comparison, c.draw, c.range);
    EXPECT_GE(comparison.pairs, 30);
}

TEST(AgainstTheModel, EveryBoundaryDrawWithEveryBoundaryRange)
{
    const int draws[] = {0, 1, 2, 2147483646, 2147483647};
    const int ranges[] = {0, 1, -1, 2, -2, 2147483647, -2147483647, -2147483648};
    Comparison comparison;
    for (const int draw : draws)
        for (const int range : ranges)
            compare(comparison, draw, range);
}

// r with r * R = s * k modulo the prime M = 2147483647: r * R / M then lies
// k / M away from an integer, where each rounding and their order decide
// which side floor sees.
std::int64_t times_modulo_m(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<exact::Natural>(a) * static_cast<exact::Natural>(b) %
                                     exact::largest_draw);
}

std::int64_t inverse_modulo_m(std::int64_t a)
{
    // a^(M - 2) by squaring: Fermat's little theorem.
    std::int64_t result = 1;
    for (std::int64_t exponent = exact::largest_draw - 2; exponent != 0; exponent /= 2) {
        if (exponent % 2 == 1)
            result = times_modulo_m(result, a);
        a = times_modulo_m(a, a);
    }
    return result;
}

int draw_next_to_a_multiple(int range, int k)
{
    const std::int64_t m = exact::largest_draw;
    const std::int64_t range_modulo_m = (range % m + m) % m;
    return static_cast<int>(times_modulo_m((k % m + m) % m, inverse_modulo_m(range_modulo_m)));
}

// Every k up to 256 for a few ranges; then powers of two for many ranges:
// k / M is then just above 2^j / 2^31, a halfway point of the double
// product for results of the right size, and only there can the two orders
// of the operations give different values.
TEST(AgainstTheModel, ProductsNextToAMultipleOfTheDivisor)
{
    // The bound of the exact quotient, 2^21, and either side of it, come first.
    std::vector<int> ranges = {1 << 21,    -(1 << 21), (1 << 21) + 1, -(1 << 21) - 1, (1 << 21) - 1,
                               1873280352, 2147483647, -2147483648,   1000,           -1000,
                               3,          -3,         1 << 30,       -(1 << 30)};
    std::mt19937 random(20261224);
    while (ranges.size() < 6000) {
        const int range = static_cast<int>(random()) >> (random() % 24);
        if (range % 2147483647 != 0)
            ranges.push_back(range);
    }
    Comparison comparison;
    long orders_differ = 0;
    const auto compare_both_sides = [&](int range, int k) {
        for (const int sign : {1, -1}) {
            const int draw = draw_next_to_a_multiple(range, sign * k);
            compare(comparison, draw, range);
            if (exact::girandix_value_product_first(draw, range) != exact::girandix_value(draw, range))
                ++orders_differ;
        }
    };
    for (std::size_t n = 0; n < ranges.size(); ++n) {
        const bool every_k = n < 120;
        for (int k = 1; k <= 1 << 12; k = every_k && k < 256 ? k + 1 : 2 * k)
            compare_both_sides(ranges[n], k);
    }
    // The set reaches the cases where the order of the operations shows.
    EXPECT_GE(orders_differ, 30) << "of " << comparison.pairs << " pairs";
}

// Random pairs: draws over the whole range, ranges of every size and sign.
Comparison random_pairs(long count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Comparison comparison;
    for (long n = 0; n < count; ++n) {
        const std::uint64_t bits = random();
        const int draw = static_cast<int>(bits % 2147483648u);
        const int range = static_cast<int>(static_cast<std::uint32_t>(bits >> 32)) >> (random() % 32);
        compare(comparison, draw, range);
        if (comparison.mismatches > 5)
            break;
    }
    return comparison;
}

TEST(AgainstTheModel, ThreeMillionRandomPairs)
{
    EXPECT_EQ(random_pairs(3'000'000, 20261225).mismatches, 0);
}

// The long run, outside CI (see the README):
//   girandix_arithmetic_test --gtest_also_run_disabled_tests --gtest_filter='*LongRun*'
TEST(AgainstTheModel, DISABLED_LongRunOfAHundredMillionRandomPairs)
{
    const auto start = std::chrono::steady_clock::now();
    const Comparison comparison = random_pairs(100'000'000, 20261226);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%ld pairs, %ld mismatches, %.1f s, machine arithmetic %s\n", comparison.pairs,
                comparison.mismatches, seconds.count(), native_arithmetic ? "compared" : "absent");
    EXPECT_EQ(comparison.mismatches, 0);
}

}  // namespace
