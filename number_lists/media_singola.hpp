// The sum and the mean of valmedio in single precision, kept apart so that
// their arithmetic can be tested on its own.
#pragma once

#include <cfloat>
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

// The mean: the sum divided by the count, rounded once to the nearest float.
// The count has up to 31 significant bits. A double quotient can lie so
// close to a halfway point between two floats that rounding it again goes
// the wrong way; the 64-bit significand of long double cannot. A count of 0
// gives 0/0, a not-a-number; a negative one gives -0.
inline float calcola_media(std::span<const int> valori, int numero_elementi)
{
    static_assert(std::numeric_limits<long double>::digits >= 64);
    const float media = somma_valori(valori);
    return static_cast<float>(static_cast<long double>(media) / numero_elementi);
}
