// Exact rounding of rationals, written the long way so that the tests have a
// model of the programs' arithmetic that shares no code with them: a
// non-negative p / q rounded to a given number of significant bits, to
// nearest with ties to even, by one integer division and its remainder.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace exact {

__extension__ using Natural = unsigned __int128;

// significand * 2^exponent.
struct Binary {
    Natural significand;
    int exponent;
};

inline int width(Natural x)
{
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return static_cast<int>(high != 0 ? 64 + std::bit_width(high)
                                      : std::bit_width(static_cast<std::uint64_t>(x)));
}

inline Natural magnitude(std::int64_t x)
{
    return x < 0 ? Natural{0} - static_cast<Natural>(x) : static_cast<Natural>(x);
}

inline Natural checked_shift_left(Natural x, int bits)
{
    if (bits >= 128 || (bits > 0 && (x >> (127 - bits)) != 0))
        throw std::overflow_error("exact rounding: operand too wide for 128 bits");
    return x << bits;
}

// p / q (q > 0) rounded to `bits` significant bits (1 <= bits <= 64), as
// significand * 2^exponent with the significand in [2^(bits-1), 2^bits),
// or 0 for p = 0.
inline Binary round_quotient(Natural p, Natural q, int bits)
{
    if (p == 0)
        return {0, 0};
    // Find the exponent e with 2^(bits-1) <= p / (q * 2^e) < 2^bits: the
    // quotient's integer part then has exactly `bits` bits. From the widths
    // of p and q, 2^(bits-1) < p / (q * 2^e) < 2^(bits+1): at most one step.
    int exponent = width(p) - width(q) - bits;
    Natural num = 0;
    Natural den = 0;
    const auto scale = [&] {
        num = exponent < 0 ? checked_shift_left(p, -exponent) : p;
        den = exponent > 0 ? checked_shift_left(q, exponent) : q;
    };
    const Natural lowest = Natural{1} << (bits - 1);
    scale();
    if (num / den >= 2 * lowest) {
        ++exponent;
        scale();
    }

    Natural significand = num / den;
    const Natural twice_remainder = checked_shift_left(num - significand * den, 1);
    if (twice_remainder > den || (twice_remainder == den && significand % 2 == 1))
        ++significand;
    if (significand == 2 * lowest) {  // rounded up to the next power of two
        significand = lowest;
        ++exponent;
    }
    return {significand, exponent};
}

// An exact binary number rounded again, to fewer bits.
inline Binary round_binary(Binary x, int bits)
{
    const Binary rounded = round_quotient(x.significand, 1, bits);
    return {rounded.significand, rounded.exponent + x.exponent};
}

// floor(x), or floor(-x) = -ceil(x) when `negative`.
inline int floor_with_sign(Binary x, bool negative)
{
    if (x.exponent >= 0) {
        const auto whole = static_cast<std::int64_t>(checked_shift_left(x.significand, x.exponent));
        return static_cast<int>(negative ? -whole : whole);
    }
    const Natural unit = Natural{1} << -x.exponent;
    const auto whole = static_cast<std::int64_t>(x.significand / unit);
    const bool exact = x.significand % unit == 0;
    return static_cast<int>(negative ? -(exact ? whole : whole + 1) : whole);
}

constexpr std::int64_t largest_draw = 2147483647;

// floor(r / 2147483647 * R): the quotient rounded to 64 bits, the product
// with R rounded to 64 bits and then to 53, then floor.
inline int girandix_value(int draw, int range)
{
    const Binary quotient = round_quotient(static_cast<Natural>(draw), largest_draw, 64);
    const Binary product = {quotient.significand * magnitude(range), quotient.exponent};
    return floor_with_sign(round_binary(round_binary(product, 64), 53), range < 0);
}

// The other order, floor(r * R / 2147483647): the exact product divided and
// rounded to 64 bits, then to 53, then floor. The tests use it to show that
// a case tells the two orders apart.
inline int girandix_value_product_first(int draw, int range)
{
    const Binary quotient = round_quotient(static_cast<Natural>(draw) * magnitude(range), largest_draw, 64);
    return floor_with_sign(round_binary(quotient, 53), range < 0);
}

// A number of at most 24 significant bits as a float, which holds it
// exactly; `negative` gives the sign.
inline float to_float(Binary x, bool negative)
{
    const float value = std::ldexp(static_cast<float>(static_cast<std::uint64_t>(x.significand)), x.exponent);
    return negative ? -value : value;
}

// An integer rounded once to the nearest float.
inline float float_of(std::int64_t x)
{
    return to_float(round_quotient(magnitude(x), 1, 24), x < 0);
}

// sum / count rounded once to the nearest float, for a sum that is a whole
// number; count 0 gives a NaN with the sign bit set, a negative count with a
// zero sum gives -0.
inline float mean(std::int64_t sum, std::int64_t count)
{
    if (count == 0)
        return std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f);
    const bool negative = (sum < 0) != (count < 0);
    return to_float(round_quotient(magnitude(sum), magnitude(count), 24), negative);
}

// The sum of the values as valmedio keeps it: each step the exact sum of
// the running float and the value, rounded once to the nearest float.
inline float float_sum(const std::vector<int>& values)
{
    float sum = 0.0f;
    for (const int value : values)
        sum = float_of(static_cast<std::int64_t>(sum) + value);
    return sum;
}

// A value of about 2^bits in size, either sign.
inline int value_of_size(std::mt19937& random, int bits)
{
    const std::int64_t size = std::int64_t{1} << bits;
    std::int64_t value = std::uniform_int_distribution<std::int64_t>(size / 2, size)(random);
    if (random() % 2 == 0)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace exact
