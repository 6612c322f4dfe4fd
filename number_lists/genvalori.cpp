// genvalori: writes the whole numbers 0, 1, ..., count - 1, one a line, to
// the file named on the command line. The count is a signed 16-bit number,
// so a file holds at most 32767 values.
#include <cstdint>

#include "text_io.hpp"

using text_io::console_out;
using text_io::write_text;

namespace {

// Set aside when the program starts, with its buffer.
text_io::Output file_valori;

// The number typed, cut to its low 16 bits; no number at all counts as 0.
// A read that fails is not the end of input: the run ends before the file
// is touched.
std::int16_t leggi_numero_elementi()
{
    write_text(console_out, "Digitare il numero di elementi da generare: ");
    int numero = 0;
    text_io::read_int(text_io::console_in, numero);
    if (text_io::console_in.read_error)
        text_io::fail("Errore nella lettura dell'input.\n");
    return static_cast<std::int16_t>(numero);  // modular since C++20
}

void genera_valori(text_io::Output& file, std::int16_t numero_elementi)
{
    // The index stops at the count, at most 32767: it never overflows.
    for (std::int16_t indice = 0; indice < numero_elementi; ++indice) {
        text_io::write_int(file, indice);
        text_io::write_char(file, '\n');
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        text_io::fail("\nUsage: genvalori.x <filename>\n\n");
    const char* nome_file = argv[1];

    const std::int16_t numero_elementi = leggi_numero_elementi();
    if (!text_io::create_output(file_valori, nome_file))
        text_io::fail("Errore: impossibile creare il file ", nome_file, ".\n");
    genera_valori(file_valori, numero_elementi);
    if (!text_io::close_output(file_valori))
        text_io::fail("Errore: scrittura del file ", nome_file, " non riuscita.\n");

    write_text(console_out, "Generazione effettuata. I valori sono stati salvati sul file ");
    write_text(console_out, nome_file);
    write_text(console_out, "\n\n");
    return text_io::finish(true);
}
