// What the programs write, as the tests of several programs expect it, and
// the builders of the texts and files they are given and leave.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text_io.hpp"

namespace program_texts {

// `text` written `times` times over.
inline std::string repeated(const std::string& text, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += text;
    return bytes;
}

// `before`, blanks, then `after` starting `into_the_block` bytes before the
// end of the programs' first read block, so that it goes on into the next
// one (standard input a file, which is read a whole block at a time).
inline std::string across_a_read_block(const std::string& before, std::size_t into_the_block,
                                       const std::string& after)
{
    return before + std::string(text_io::input_buffer_size - into_the_block - before.size(), ' ') + after;
}

// girandix.x
inline const std::string menu =
    "\n********** MENU ***********\n"
    "\n1 INSERIRE ELEMENTI MATRICE"
    "\n2 GENERARE ELEMENTI MATRICE"
    "\n0 USCITA\n"
    "\nScegli un'opzione :";
inline const std::string order_prompt = "\nInserisci il rango della matrice: ";
inline const std::string range_prompt = "\nInserisci il range degli elementi (max=2147483647) : ";
inline const std::string order_error = "Errore: il rango deve essere un intero positivo.\n";
inline const std::string table_error = "Allocazione memoria fallita\n";

// anagrafica.x
inline const std::string name_prompt = "Inserire il nome (max 20 car.)\n";
inline const std::string surname_prompt = "Inserire il cognome (max 20 car.)\n";
inline const std::string age_prompt = "Inserire l'eta\n";
inline const std::string question = "Un altro record? [s/n]\n";
inline const std::string record_prompts = name_prompt + surname_prompt + age_prompt;
inline const std::string no_record = "Fine dell'input: nessun record completo da memorizzare.\n";

struct Record {
    std::string nome;
    std::string cognome;
    int eta;
};

// The list file of these records, and what the console shows of it when
// the file cannot be had.
inline std::string record_list(const std::vector<Record>& records)
{
    std::string bytes = "Elenco dei record memorizzati \n*******************\n";
    for (const Record& r : records)
        bytes += "nome = " + r.nome + "\ncognome = " + r.cognome + "\neta' = " + std::to_string(r.eta) +
                 "\n*******************\n";
    return bytes;
}

inline std::string list_not_created(const std::string& file)
{
    return "Errore: impossibile creare il file " + file + ", ecco l'elenco:\n";
}

inline std::string list_not_written(const std::string& file)
{
    return "Errore: scrittura del file " + file + " non riuscita, ecco l'elenco:\n";
}

// stringa.x, and valmedio.x for a source that cannot be opened.
inline const std::string too_long =
    "Errore: campi troppo lunghi (al massimo 63 byte ciascuno e 100 in tutto).\n";
inline const std::string not_found = "Errore nell'apertura. File non trovato.\n";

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

// The number list of 0 .. count - 1, one a line, as genvalori.x writes it.
inline std::string number_list(int count)
{
    std::string list;
    for (int value = 0; value < count; ++value)
        list += std::to_string(value) + "\n";
    return list;
}

inline std::string cannot_create(const std::string& file)
{
    return "Errore: impossibile creare il file " + file + ".\n";
}

inline std::string cannot_write(const std::string& file)
{
    return "Errore: scrittura del file " + file + " non riuscita.\n";
}

inline const std::string genvalori_prompt = "Digitare il numero di elementi da generare: ";
inline const std::string valmedio_prompt = "Digitare il numero di elementi contenuti nel file: ";

inline std::string generated(const std::string& file)
{
    return "Generazione effettuata. I valori sono stati salvati sul file " + file + "\n\n";
}

inline std::string averaged(const std::string& file)
{
    return "Operazione effettuata. I valori sono stati salvati sul file " + file + "\n\n";
}

}  // namespace program_texts
