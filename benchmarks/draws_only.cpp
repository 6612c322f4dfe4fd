// The draws of a random fill of order n and nothing else, with the
// program's own generator and arithmetic: the floor under the time of a
// whole random pass of girandix.x. Prints a sum of the values so that the
// work can't be left out.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../matrix_transposition/estrazioni.hpp"
#include "../matrix_transposition/valore_casuale.hpp"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::puts("usage: draws_only <order> <range>");
        return 1;
    }
    const int rango = std::atoi(argv[1]);
    const int range = std::atoi(argv[2]);
    std::vector<std::vector<int>> matrice(static_cast<std::size_t>(rango),
                                          std::vector<int>(static_cast<std::size_t>(rango)));
    for (auto& riga : matrice)
        for (int& elemento : riga)
            elemento = valore_casuale(estrai(), range);
    long long somma = 0;
    for (const auto& riga : matrice)
        for (const int elemento : riga)
            somma += elemento;
    std::printf("%lld\n", somma);
    return 0;
}
