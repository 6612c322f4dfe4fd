// The value of one element of a random fill, kept apart so that its
// arithmetic can be tested on its own. Integers of at most 64 bits only,
// products of at most 32 by 32 bits: every platform has them, and every
// platform gives the same values.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

// The largest draw of the generator: the divisor of every draw and the
// maximum shown in the range prompt.
inline constexpr int massimo_estratto = 2147483647;

// 1 where rounding to nearest, ties to even, goes up, else 0. `tagliati`
// are the bits cut below bit `primo_tenuto` (a carry may make them a whole
// unit, 2^primo_tenuto), `tenuti` the kept part. Adding just under half a
// unit carries into the kept bits when the cut bits are above half; adding
// the lowest kept bit as well makes exactly half carry only from an odd
// value. No branch on the data.
inline std::uint64_t per_eccesso(std::uint64_t tagliati, int primo_tenuto, std::uint64_t tenuti)
{
    const std::uint64_t quasi_meta = (std::uint64_t{1} << (primo_tenuto - 1)) - 1;
    return (tagliati + quasi_meta + (tenuti & 1)) >> primo_tenuto;
}

// The largest range, in size, that takes the exact quotient: up to it the
// roundings can't move the floor (see valore_casuale).
inline constexpr std::uint64_t ampiezza_senza_arrotondamenti = std::uint64_t{1} << 21;

// floor(r / 2147483647 * range) as a 64-bit-significand machine forms it:
// the quotient rounded to 64 bits, the product with the range rounded to 64
// bits and then to a double's 53, then floor. Integers only, so the value is
// the same on every platform, whatever its long double. The quotient lies
// in [0, 1], so the result lies between 0 and range and always fits an int.
inline int valore_arrotondato(int estratto, int range)
{
    if (estratto == 0)
        return 0;
    if (estratto == massimo_estratto)
        return range;  // the quotient is exactly 1

    // Shift r so that its leading bit is bit 30: r / M then lies in
    // [1/2, 1). Since M = 2^31 - 1, r / M = r * 2^-31 * (1 + 2^-31 + 2^-62
    // + ...): its binary digits are r's 31 bits over and over, never ending.
    const int spostamento_r = std::countl_zero(static_cast<std::uint32_t>(estratto)) - 1;
    const std::uint64_t r = static_cast<std::uint64_t>(estratto) << spostamento_r;

    // The first 64 digits of the quotient are two copies of r and the top
    // two bits of a third; the next digit is bit 28 of r. The digits after
    // that are never all 0, so there is no tie: that next digit alone
    // decides the rounding. Rounding up never carries into a 65th bit,
    // since r is not all ones. The quotient is q * 2^-(64 + spostamento_r).
    const std::uint64_t troncato = (r << 33) | (r << 2) | (r >> 29);
    const std::uint64_t q = troncato + ((r >> 28) & 1);

    // |range| shifted so that its leading bit is bit 31 (0 stays 0): it
    // has 32 bits at most.
    const std::uint64_t ampiezza =
        range < 0 ? 0 - static_cast<std::uint64_t>(range) : static_cast<std::uint64_t>(range);
    const int spostamento_range = std::countl_zero(static_cast<std::uint32_t>(ampiezza));
    const std::uint64_t a = ampiezza << spostamento_range;

    // The exact product q * a lies in [2^94, 2^96) (or is 0, for a range of
    // 0). It is made of the two 32-bit halves of q, each times a: `sopra`
    // holds its bits 95 to 32, `sotto` its bits 31 to 0. One more bit when
    // needed puts its leading bit at bit 95.
    const std::uint64_t basso = (q & 0xFFFFFFFF) * a;
    std::uint64_t sopra = (q >> 32) * a + (basso >> 32);
    std::uint64_t sotto = basso & 0xFFFFFFFF;
    const int spostamento_prodotto = 1 - static_cast<int>(sopra >> 63);
    sopra = (sopra << spostamento_prodotto) | (sotto >> (32 - spostamento_prodotto));
    sotto = (sotto << spostamento_prodotto) & 0xFFFFFFFF;

    // Rounded to 64 bits (`sopra`, one more with the carry), then to 53
    // (bits 63 to 11 of that): the two roundings in turn, as the machine
    // makes them. The carry goes into the bits the second rounding cuts;
    // where it fills them up to a whole unit, that unit is kept.
    const std::uint64_t riporto = per_eccesso(sotto, 32, sopra);
    const std::uint64_t tenuti = sopra >> 11;
    const std::uint64_t significando = tenuti + per_eccesso((sopra & 0x7FF) + riporto, 11, tenuti);

    // The value is significando * 2^-spostamento, with a shift of 21 or
    // more: its floor is significando shifted right. Past 53 the value is
    // below 1 and its floor 0; the shift is cut to 63, which gives 0 as
    // well, since a shift by 64 is not defined. For a negative range the
    // result is minus the ceiling of the magnitude, and for a whole number
    // x > 0, ceil(x / 2^e) = floor((x - 1) / 2^e) + 1.
    const int spostamento = std::min(21 + spostamento_r + spostamento_range + spostamento_prodotto, 63);
    if (range >= 0)
        return static_cast<int>(significando >> spostamento);
    return -static_cast<int>((significando - 1) >> spostamento) - 1;
}

// The same value. M is prime, so for |R| < M the exact product v = r * R / M
// is a whole number only for r = 0, r = M or R = 0, which the division gives
// exactly. Any other v lies at least 1/M, more than 2^-31, from every
// integer, while the three roundings move it by less than 2^-52 of itself,
// and |v| < |R|. So for |R| up to 2^21 the rounded product stays between
// the same two integers as v, and its floor is floor(r * R / M), which
// integer division gives. Larger ranges take the roundings one by one.
inline int valore_casuale(int estratto, int range)
{
    const std::uint64_t ampiezza =
        range < 0 ? 0 - static_cast<std::uint64_t>(range) : static_cast<std::uint64_t>(range);
    if (ampiezza > ampiezza_senza_arrotondamenti)
        return valore_arrotondato(estratto, range);
    const std::uint64_t prodotto = static_cast<std::uint64_t>(estratto) * ampiezza;
    if (range >= 0)
        return static_cast<int>(prodotto / massimo_estratto);
    // floor(-x) = -ceil(x)
    return -static_cast<int>((prodotto + massimo_estratto - 1) / massimo_estratto);
}
