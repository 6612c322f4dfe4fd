// valmedio: reads a given number of integers from a source file, averages
// them in single precision and writes them, one a line, followed by their
// mean, to a destination file. The source is read and closed before the
// destination is opened, so both may be the same file.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media_singola.hpp"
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
    write_text(console_out, "\nUsage: valmedio.x <source file> <dest file>\n\n");
    termina_con_errore();
}

// No number at all counts as 0. A read that fails is not the end of
// input: the run ends before either file is touched.
int leggi_numero_elementi()
{
    write_text(console_out, "Digitare il numero di elementi contenuti nel file: ");
    int numero = 0;
    text_io::read_int(text_io::console_in, numero);
    if (text_io::console_in.read_error) {
        write_text(console_out, "Errore nella lettura dell'input.\n");
        termina_con_errore();
    }
    return numero;
}

// Room for every value, each 0 until the source supplies it; none for a
// count of zero or less.
std::vector<int> prepara_valori(int numero_elementi)
{
    if (numero_elementi <= 0)
        return {};
    try {
        return std::vector<int>(static_cast<std::size_t>(numero_elementi));
    } catch (const std::bad_alloc&) {
        write_text(console_out, "Errore: memoria insufficiente per ");
        text_io::write_int(console_out, numero_elementi);
        write_text(console_out, " valori.\n");
        termina_con_errore();
    }
}

int apri_sorgente(const char* nome_file)
{
    const int fd = ::open(nome_file, O_RDONLY);
    // A folder opens for reading too, but it holds no text to read.
    struct stat stato {};
    if (fd < 0 || ::fstat(fd, &stato) != 0 || S_ISDIR(stato.st_mode)) {
        write_text(console_out, "Errore nell'apertura. File non trovato.\n");
        termina_con_errore();
    }
    return fd;
}

// Returns how many values were read. The first text that is not a number
// ends the reading: it would stop every later read too. A read that fails
// ends the run: the zeros of a short source would stand for values that
// the file may well hold.
int leggi_valori(text_io::Input& sorgente, std::span<int> valori)
{
    const auto letti = static_cast<int>(text_io::read_ints(sorgente, valori));
    if (sorgente.read_error) {
        write_text(console_out, "Errore nella lettura del file.\n");
        termina_con_errore();
    }
    return letti;
}

void chiudi_sorgente(text_io::Input& sorgente)
{
    ::close(sorgente.fd);
    sorgente.fd = -1;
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

void scrivi_copia(text_io::Output& copia, std::span<const int> valori, float media)
{
    text_io::write_ints(copia, valori, 0, '\n');
    char riga[80];  // the longest float in "%f" has 39 digits before the point
    const int lunghezza = std::snprintf(riga, sizeof riga, "Media = %f\n", static_cast<double>(media));
    write_text(copia, std::string_view(riga, static_cast<std::size_t>(lunghezza)));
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

void segnala_mancanti(int letti, int numero_elementi)
{
    if (letti >= numero_elementi)
        return;
    write_text(console_out, "Attenzione: letti solo ");
    text_io::write_int(console_out, letti);
    write_text(console_out, " valori su ");
    text_io::write_int(console_out, numero_elementi);
    write_text(console_out, "; i mancanti valgono 0.\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        mostra_uso();
    const char* nome_sorgente = argv[1];
    const char* nome_copia = argv[2];

    const int numero_elementi = leggi_numero_elementi();
    std::vector<int> valori = prepara_valori(numero_elementi);

    // The buffers are large: static storage, not the stack, holds them.
    static text_io::Input sorgente;
    sorgente.fd = apri_sorgente(nome_sorgente);
    const int letti = leggi_valori(sorgente, valori);
    chiudi_sorgente(sorgente);

    const float media = calcola_media(valori, numero_elementi);

    static text_io::Output copia;
    copia.fd = crea_file(nome_copia);
    scrivi_copia(copia, valori, media);
    valori = std::vector<int>();  // given back before the copy is closed
    chiudi_file(copia, nome_copia);

    segnala_mancanti(letti, numero_elementi);
    write_text(console_out, "Operazione effettuata. I valori sono stati salvati sul file ");
    write_text(console_out, nome_copia);
    write_text(console_out, "\n\n");
    return text_io::close_output(console_out) ? EXIT_SUCCESS : EXIT_FAILURE;
}
