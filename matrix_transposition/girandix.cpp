// girandix: a menu loop. Each pass reads an order n, builds an n x n
// matrix, fills it by hand or at random, prints it, transposes it in place
// and prints it again.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "estrazioni.hpp"
#include "text_io.hpp"
#include "valore_casuale.hpp"

using text_io::console_in;
using text_io::console_out;
using text_io::write_char;
using text_io::write_int;
using text_io::write_text;

// Every draw is divided by the largest one, 2147483647.
static_assert(RAND_MAX == massimo_estratto, "rand must draw from 0 to 2147483647");

namespace {

// A row: a block of its own holding n elements.
using riga = std::unique_ptr<int[]>;
// A matrix of order n: a table of n rows. It does not record its order;
// every operation is given it.
using matrice = std::unique_ptr<riga[]>;

// The matrix held from one pass to the next, and the order it was built
// with; none before the first pass.
struct matrice_tenuta {
    matrice elementi;
    int rango = 0;
};

constexpr std::string_view errore_lettura = "Errore nella lettura dell'input.\n";

// A number from the console. Once a write to the console has failed,
// nothing more can be shown: the run stops before it reads again. When the
// failed write is the one made just before the read would wait, the read
// meets the end of input instead (ends_when_tie_fails), and the run goes on
// as at the end of input, at most to the next read. An exit with status 1
// releases nothing: the end of the process gives it back.
bool leggi_numero(int& numero)
{
    if (console_out.failed)
        text_io::fail();
    return text_io::read_int(console_in, numero);
}

// Writes the menu and reads the option. True for 1 and 2; any other
// number, text that is not a number or the end of input ends the loop,
// silently; a read that fails ends the program.
bool scegli_opzione(int& opzione)
{
    write_text(console_out, "\n********** MENU ***********\n");
    write_text(console_out, "\n1 INSERIRE ELEMENTI MATRICE");
    write_text(console_out, "\n2 GENERARE ELEMENTI MATRICE");
    write_text(console_out, "\n0 USCITA\n");
    write_text(console_out, "\nScegli un'opzione :");
    const bool letta = leggi_numero(opzione);
    if (!letta && console_in.read_error)
        text_io::fail(errore_lettura);
    return letta && (opzione == 1 || opzione == 2);
}

// Reads the order of the next matrix; anything but a positive number ends
// the program.
int leggi_rango()
{
    write_text(console_out, "\nInserisci il rango della matrice: ");
    int rango = 0;
    const bool letto = leggi_numero(rango);
    if (!letto && console_in.read_error)
        text_io::fail(errore_lettura);
    if (!letto || rango <= 0)
        text_io::fail("Errore: il rango deve essere un intero positivo.\n");
    return rango;
}

// The row table, then rows 0 to n - 1. new[] checks the byte count
// itself, so a count too large to represent fails as memory that can't be
// had does, and never wraps around.
matrice crea_matrice(int n)
{
    matrice a;
    try {
        a = std::make_unique<riga[]>(n);
    } catch (const std::bad_alloc&) {
        text_io::fail("Allocazione memoria fallita\n");
    }
    for (int i = 0; i < n; ++i) {
        try {
            // Left as allocated: both fills write every element.
            a[i] = std::make_unique_for_overwrite<int[]>(n);
        } catch (const std::bad_alloc&) {
            text_io::fail("Allocazione memoria fallita per l'elemento ", i, "\n");
        }
    }
    return a;
}

void inserisci_matrice(matrice& a, int n)
{
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            write_text(console_out, "\nInserire elemento [");
            write_int(console_out, i);
            write_text(console_out, "][");
            write_int(console_out, j);
            write_text(console_out, "] :");
            // A failed read leaves its text unread, so every later
            // element fails on it too and becomes 0 as well.
            if (!leggi_numero(a[i][j]))
                a[i][j] = 0;
        }
        write_char(console_out, '\n');
    }
}

// One draw per element, row by row. The generator is never seeded: every
// run draws the same sequence, and each fill goes on where the last one
// stopped.
void genera_matrice(matrice& a, int n, int range)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = valore_casuale(estrai(), range);
}

void stampa_matrice_num(const matrice& a, int n)
{
    for (int i = 0; i < n; ++i) {
        text_io::write_ints(console_out, std::span(a[i].get(), static_cast<std::size_t>(n)), 5, ' ');
        write_char(console_out, '\n');
    }
}

// Swaps each pair above the diagonal with its mirror, exactly once, row
// by row.
void trasponi_matrice(matrice& a, int n)
{
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const int temporaneo = a[i][j];
            a[i][j] = a[j][i];
            a[j][i] = temporaneo;
        }
    }
}

// The rows are reached through the table, so they go first, in the order
// they were built; the table, once no row is left in it, goes last.
void libera_matrice(matrice& a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i].reset();
    a.reset();
}

// Releases the held matrix, if there is one.
void rilascia(matrice_tenuta& tenuta)
{
    if (tenuta.elementi)
        libera_matrice(tenuta.elementi, tenuta.rango);
}

}  // namespace

int main()
{
    console_in.ends_when_tie_fails = true;  // a lost console loses everything: there is no file
    matrice_tenuta tenuta;
    // R, the range of the random values: kept from one generate pass to
    // the next; 0 until one is read.
    int range = 0;
    int opzione = 0;

    while (scegli_opzione(opzione)) {
        const int rango = leggi_rango();  // the order n of this pass's matrix
        rilascia(tenuta);                 // the old matrix goes before the next is built
        tenuta = {crea_matrice(rango), rango};
        matrice& a = tenuta.elementi;

        if (opzione == 1) {
            inserisci_matrice(a, rango);
        } else {
            write_text(console_out, "\nInserisci il range degli elementi (max=");
            write_int(console_out, massimo_estratto);
            write_text(console_out, ") : ");
            leggi_numero(range);  // on a failed read the range stays as it was
            genera_matrice(a, rango, range);
        }

        write_text(console_out, "\nINPUT :\nA :\n");
        stampa_matrice_num(a, rango);
        trasponi_matrice(a, rango);
        write_text(console_out, "\nTRASPOSTA di A:\n\n");
        stampa_matrice_num(a, rango);
    }

    rilascia(tenuta);
    return text_io::finish(true);
}
