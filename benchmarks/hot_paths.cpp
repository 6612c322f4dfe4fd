// The hot paths of girandix.x and valmedio.x, each timed the plain stdio
// way and the way of the suite (text_io, one pass over the data), then the
// ratios of the two. Output goes to /dev/null so that only the formatting
// is timed; the whole-process timings, writes included, are scale.py's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "../matrix_transposition/estrazioni.hpp"
#include "../matrix_transposition/valore_casuale.hpp"
#include "text_io.hpp"

namespace {

constexpr int rango = 3000;             // the order of the timed matrices
constexpr int numero_valori = 1000000;  // the values read and written

using Matrice = std::vector<std::vector<int>>;

Matrice matrice_di_prova()
{
    Matrice matrice(rango, std::vector<int>(rango));
    int valore = 0;
    for (auto& riga : matrice)
        for (int& elemento : riga)
            elemento = (valore++ * 7919) % 1001;
    return matrice;
}

// A number list file of 0 ... numero_valori - 1, made once.
const std::string& lista_di_prova()
{
    static const std::string nome = [] {
        std::string path = "/tmp/hot_paths-XXXXXX";
        const int fd = ::mkstemp(path.data());
        std::FILE* file = ::fdopen(fd, "w");
        for (int i = 0; i < numero_valori; ++i)
            std::fprintf(file, "%d\n", i);
        std::fclose(file);
        std::atexit([] { std::remove(lista_di_prova().c_str()); });
        return path;
    }();
    return nome;
}

void per_elemento(benchmark::State& state, long long elementi)
{
    state.SetItemsProcessed(state.iterations() * elementi);
}

// Formatting a matrix as girandix.x prints it: "%5d " per value.

void stampa_stdio(benchmark::State& state)
{
    const Matrice matrice = matrice_di_prova();
    std::FILE* nulla = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        for (const auto& riga : matrice) {
            for (const int elemento : riga)
                std::fprintf(nulla, "%5d ", elemento);
            std::fprintf(nulla, "\n");
        }
        std::fflush(nulla);
    }
    std::fclose(nulla);
    per_elemento(state, 1LL * rango * rango);
}

void stampa_text_io(benchmark::State& state)
{
    const Matrice matrice = matrice_di_prova();
    auto nulla = std::make_unique<text_io::Output>();
    nulla->fd = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        for (const auto& riga : matrice) {
            for (const int elemento : riga) {
                text_io::write_int_padded(*nulla, elemento, 5);
                text_io::write_char(*nulla, ' ');
            }
            text_io::write_char(*nulla, '\n');
        }
        text_io::flush(*nulla);
    }
    text_io::close_output(*nulla);
    per_elemento(state, 1LL * rango * rango);
}

// The draws of a random fill: the program's own generator and arithmetic.
// Both ways are the same code: it is the floor under the time of a random
// pass.

void estrazioni(benchmark::State& state)
{
    Matrice matrice(rango, std::vector<int>(rango));
    const int range = 1000;
    for (auto _ : state) {
        for (auto& riga : matrice)
            for (int& elemento : riga)
                elemento = valore_casuale(estrai(), range);
        benchmark::DoNotOptimize(matrice.front().data());
    }
    per_elemento(state, 1LL * rango * rango);
}

// The transposition, as girandix.x makes it: the textbook swaps, row by
// row, over rows that are separate blocks. Orders 1000 to 4000.

Matrice matrice_di_ordine(int ordine)
{
    Matrice matrice(static_cast<std::size_t>(ordine), std::vector<int>(static_cast<std::size_t>(ordine)));
    int valore = 0;
    for (auto& riga : matrice)
        for (int& elemento : riga)
            elemento = valore++;
    return matrice;
}

void trasposizione(benchmark::State& state)
{
    const int ordine = static_cast<int>(state.range(0));
    Matrice matrice = matrice_di_ordine(ordine);
    for (auto _ : state) {
        for (int i = 0; i < ordine; ++i) {
            for (int j = i + 1; j < ordine; ++j) {
                const int temporaneo = matrice[i][j];
                matrice[i][j] = matrice[j][i];
                matrice[j][i] = temporaneo;
            }
        }
        benchmark::ClobberMemory();
    }
    per_elemento(state, 1LL * ordine * ordine);
}

