// The plain way, kept only to measure against: one fscanf per value read,
// one fprintf per value written. Writes the same bytes as valmedio.x for
// lists of values below 2^24 (where adding a value as a float is exact).
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::puts("\nUsage: valmedio.x <source file> <dest file>\n");
        return 1;
    }
    std::printf("Digitare il numero di elementi contenuti nel file: ");
    std::fflush(stdout);
    int numero = 0;
    if (std::scanf("%d", &numero) != 1)
        numero = 0;
    int* valori =
        static_cast<int*>(std::calloc(numero > 0 ? static_cast<std::size_t>(numero) : 1, sizeof(int)));
    if (valori == nullptr) {
        std::printf("Errore: memoria insufficiente.\n");
        return 1;
    }
    std::FILE* sorgente = std::fopen(argv[1], "r");
    if (sorgente == nullptr) {
        std::printf("Errore nell'apertura. File non trovato.\n");
        return 1;
    }
    for (int i = 0; i < numero; ++i)
        if (std::fscanf(sorgente, "%d", &valori[i]) != 1)
            break;
    std::fclose(sorgente);

    float media = 0.0f;
    for (int i = 0; i < numero; ++i)
        media += static_cast<float>(valori[i]);
    media /= static_cast<float>(numero);

    std::FILE* copia = std::fopen(argv[2], "w");
    if (copia == nullptr) {
        std::printf("Errore: impossibile creare il file %s.\n", argv[2]);
        return 1;
    }
    for (int i = 0; i < numero; ++i)
        std::fprintf(copia, "%d\n", valori[i]);
    std::fprintf(copia, "Media = %f\n", static_cast<double>(media));
    std::free(valori);
    std::fclose(copia);
    std::printf("Operazione effettuata. I valori sono stati salvati sul file %s\n\n", argv[2]);
    return 0;
}
