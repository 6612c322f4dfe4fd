// The plain way, kept only to measure against: one printf per printed
// value, scanf for every answer with stdout flushed before it, and the
// textbook transposition. Prints the same bytes as girandix.x.
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Pushes the prompt out before scanf waits for the answer. Hands back scanf's own count: 1 when an
// int was stored, 0 or EOF when none was, and then *valore keeps what it held before.
int leggi(int* valore)
{
    std::fflush(stdout);
    return std::scanf("%d", valore);
}

// Each row is a block of its own and its values are unset until one of the two fill functions
// runs. A failed malloc ends the program, so the caller never gets a null pointer; it releases the
// result with libera_matrice.
int** crea_matrice(int rango)
{
    int** matrice = static_cast<int**>(std::malloc(sizeof(int*) * static_cast<std::size_t>(rango)));
    if (matrice == nullptr) {
        std::printf("Allocazione memoria fallita\n");
        std::exit(1);
    }
    for (int i = 0; i < rango; ++i) {
        matrice[i] = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(rango)));
        if (matrice[i] == nullptr) {
            std::printf("Allocazione memoria fallita per l'elemento %d\n", i);
            std::exit(1);
        }
    }
    return matrice;
}

void inserisci_matrice(int** matrice, int rango)
{
    for (int i = 0; i < rango; ++i) {
        for (int j = 0; j < rango; ++j) {
            std::printf("\nInserire elemento [%d][%d] :", i, j);
            // Letters in place of a number stay in the input, so the reads after them fail too:
            // the rest of the matrix becomes 0 and the next menu read ends the loop.
            if (leggi(&matrice[i][j]) != 1)
                matrice[i][j] = 0;
        }
        std::printf("\n");
    }
}

// Scales a draw to 0..range and rounds down: with range 10, a draw of 1073741823 gives 4.99... and
// so 4. No srand is called, so each run draws the same sequence.
void genera_matrice(int** matrice, int rango, int range)
{
    for (int i = 0; i < rango; ++i)
        for (int j = 0; j < rango; ++j)
            matrice[i][j] =
                static_cast<int>(std::floor(static_cast<double>(std::rand() / 2147483647.0L * range)));
}

void stampa_matrice_num(int** matrice, int rango)
{
    for (int i = 0; i < rango; ++i) {
        for (int j = 0; j < rango; ++j)
            std::printf("%5d ", matrice[i][j]);
        std::printf("\n");
    }
}

void trasponi_matrice(int** matrice, int rango)
{
    for (int i = 0; i < rango; ++i) {
        // Starting past the diagonal swaps each pair once; starting at 0 would swap it back.
        for (int j = i + 1; j < rango; ++j) {
            const int temporaneo = matrice[i][j];
            matrice[i][j] = matrice[j][i];
            matrice[j][i] = temporaneo;
        }
    }
}

void libera_matrice(int** matrice, int rango)
{
    for (int i = 0; i < rango; ++i)
        std::free(matrice[i]);
    std::free(matrice);
}

}  // namespace

int main()
{
    int** matrice = nullptr;
    int rango_tenuto = 0;
    // Lives outside the loop: if the read of the range fails, the last one is used again, or 0 the
    // first time.
    int range = 0;
    for (;;) {
        std::printf("\n********** MENU ***********\n");
        std::printf("\n1 INSERIRE ELEMENTI MATRICE");
        std::printf("\n2 GENERARE ELEMENTI MATRICE");
        std::printf("\n0 USCITA\n");
        std::printf("\nScegli un'opzione :");
        int opzione = 0;
        if (leggi(&opzione) != 1 || (opzione != 1 && opzione != 2))
            break;
        std::printf("\nInserisci il rango della matrice: ");
        int rango = 0;
        if (leggi(&rango) != 1 || rango <= 0) {
            std::printf("Errore: il rango deve essere un intero positivo.\n");
            std::exit(1);
        }
        // The old rows must be freed by the order they were made with, not by the one just typed.
        if (matrice != nullptr)
            libera_matrice(matrice, rango_tenuto);
        matrice = crea_matrice(rango);
        rango_tenuto = rango;
        if (opzione == 1) {
            inserisci_matrice(matrice, rango);
        } else {
            std::printf("\nInserisci il range degli elementi (max=%d) : ", 2147483647);
            leggi(&range);
            genera_matrice(matrice, rango, range);
        }
        std::printf("\nINPUT :\nA :\n");
        stampa_matrice_num(matrice, rango);
        trasponi_matrice(matrice, rango);
        std::printf("\nTRASPOSTA di A:\n\n");
        stampa_matrice_num(matrice, rango);
    }
    if (matrice != nullptr)
        libera_matrice(matrice, rango_tenuto);
    return 0;
}