// Reading a number list: fscanf("%d") per value, and text_io::read_int.

void lettura_stdio(benchmark::State& state)
{
    std::vector<int> valori(numero_valori);
    for (auto _ : state) {
        std::FILE* sorgente = std::fopen(lista_di_prova().c_str(), "r");
        for (int& valore : valori)
            if (std::fscanf(sorgente, "%d", &valore) != 1)
                break;
        std::fclose(sorgente);
        benchmark::DoNotOptimize(valori.data());
    }
    per_elemento(state, numero_valori);
}

void lettura_text_io(benchmark::State& state)
{
    std::vector<int> valori(numero_valori);
    auto sorgente = std::make_unique<text_io::Input>();
    for (auto _ : state) {
        *sorgente = text_io::Input{.fd = ::open(lista_di_prova().c_str(), O_RDONLY)};
        for (int& valore : valori)
            if (!text_io::read_int(*sorgente, valore))
                break;
        ::close(sorgente->fd);
        benchmark::DoNotOptimize(valori.data());
    }
    per_elemento(state, numero_valori);
}

// Writing a number list: fprintf("%d\n") per value, and text_io.

void scrittura_stdio(benchmark::State& state)
{
    std::FILE* nulla = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        for (int valore = 0; valore < numero_valori; ++valore)
            std::fprintf(nulla, "%d\n", valore);
        std::fflush(nulla);
    }
    std::fclose(nulla);
    per_elemento(state, numero_valori);
}

void scrittura_text_io(benchmark::State& state)
{
    auto nulla = std::make_unique<text_io::Output>();
    nulla->fd = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        for (int valore = 0; valore < numero_valori; ++valore) {
            text_io::write_int(*nulla, valore);
            text_io::write_char(*nulla, '\n');
        }
        text_io::flush(*nulla);
    }
    text_io::close_output(*nulla);
    per_elemento(state, numero_valori);
}

BENCHMARK(stampa_stdio)->Unit(benchmark::kMillisecond);
BENCHMARK(stampa_text_io)->Unit(benchmark::kMillisecond);
BENCHMARK(estrazioni)->Unit(benchmark::kMillisecond);
BENCHMARK(trasposizione)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(lettura_stdio)->Unit(benchmark::kMillisecond);
BENCHMARK(lettura_text_io)->Unit(benchmark::kMillisecond);
BENCHMARK(scrittura_stdio)->Unit(benchmark::kMillisecond);
BENCHMARK(scrittura_text_io)->Unit(benchmark::kMillisecond);

// Shows every run as usual and keeps its time per iteration for the ratios.
class Raccolta : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> tempi;  // seconds per iteration, by name

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                tempi[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

void stampa_rapporto(const std::map<std::string, double>& tempi, const char* cosa, const char* lento,
                     const char* veloce)
{
    const auto a = tempi.find(lento);
    const auto b = tempi.find(veloce);
    if (a == tempi.end() || b == tempi.end() || b->second <= 0)
        return;
    std::printf("%-44s %-30s / %-24s = %6.2f\n", cosa, lento, veloce, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Raccolta raccolta;
    benchmark::RunSpecifiedBenchmarks(&raccolta);
    benchmark::Shutdown();

    const auto& t = raccolta.tempi;
    std::printf("\nRatios (time of the first / time of the second, in one run):\n");
    stampa_rapporto(t, "formatting a matrix of order 3000", "stampa_stdio", "stampa_text_io");
    stampa_rapporto(t, "reading 10^6 values", "lettura_stdio", "lettura_text_io");
    stampa_rapporto(t, "writing 10^6 values", "scrittura_stdio", "scrittura_text_io");
    stampa_rapporto(t, "formatting (ours) over the draws", "stampa_text_io", "estrazioni");
    stampa_rapporto(t, "transposition of order 3000 over the draws", "trasposizione/3000", "estrazioni");
    return 0;
}
