/* valmedio: legge n interi da un file, ne calcola la media e li copia con la media in un altro file. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char *argv[])
{
    FILE *sorgente, *destinazione;
    int quanti = 0;
    int *valori = NULL;
    float media = 0;
    int i;

    if (argc != 3) {
        puts("\nUsage: valmedio.x <source file> <dest file>\n");
        return 1;
    }
    printf("Digitare il numero di elementi contenuti nel file: ");
    scanf("%d", &quanti);

    if (quanti > 0) {
        valori = malloc(quanti * sizeof(int));
        if (valori == NULL) {
            printf("Memoria insufficiente.\n");
            return 1;
        }
    }

    sorgente = fopen(argv[1], "r");
    if (sorgente == NULL) {
        printf("Errore nell'apertura. File non trovato.\n");
        return 1;
    }
    for (i = 0; i < quanti; i++)
        fscanf(sorgente, "%d", &valori[i]);
    fclose(sorgente);

    /* ogni somma esatta, poi arrotondata a float (in float il valore
       verrebbe arrotondato una volta in piu' prima della somma) */
    for (i = 0; i < quanti; i++)
        media = (double)media + valori[i];
    media = (double)media / quanti;

    destinazione = fopen(argv[2], "w");
    if (destinazione == NULL) {
        printf("Errore nell'apertura del file %s\n", argv[2]);
        return 1;
    }
    for (i = 0; i < quanti; i++)
        fprintf(destinazione, "%d\n", valori[i]);
    fprintf(destinazione, "Media = %f\n", media);
    free(valori);
    fclose(destinazione);
    printf("Operazione effettuata. I valori sono stati salvati sul file %s\n\n", argv[2]);
    return 0;
}
