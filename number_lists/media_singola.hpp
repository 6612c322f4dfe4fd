// The sum and the mean of valmedio in single precision, kept apart so that
// their arithmetic can be tested on its own. Every rounding is done in
// integers and the float is put together bit by bit: the result is the same
// whether the machine adds floats in float registers, in wider ones (the
// x87 unit), or in none at all.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

// The helpers of the three functions below.
namespace media_singola {

inline std::uint64_t valore_assoluto(std::int64_t x)
{
    return x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
}

// How the whole numbers of one binary size round to the nearest float: all
// of them have the same unit, the float's last bit there (1 below 2^24,
// where every integer is a float).
struct Arrotondamento {
    std::int64_t ultimo_bit;  // the unit, 0 where nothing is cut
    std::int64_t quasi_meta;  // just under half the unit, 0 where nothing is cut
    std::int64_t maschera;    // clears the bits below the unit
};

// The rounding of the numbers of modulo's size: 24 significant bits.
inline Arrotondamento arrotondamento_per(std::uint64_t modulo)
{
    const int tagliati = static_cast<int>(std::bit_width(modulo)) - 24;
    if (tagliati <= 0)
        return {0, 0, -1};
    const std::int64_t unita = std::int64_t{1} << tagliati;
    return {unita, unita / 2 - 1, -unita};
}

// x (below 2^62 in size) rounded to the nearest float, ties to even, still
// as an integer. The mask rounds down, toward minus infinity, for either
// sign. Adding just under half a unit first carries to the next unit when
// the cut bits are above half; adding the lowest kept bit as well makes
// exactly half carry only from an odd value. No branch on the cut bits.
inline std::int64_t arrotonda(std::int64_t x, const Arrotondamento& a)
{
    return (x + a.quasi_meta + ((x & a.ultimo_bit) != 0 ? 1 : 0)) & a.maschera;
}

// The float of the given sign worth intero * 2^esponente, where intero has
// at most 24 significant bits and the value lies in the range of the normal
// floats: sign, then the exponent biased by 127, then the significand's 23
// bits after its leading 1.
inline float float_esatto(bool negativo, std::uint64_t intero, int esponente)
{
    const std::uint32_t segno = negativo ? 0x80000000u : 0;
    if (intero == 0)
        return std::bit_cast<float>(segno);
    const int larghezza = static_cast<int>(std::bit_width(intero));
    const std::uint64_t allineato = larghezza <= 24 ? intero << (24 - larghezza) : intero >> (larghezza - 24);
    const auto esponente_distorto = static_cast<std::uint32_t>(esponente + larghezza - 1 + 127);
    return std::bit_cast<float>(segno | esponente_distorto << 23 |
                                (static_cast<std::uint32_t>(allineato) & 0x7FFFFF));
}

}  // namespace media_singola

// The running sum, from +0, as an integer: always a whole number that a
// float holds exactly. Each addition is the exact sum of `somma` and the
// value, rounded once to the nearest float (ties to even). The sum never
// grows past 2^55 in size: there an int is at most half a unit of the
// float and no longer moves it.
inline std::int64_t somma_intera(std::span<const int> valori)
{
    using namespace media_singola;
    std::int64_t somma = 0;
    for (const int valore : valori) {
        const std::int64_t esatta = somma + valore;
        somma = arrotonda(esatta, arrotondamento_per(valore_assoluto(esatta)));
    }
    return somma;
}

// The running sum as a float. It is never -0: a sum of ints from +0 that
// comes to 0 is +0.
inline float somma_valori(std::span<const int> valori)
{
    const std::int64_t somma = somma_intera(valori);
    return media_singola::float_esatto(somma < 0, media_singola::valore_assoluto(somma), 0);
}

// The mean, which replaces the sum in `media`: the sum divided by the
// count, rounded once to the nearest float (ties to even). A count of 0
// comes with no values and gives 0/0, a not-a-number with the sign bit set,
// as x86-64 makes it; it is put together from its bits, since a conversion
// may not keep a not-a-number's sign. A negative count gives -0.
inline float calcola_media(std::span<const int> valori, int numero_elementi)
{
    using namespace media_singola;
    if (numero_elementi == 0)
        return std::bit_cast<float>(0xFFC00000u);
    const std::int64_t somma = somma_intera(valori);
    const bool negativa = (somma < 0) != (numero_elementi < 0);
    const std::uint64_t dividendo = valore_assoluto(somma);
    const std::uint64_t divisore = valore_assoluto(numero_elementi);
    if (dividendo == 0)
        return float_esatto(negativa, 0, 0);

    // The sum is at most 2^55 in size and the count at most 2^31. Shifted
    // up to bit 61, the sum gives a quotient of 31 bits or more; a remainder
    // sets its lowest bit, far below the rounding position, so that the
    // quotient rounds as the exact one would, ties included.
    const int spostamento = std::countl_zero(dividendo) - 2;
    const std::uint64_t spostato = dividendo << spostamento;
    const auto quoziente =
        static_cast<std::int64_t>((spostato / divisore) | (spostato % divisore != 0 ? 1 : 0));
    const std::int64_t arrotondato =
        arrotonda(quoziente, arrotondamento_per(static_cast<std::uint64_t>(quoziente)));
    return float_esatto(negativa, static_cast<std::uint64_t>(arrotondato), -spostamento);
}
