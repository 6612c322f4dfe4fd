// The sum and the mean of valmedio in single precision, kept apart so that
// their arithmetic can be tested on its own.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

// A float addition must round to float, not to a wider format kept in
// registers.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be done in float");

// The running sum, from +0. Each addition is the exact sum of `media` and
// the value, rounded once to the nearest float (ties to even).
inline float somma_valori(std::span<const int> valori)
{
    float media = 0.0f;
    for (const int valore : valori) {
        const float come_float = static_cast<float>(valore);
        if (static_cast<std::int64_t>(come_float) == valore) {
            // The value is a float exactly (every int up to 2^24 in size
            // is): one float addition is the exact sum rounded once.
            media += come_float;
        } else {
            // `media += valore` would round the value first and the sum
            // again. `media` is always a whole number, never beyond 2^56 in
            // size (there an int is less than half a unit of the float and
            // changes it no more), so the sum is exact in 64-bit integers
            // and the conversion rounds it once.
            media = static_cast<float>(static_cast<std::int64_t>(media) + valore);
        }
    }
    return media;
}

// The mean: the sum divided by the count, rounded once to the nearest float
// (ties to even). The count has up to 31 significant bits, so neither a
// float nor a double quotient would do: the first rounds the count, the
// second can fall on a halfway point between two floats and round again the
// wrong way. An integer division gives at least 31 bits of the quotient and
// its remainder says whether anything is left; one conversion then rounds
// the whole. A count of 0 comes with no values and gives 0/0, a not-a-number with the sign bit set
// as x86-64 makes it; a negative one gives -0.
inline float calcola_media(std::span<const int> valori, int numero_elementi)
{
    const float somma = somma_valori(valori);
    if (numero_elementi == 0)
        return std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f);
    const bool negativa = std::signbit(somma) != (numero_elementi < 0);
    // The sum is a whole number below 2^57 in size, the count at most 2^31.
    const auto dividendo = static_cast<std::uint64_t>(std::fabs(somma));
    const std::uint64_t divisore =
        numero_elementi < 0 ? 0 - static_cast<std::uint64_t>(numero_elementi) : static_cast<std::uint64_t>(numero_elementi);
    if (dividendo == 0)
        return negativa ? -0.0f : 0.0f;

    // Shift the sum up to bit 62, so that the quotient has 31 bits or more.
    // A remainder sets the lowest bit, far below the rounding position:
    // the quotient then rounds as the exact one would, ties included.
    const int spostamento = std::countl_zero(dividendo) - 1;
    const std::uint64_t spostato = dividendo << spostamento;
    const std::uint64_t quoziente = (spostato / divisore) | (spostato % divisore != 0 ? 1 : 0);
    const float media = std::ldexp(static_cast<float>(static_cast<std::int64_t>(quoziente)), -spostamento);
    return negativa ? -media : media;
}
