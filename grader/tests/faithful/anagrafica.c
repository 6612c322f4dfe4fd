/* anagrafica: registra nome, cognome ed eta' di piu' persone e le scrive in un file. */
#include <stdio.h>
#include <stdlib.h>

struct persona {
    char nome[21];
    char cognome[21];
    int eta;
    struct persona *successivo;
};

struct persona *registra(void)
{
    struct persona *p;

    p = malloc(sizeof(struct persona));
    if (p == NULL) {
        printf("Memoria esaurita.\n");
        exit(1);
    }
    /* Set before the read, because scanf leaves eta untouched when the input is not a number; the
       record then holds 0. */
    p->eta = 0;
    printf("Inserire il nome (max 20 car.)\n");
    /* Twenty characters and the terminating null fill the 21 bytes; the rest of a longer word
       stays in the input for the next scanf. */
    scanf("%20s", p->nome);
    printf("Inserire il cognome (max 20 car.)\n");
    scanf("%20s", p->cognome);
    printf("Inserire l'eta\n");
    scanf("%d", &p->eta);
    p->successivo = NULL;
    return p;
}

void stampa(FILE *file, struct persona *p)
{
    fprintf(file, "Elenco dei record memorizzati \n");
    fprintf(file, "*******************\n");
    while (p != NULL) {
        fprintf(file, "nome = %s\n", p->nome);
        fprintf(file, "cognome = %s\n", p->cognome);
        fprintf(file, "eta' = %d\n", p->eta);
        fprintf(file, "*******************\n");
        p = p->successivo;
    }
}

/* Chiede se segue un altro record: 's', 'n', oppure EOF se l'input e' finito. */
int risposta(void)
{
    /* An int, so that EOF stays distinct from every character. */
    int c;

    printf("Un altro record? [s/n]\n");
    /* Skips whatever is neither answer, such as the newline that scanf left after the age. */
    do {
        c = getchar();
    } while (c != 's' && c != 'n' && c != EOF);
    return c;
}

int main(int argc, char *argv[])
{
    struct persona *primo, *ultimo, *nuovo;
    FILE *file;
    int c;

    if (argc != 2) {
        printf("\nUsage: anagrafica.x <filename>\n\n");
        return 1;
    }

    primo = registra();
    ultimo = primo;
    c = risposta();
    while (c == 's') {
        nuovo = registra();
        /* Linking behind the last record keeps the order of entry, which is the order stampa
           writes. */
        ultimo->successivo = nuovo;
        ultimo = nuovo;
        c = risposta();
    }
    /* Leaving before fopen means that input which ends early does not truncate an existing file. */
    if (c == EOF)
        return 1;

    file = fopen(argv[1], "w");
    if (file == NULL) {
        printf("Errore nell'apertura del file %s\n", argv[1]);
        return 1;
    }
    stampa(file, primo);
    printf("Elenco dei record memorizzato nel file %s \n", argv[1]);
    fclose(file);
    return 0;
}
