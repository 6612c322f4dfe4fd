// What the programs write, as the tests of several programs expect it.
#pragma once

#include <string>

namespace program_texts {

// girandix.x
inline const std::string menu =
    "\n********** MENU ***********\n"
    "\n1 INSERIRE ELEMENTI MATRICE"
    "\n2 GENERARE ELEMENTI MATRICE"
    "\n0 USCITA\n"
    "\nScegli un'opzione :";
// It ends without a newline, so with piped input, which is not echoed, the next output follows on
// the same line: choice 1 with order 0 gives menu + order_prompt + order_error.
inline const std::string order_prompt = "\nInserisci il rango della matrice: ";
// Expected only after choice 2; with choice 1 the element prompts come straight after the order.
inline const std::string range_prompt = "\nInserisci il range degli elementi (max=2147483647) : ";
// Expected on standard output, with exit status 1, for order 0 as for -4.
inline const std::string order_error = "Errore: il rango deve essere un intero positivo.\n";
inline const std::string table_error = "Allocazione memoria fallita\n";

// anagrafica.x
inline const std::string name_prompt = "Inserire il nome (max 20 car.)\n";
inline const std::string surname_prompt = "Inserire il cognome (max 20 car.)\n";
inline const std::string age_prompt = "Inserire l'eta\n";
inline const std::string question = "Un altro record? [s/n]\n";
// Must stay below the three prompts it joins: they are initialized in order of definition. The
// question stays out because it follows every record, the last included: 2000 records show it 2000
// times.
inline const std::string record_prompts = name_prompt + surname_prompt + age_prompt;
inline const std::string no_record = "Fine dell'input: nessun record completo da memorizzare.\n";

// sillabix.x: the whole demonstration, 201 bytes.
inline const std::string demonstration =
    "vettore s1 = abcd\n"
    "vettore s2 = efgh\n"
    "carattere 2 di s1 = c\n"
    "Sostituisco il carattere 0 di s1 con il carattere 2 di s1\n"
    "carattere 0 di s1 = c\n"
    "carattere 0 di s2 = e\n"
    "carattere 3 di s2 = h\n"
    "ecco pippo: 7 \n"
    "Esco";

// genvalori.x and valmedio.x
inline const std::string genvalori_prompt = "Digitare il numero di elementi da generare: ";
inline const std::string valmedio_prompt = "Digitare il numero di elementi contenuti nel file: ";

// The name appears exactly as passed to the program, and the text closes with an empty line.
inline std::string generated(const std::string& file)
{
    return "Generazione effettuata. I valori sono stati salvati sul file " + file + "\n\n";
}

inline std::string averaged(const std::string& file)
{
    return "Operazione effettuata. I valori sono stati salvati sul file " + file + "\n\n";
}

}  // namespace program_texts
