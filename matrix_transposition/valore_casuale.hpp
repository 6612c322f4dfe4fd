// The value of one element of a random fill, kept apart so that its
// arithmetic can be tested on its own.
#pragma once

#include <cmath>
#include <limits>

// The largest draw of the generator: the divisor of every draw and the
// maximum shown in the range prompt.
inline constexpr int massimo_estratto = 2147483647;

// The values depend on rounding in a 64-bit significand: refuse to build
// where long double has another width.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must have a 64-bit significand");

// floor(r / 2147483647.0 * range): quotient and product in long double,
// the product then rounded to double. The quotient lies in [0, 1], so the
// result lies between 0 and range and always fits an int.
inline int valore_casuale(int estratto, int range)
{
    const long double quoziente = estratto / static_cast<long double>(massimo_estratto);
    const long double prodotto = quoziente * range;
    return static_cast<int>(std::floor(static_cast<double>(prodotto)));
}
