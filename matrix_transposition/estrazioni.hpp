// The draws of girandix's random fill, kept apart so that the benchmarks
// draw as the program does: the values of rand, never seeded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "valore_casuale.hpp"

#if defined(__GLIBC__)
// The generator's parts.
namespace estrazioni {

// glibc's rand, written out: the same draws without the call and the lock
// that rand makes for every one of them (the figure: benchmarks/README.md).
// Its state is 31 words. Each new word is the sum, modulo 2^32, of the word
// 31 places back, which it replaces, and the word 3 places back; the draw is
// the new word without its lowest bit. DrawsAreThoseOfRand compares 10^7
// draws with the C library's own.
struct generatore {
    std::array<std::uint32_t, 31> parole;
    std::size_t piu_vecchia = 3;  // the word 31 places back
    std::size_t terzultima = 0;   // the word 3 places back
};

constexpr int estrai(generatore& g)
{
    g.parole[g.piu_vecchia] += g.parole[g.terzultima];
    const std::uint32_t nuova = g.parole[g.piu_vecchia];
    g.piu_vecchia = g.piu_vecchia + 1 == g.parole.size() ? 0 : g.piu_vecchia + 1;
    g.terzultima = g.terzultima + 1 == g.parole.size() ? 0 : g.terzultima + 1;
    return static_cast<int>(nuova >> 1);
}

// The state of a generator never seeded, that is seeded with 1: the words
// 1, 16807, 16807^2 ... modulo 2^31 - 1, then 310 draws thrown away. It is
// worked out by the compiler.
inline constexpr generatore stato_iniziale = [] {
    generatore g{};
    std::uint64_t parola = 1;
    for (auto& p : g.parole) {
        p = static_cast<std::uint32_t>(parola);
        parola = parola * 16807 % massimo_estratto;
    }
    for (int k = 0; k < 310; ++k)
        estrai(g);
    return g;
}();

inline generatore stato = stato_iniziale;

}  // namespace estrazioni

inline int estrai()
{
    return estrazioni::estrai(estrazioni::stato);
}
#else
inline int estrai()
{
    return std::rand();
}
#endif
