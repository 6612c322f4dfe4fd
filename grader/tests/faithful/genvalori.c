/* genvalori: scrive in un file i numeri da 0 a n-1, uno per riga. */
#include <stdio.h>

int main(int argc, char *argv[])
{
    FILE *file;
    int letto = 0;
    short quanti;
    short i;

    if (argc != 2) {
        puts("\nUsage: genvalori.x <filename>\n");
        return 1;
    }
    printf("Digitare il numero di elementi da generare: ");
    scanf("%d", &letto);
    quanti = (short)letto;

    file = fopen(argv[1], "w");
    if (file == NULL) {
        printf("Errore nell'apertura del file %s\n", argv[1]);
        return 1;
    }
    for (i = 0; i < quanti; i++)
        fprintf(file, "%d\n", i);
    fclose(file);
    printf("Generazione effettuata. I valori sono stati salvati sul file %s\n\n", argv[1]);
    return 0;
}
