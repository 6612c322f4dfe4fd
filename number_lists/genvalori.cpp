// genvalori: writes the whole numbers 0, 1, ..., count - 1, one a line, to
// the file named on the command line. The count is a signed 16-bit number,
// so a file holds at most 32767 values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>

#include "text_io.hpp"

using text_io::console_out;
using text_io::write_text;

namespace {

// Writes out what the console still holds and ends the run as a failure.
[[noreturn]] void termina_con_errore()
{
    text_io::close_output(console_out);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void mostra_uso()
{
    write_text(console_out, "\nUsage: genvalori.x <filename>\n\n");
    termina_con_errore();
}

// The number typed, cut to its low 16 bits; no number at all counts as 0.
// A read that fails is not the end of input: the run ends before the file
// is touched.
std::int16_t leggi_numero_elementi()
{
    write_text(console_out, "Digitare il numero di elementi da generare: ");
    int numero = 0;
    text_io::read_int(text_io::console_in, numero);
    if (text_io::console_in.read_error) {
        write_text(console_out, "Errore nella lettura dell'input.\n");
        termina_con_errore();
    }
    return static_cast<std::int16_t>(numero);  // modular since C++20
}

// Creates the file, or empties it when it exists.
int crea_file(const char* nome_file)
{
    const int fd = ::open(nome_file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        write_text(console_out, "Errore: impossibile creare il file ");
        write_text(console_out, nome_file);
        write_text(console_out, ".\n");
        termina_con_errore();
    }
    return fd;
}

void genera_valori(text_io::Output& file, std::int16_t numero_elementi)
{
    // The index stops at the count, at most 32767: it never overflows.
    for (std::int16_t indice = 0; indice < numero_elementi; ++indice) {
        text_io::write_int(file, indice);
        text_io::write_char(file, '\n');
    }
}

// A full disk shows only when the last bytes go out or the file is closed.
void chiudi_file(text_io::Output& file, const char* nome_file)
{
    if (!text_io::close_output(file)) {
        write_text(console_out, "Errore: scrittura del file ");
        write_text(console_out, nome_file);
        write_text(console_out, " non riuscita.\n");
        termina_con_errore();
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        mostra_uso();
    const char* nome_file = argv[1];

    const std::int16_t numero_elementi = leggi_numero_elementi();
    static text_io::Output file;  // a large buffer: static storage, not the stack, holds it
    file.fd = crea_file(nome_file);
    genera_valori(file, numero_elementi);
    chiudi_file(file, nome_file);

    write_text(console_out, "Generazione effettuata. I valori sono stati salvati sul file ");
    write_text(console_out, nome_file);
    write_text(console_out, "\n\n");
    return text_io::close_output(console_out) ? EXIT_SUCCESS : EXIT_FAILURE;
}
