// valmedio: reads a given number of integers from a source file, averages
// them in single precision and writes them, one a line, followed by their
// mean, to a destination file. The source is read and closed before the
// destination is opened, so both may be the same file.
#include <cmath>
#include <cstdio>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "media_singola.hpp"
#include "text_io.hpp"

using text_io::console_out;
using text_io::write_text;

namespace {

// Set aside when the program starts, with their buffers: the room for the
// values is then all that can run short.
text_io::Input sorgente;
text_io::Output copia;

// No number at all counts as 0. A read that fails is not the end of
// input: the run ends before either file is touched.
int leggi_numero_elementi()
{
    write_text(console_out, "Digitare il numero di elementi contenuti nel file: ");
    int numero = 0;
    text_io::read_int(text_io::console_in, numero);
    if (text_io::console_in.read_error)
        text_io::fail("Errore nella lettura dell'input.\n");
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
    } catch (const std::length_error&) {  // more values than a vector may hold on this machine
    }
    text_io::fail("Errore: memoria insufficiente per ", numero_elementi, " valori.\n");
}

// Returns how many values were read. The first text that is not a number
// ends the reading: it would stop every later read too. A read that fails
// ends the run: the zeros of a short source would stand for values that
// the file may well hold.
int leggi_valori(std::span<int> valori)
{
    const auto letti = static_cast<int>(text_io::read_ints(sorgente, valori));
    if (sorgente.read_error)
        text_io::fail("Errore nella lettura del file.\n");
    return letti;
}

void scrivi_copia(std::span<const int> valori, float media)
{
    text_io::write_ints(copia, valori, 0, '\n');
    // A NaN's sign is taken from the float itself: widened to double, it may
    // lose it (RISC-V gives the NaN without a sign).
    if (std::isnan(media)) {
        write_text(copia, std::signbit(media) ? "Media = -nan\n" : "Media = nan\n");
        return;
    }
    char riga[80];  // the longest float in "%f" has 39 digits before the point
    const int lunghezza = std::snprintf(riga, sizeof riga, "Media = %f\n", static_cast<double>(media));
    write_text(copia, std::string_view(riga, static_cast<std::size_t>(lunghezza)));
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
        text_io::fail("\nUsage: valmedio.x <source file> <dest file>\n\n");
    const char* nome_sorgente = argv[1];
    const char* nome_copia = argv[2];

    const int numero_elementi = leggi_numero_elementi();
    std::vector<int> valori = prepara_valori(numero_elementi);

    if (!text_io::open_input(sorgente, nome_sorgente))
        text_io::fail("Errore nell'apertura. File non trovato.\n");
    const int letti = leggi_valori(valori);
    text_io::close_input(sorgente);

    const float media = calcola_media(valori, numero_elementi);

    if (!text_io::create_output(copia, nome_copia))
        text_io::fail("Errore: impossibile creare il file ", nome_copia, ".\n");
    scrivi_copia(valori, media);
    valori = std::vector<int>();  // given back before the copy is closed
    if (!text_io::close_output(copia))
        text_io::fail("Errore: scrittura del file ", nome_copia, " non riuscita.\n");

    segnala_mancanti(letti, numero_elementi);
    write_text(console_out, "Operazione effettuata. I valori sono stati salvati sul file ");
    write_text(console_out, nome_copia);
    write_text(console_out, "\n\n");
    return text_io::finish(true);
}
