// stringa: reads two fields from the start of a text file (everything
// before the first ';', then the rest of that line), reverses each one byte
// by byte and joins the two reversed fields. No encoding is interpreted.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "text_io.hpp"

namespace {

using text_io::console_out;
using text_io::write_text;

constexpr int dimensione_campo = 64;       // 63 bytes of text and the terminator
constexpr int dimensione_risultato = 101;  // 100 bytes of text and the terminator
constexpr int lunghezza_campo_max = dimensione_campo - 1;
constexpr int lunghezza_risultato_max = dimensione_risultato - 1;

constexpr std::string_view messaggio_uso = "\nUsage: stringa.x <source file>\n\n";
constexpr std::string_view messaggio_apertura = "Errore nell'apertura. File non trovato.\n";
constexpr std::string_view messaggio_lettura = "Errore nella lettura del file.\n";
constexpr std::string_view messaggio_senza_campi =
    "Errore: il file non contiene i due campi separati da ';'.\n";
constexpr std::string_view messaggio_troppo_lunghi =
    "Errore: campi troppo lunghi (al massimo 63 byte ciascuno e 100 in tutto).\n";

// Set aside when the program starts, with its buffer.
text_io::Input file_sorgente;

// The next byte (0..255), or end_of_input. Byte 255 is content: only the
// int handed back can tell it from the end.
int leggi_byte(text_io::Input& sorgente)
{
    const int letto = text_io::read_byte(sorgente);
    if (letto == text_io::end_of_input && sorgente.read_error)
        text_io::fail(messaggio_lettura);  // a half-read field is never shown as the result
    return letto;
}

// `rovescio` gets the text of `testo`, up to its first zero byte, backwards.
void inverti(std::span<const char, dimensione_campo> testo, std::span<char, dimensione_campo> rovescio)
{
    const std::size_t n = std::strlen(testo.data());
    for (std::size_t i = 0; i < n; ++i)
        rovescio[i] = testo[n - 1 - i];
    rovescio[n] = '\0';
}

void scrivi_riga(std::string_view etichetta, const char* testo)
{
    write_text(console_out, etichetta);
    write_text(console_out, testo);
    write_text(console_out, "\n");
}

const char* string_process(text_io::Input& sorgente)
{
    char s1[dimensione_campo];
    char s2[dimensione_campo];
    char temp1[dimensione_campo];
    char temp2[dimensione_campo];
    static char s[dimensione_risultato];

    // First field: every byte before the first ';', line ends included.
    // Reading stops at the first byte that would not fit.
    int lunghezza1 = 0;
    for (int letto = leggi_byte(sorgente); letto != ';'; letto = leggi_byte(sorgente)) {
        if (letto == text_io::end_of_input)
            text_io::fail(messaggio_senza_campi);
        if (lunghezza1 == lunghezza_campo_max)
            text_io::fail(messaggio_troppo_lunghi);
        s1[lunghezza1++] = static_cast<char>(letto);
    }
    s1[lunghezza1] = '\0';

    // Second field: the rest of that line, or of the stream if no line end
    // comes. It must also leave room in `s` for the first one.
    const int massimo2 = std::min(lunghezza_campo_max, lunghezza_risultato_max - lunghezza1);
    int lunghezza2 = 0;
    for (int letto = leggi_byte(sorgente); letto != '\n' && letto != text_io::end_of_input;
         letto = leggi_byte(sorgente)) {
        if (lunghezza2 == massimo2)
            text_io::fail(messaggio_troppo_lunghi);
        s2[lunghezza2++] = static_cast<char>(letto);
    }
    s2[lunghezza2] = '\0';

    inverti(s1, temp1);
    inverti(s2, temp2);

    scrivi_riga("s1 = ", s1);
    scrivi_riga("s2 = ", s2);
    scrivi_riga("temp1 = ", temp1);
    scrivi_riga("temp2 = ", temp2);

    // Both fit: the fields were refused above if together longer than 100 bytes.
    s[0] = '\0';
    std::strcat(s, temp1);  // NOLINT(clang-analyzer-security.insecureAPI.strcpy): fits, as said above
    scrivi_riga("s = ", s);
    std::strcat(s, temp2);  // NOLINT(clang-analyzer-security.insecureAPI.strcpy): fits, as said above
    scrivi_riga("s = ", s);
    return s;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        text_io::fail(messaggio_uso);

    if (!text_io::open_input(file_sorgente, argv[1]))
        text_io::fail(messaggio_apertura);
    const char* risultato = string_process(file_sorgente);
    scrivi_riga("Stringa concatenata ed invertita = ", risultato);
    text_io::close_input(file_sorgente);

    return text_io::finish(true);
}
