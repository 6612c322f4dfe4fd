/* girandix: trasposta di una matrice quadrata, inserita a mano o generata. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Returns rango separately allocated rows with their elements not yet set; the caller fills them
   and gives them back through libera_matrice with the same rango. */
int **crea_matrice(int rango)
{
    int **matrice;
    int i;

    matrice = malloc(rango * sizeof(int *));
    if (matrice == NULL) {
        printf("Allocazione memoria fallita\n");
        exit(1);
    }
    for (i = 0; i < rango; i++) {
        matrice[i] = malloc(rango * sizeof(int));
        if (matrice[i] == NULL) {
            printf("Allocazione memoria fallita per l'elemento %d\n", i);
            exit(1);
        }
    }
    return matrice;
}

void inserisci_matrice(int **matrice, int rango)
{
    int i, j;

    for (i = 0; i < rango; i++) {
        for (j = 0; j < rango; j++) {
            printf("\nInserire elemento [%d][%d] :", i, j);
            /* A letter that stops scanf stays in the input, so the elements after it become 0 as
               well. */
            if (scanf("%d", &matrice[i][j]) != 1)
                matrice[i][j] = 0;
        }
        printf("\n");
    }
}

void genera_matrice(int **matrice, int rango, int range)
{
    int i, j;
    long double quoziente;
    double prodotto;

    for (i = 0; i < rango; i++) {
        for (j = 0; j < rango; j++) {
            /* The quotient runs from 0 to 1 where rand() goes up to 2147483647. With 0.55 and a
               range of 10 the product 5.5 is stored as 5; with -10 floor gives -6. As srand is
               never called, each run draws the same sequence. */
            quoziente = rand() / 2147483647.0L;
            prodotto = quoziente * range;
            matrice[i][j] = (int)floor(prodotto);
        }
    }
}

void stampa_matrice_num(int **matrice, int rango)
{
    int i, j;

    for (i = 0; i < rango; i++) {
        for (j = 0; j < rango; j++)
            printf("%5d ", matrice[i][j]);
        printf("\n");
    }
}

void trasponi_matrice(int **matrice, int rango)
{
    int i, j, temp;

    for (i = 0; i < rango; i++) {
        /* Starting right of the diagonal swaps each pair once: for rango 3 these are (0,1), (0,2)
           and (1,2). Starting at 0 would swap every pair twice and restore the matrix. */
        for (j = i + 1; j < rango; j++) {
            temp = matrice[i][j];
            matrice[i][j] = matrice[j][i];
            matrice[j][i] = temp;
        }
    }
}

void libera_matrice(int **matrice, int rango)
{
    int i;

    /* Rows go first, since their pointers cannot be read once the outer array is freed. */
    for (i = 0; i < rango; i++)
        free(matrice[i]);
    free(matrice);
}

int main(void)
{
    int opzione;
    int rango;
    /* Lives outside the loop, so a failed read keeps the previous range, or 0 at first, which
       generates only zeros. */
    int range = 0;
    int **matrice = NULL;
    /* The rank of the matrix now held: rango is overwritten by the next read before the old matrix
       is freed. */
    int rango_matrice = 0;

    for (;;) {
        printf("\n********** MENU ***********\n");
        printf("\n1 INSERIRE ELEMENTI MATRICE");
        printf("\n2 GENERARE ELEMENTI MATRICE");
        printf("\n0 USCITA\n");
        printf("\nScegli un'opzione :");
        /* Text, end of input and any number but 1 or 2 all end the menu. */
        if (scanf("%d", &opzione) != 1 || opzione < 1 || opzione > 2)
            break;

        printf("\nInserisci il rango della matrice: ");
        if (scanf("%d", &rango) != 1 || rango <= 0) {
            printf("Errore: il rango deve essere un intero positivo.\n");
            exit(1);
        }

        if (matrice != NULL)
            libera_matrice(matrice, rango_matrice);
        matrice = crea_matrice(rango);
        rango_matrice = rango;

        if (opzione == 1) {
            inserisci_matrice(matrice, rango);
        } else {
            printf("\nInserisci il range degli elementi (max=%d) : ", 2147483647);
            scanf("%d", &range);
            genera_matrice(matrice, rango, range);
        }

        printf("\nINPUT :\nA :\n");
        stampa_matrice_num(matrice, rango);
        trasponi_matrice(matrice, rango);
        printf("\nTRASPOSTA di A:\n\n");
        stampa_matrice_num(matrice, rango);
    }

    /* Still null when the menu is left before any matrix was made. */
    if (matrice != NULL)
        libera_matrice(matrice, rango_matrice);
    return 0;
}
