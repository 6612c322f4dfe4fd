/* sillabix: differenza tra un vettore di caratteri e un puntatore a una stringa. */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    /* The array is a writable copy of its literal, while s2 points at the literal itself, which
       must not be written. */
    char s1[] = "abcd";
    const char *s2 = "efgh";
    char c;
    int *pippo;

    printf("vettore s1 = %s\n", s1);
    printf("vettore s2 = %s\n", s2);
    /* Indices start at 0, so this is 'c', and the assignment below turns s1 into "cbcd". */
    c = s1[2];
    printf("carattere 2 di s1 = %c\n", c);
    printf("Sostituisco il carattere 0 di s1 con il carattere 2 di s1\n");
    s1[0] = c;
    printf("carattere 0 di s1 = %c\n", s1[0]);
    printf("carattere 0 di s2 = %c\n", s2[0]);
    printf("carattere 3 di s2 = %c\n", s2[3]);

    pippo = malloc(sizeof(int));
    if (pippo == NULL) {
        printf("Memoria esaurita.\n");
        return 1;
    }
    *pippo = 7;
    printf("ecco pippo: %d \n", *pippo);
    printf("Esco");
    return 0;
}
