// The value of one random element: floor(r / 2147483647 * R), quotient and
// product in long double, the product rounded to double before floor.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "../matrix_transposition/valore_casuale.hpp"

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

// The same formula in plain double arithmetic, which the cases below tell apart.
int in_double(int draw, int range)
{
    return static_cast<int>(std::floor(draw / 2147483647.0 * range));
}

class Value : public ::testing::TestWithParam<Case> {};

TEST_P(Value, IsTheFlooredProduct)
{
    EXPECT_EQ(valore_casuale(GetParam().draw, GetParam().range), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedAndBounds, Value,
    ::testing::Values(Case{2147483647, 10, 10}, Case{1 << 30, 10, 5}, Case{1 << 30, -10, -6},
                      Case{0, 10, 0}, Case{0, -10, 0}, Case{0, 2147483647, 0},
                      Case{0, -2147483648, 0}, Case{2147483647, 2147483647, 2147483647},
                      Case{2147483647, -2147483648, -2147483648}, Case{2147483646, 1, 0},
                      Case{1, -1, -1}, Case{1804289383, 2147483647, 1804289383},
                      Case{1804289383, -2147483648, -1804289384}));

class NearAnInteger : public ::testing::TestWithParam<Case> {};

// Products that land so close to an integer that double arithmetic rounds
// them to the other side of it (found by a search over random pairs).
TEST_P(NearAnInteger, FlooredAsInExtendedPrecision)
{
    const Case& c = GetParam();
    EXPECT_EQ(valore_casuale(c.draw, c.range), c.expected);
    EXPECT_NE(in_double(c.draw, c.range), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FoundBySearch, NearAnInteger,
    ::testing::Values(Case{1652728991, 1282882769, 987321858}, Case{1756781336, 1074029517, 878626019},
                      Case{1018637480, 794087768, 376667623}, Case{1299955572, -1699077999, -1028518152},
                      Case{2141382850, -1385518002, -1381581878}, Case{151722077, -797912514, -56373396},
                      Case{1804289383, 2144531546, 1801809063}));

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

}  // namespace
