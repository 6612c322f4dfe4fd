/* stringa: inverte i due campi all'inizio di un file e li concatena. */
#include <stdio.h>
#include <string.h>

char *string_process(FILE *file)
{
    char s1[64], s2[64], temp1[64], temp2[64];
    /* Static, so the returned pointer outlives the call; the next call overwrites the text. Room
       for 100 characters and the terminator. */
    static char s[101];
    /* An int, so that EOF stays distinct from every byte value. */
    int c;
    int i, n;

    /* primo campo: fino al primo ';' */
    i = 0;
    c = getc(file);
    while (c != ';' && c != EOF) {
        /* Characters past the 63rd are read but dropped, so the terminator fits and reading still
           reaches the separator. */
        if (i < 63)
            s1[i++] = c;
        c = getc(file);
    }
    s1[i] = '\0';

    /* secondo campo: fino alla fine della riga */
    i = 0;
    /* If the file has no ';', the first loop has consumed it all and this field stays empty. */
    c = getc(file);
    while (c != '\n' && c != EOF) {
        if (i < 63)
            s2[i++] = c;
        c = getc(file);
    }
    s2[i] = '\0';

    n = strlen(s1);
    for (i = 0; i < n; i++)
        temp1[i] = s1[n - 1 - i];
    temp1[n] = '\0';

    n = strlen(s2);
    for (i = 0; i < n; i++)
        temp2[i] = s2[n - 1 - i];
    temp2[n] = '\0';

    printf("s1 = %s\n", s1);
    printf("s2 = %s\n", s2);
    printf("temp1 = %s\n", temp1);
    printf("temp2 = %s\n", temp2);

    s[0] = '\0';
    strcat(s, temp1);
    printf("s = %s\n", s);
    /* Two full fields make 126 characters: after 63 from temp1, only the first 37 of temp2 are
       appended. */
    strncat(s, temp2, 100 - strlen(s));
    printf("s = %s\n", s);

    return s;
}

int main(int argc, char *argv[])
{
    FILE *file;
    char *risultato;

    if (argc != 2) {
        printf("\nUsage: stringa.x <source file>\n\n");
        return 1;
    }
    file = fopen(argv[1], "r");
    if (file == NULL) {
        printf("Errore nell'apertura. File non trovato.\n");
        return 1;
    }
    risultato = string_process(file);
    printf("Stringa concatenata ed invertita = %s\n", risultato);
    fclose(file);
    return 0;
}
