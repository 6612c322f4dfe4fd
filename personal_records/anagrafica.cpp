// anagrafica: takes down first name, surname and age of one person after
// another, until the user declines another record, then writes the list,
// in the order of entry, to the file named on the command line.
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include <fcntl.h>

#include "text_io.hpp"

using text_io::console_in;
using text_io::console_out;
using text_io::write_text;

namespace {

constexpr std::size_t lunghezza_massima = 20;  // characters of a name, terminator apart

struct persona {
    char nome[lunghezza_massima + 1];
    char cognome[lunghezza_massima + 1];
    int eta;
    std::unique_ptr<persona> successivo;  // none for the last record
};

enum class risposta { si, no, fine_input };

// Writes out what the console still holds and ends the run as a failure.
[[noreturn]] void termina_con_errore()
{
    text_io::close_output(console_out);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void mostra_uso()
{
    write_text(console_out, "\nUsage: anagrafica.x <filename>\n\n");
    termina_con_errore();
}

std::unique_ptr<persona> crea_persona()
{
    try {
        return std::make_unique<persona>();
    } catch (const std::bad_alloc&) {
        write_text(console_out, "Errore: memoria insufficiente.\n");
        termina_con_errore();
    }
}

// One word, as "%s" reads it, into `campo` with its terminator. A longer
// word keeps its first characters and the rest of it is read and dropped,
// so that it never becomes the next field. False when the input ends
// before a word.
bool leggi_parola(std::span<char> campo)
{
    while (text_io::is_space(text_io::peek_byte(console_in)))
        text_io::read_byte(console_in);
    if (text_io::peek_byte(console_in) == text_io::end_of_input)
        return false;

    const std::size_t massimo = campo.size() - 1;
    std::size_t lunghezza = 0;
    bool troppo_lunga = false;
    for (int c = text_io::peek_byte(console_in); c != text_io::end_of_input && !text_io::is_space(c);
         c = text_io::peek_byte(console_in)) {
        text_io::read_byte(console_in);
        if (lunghezza < massimo)
            campo[lunghezza++] = static_cast<char>(c);
        else
            troppo_lunga = true;
    }
    campo[lunghezza] = '\0';
    if (troppo_lunga)
        write_text(console_out, "Attenzione: testo troppo lungo, tenuti i primi 20 caratteri.\n");
    return true;
}

// Text that is not a number leaves the age at 0 and stays unread for the
// question. False only when the input ends before an age.
bool leggi_eta(int& eta)
{
    eta = 0;
    if (text_io::read_int(console_in, eta))
        return true;
    return text_io::peek_byte(console_in) != text_io::end_of_input;
}

// A new record taken down from the console; none when the input ends
// before the record is complete.
std::unique_ptr<persona> registra()
{
    std::unique_ptr<persona> nuova = crea_persona();
    write_text(console_out, "Inserire il nome (max 20 car.)\n");
    if (!leggi_parola(nuova->nome))
        return nullptr;
    write_text(console_out, "Inserire il cognome (max 20 car.)\n");
    if (!leggi_parola(nuova->cognome))
        return nullptr;
    write_text(console_out, "Inserire l'eta\n");
    if (!leggi_eta(nuova->eta))
        return nullptr;
    nuova->successivo = nullptr;
    return nuova;
}

// The first lower-case s or n decides; everything else is passed over.
risposta chiedi_altro_record()
{
    write_text(console_out, "Un altro record? [s/n]\n");
    for (;;) {
        const int c = text_io::read_byte(console_in);
        if (c == 's')
            return risposta::si;
        if (c == 'n')
            return risposta::no;
        if (c == text_io::end_of_input)
            return risposta::fine_input;
    }
}

// Records until the final n, in the order of entry; at the end of input,
// the ones that are complete, and `input_finito` is set.
std::unique_ptr<persona> prendi_elenco(bool& input_finito)
{
    std::unique_ptr<persona> primo = registra();
    persona* ultimo = primo.get();
    risposta scelta = primo != nullptr ? chiedi_altro_record() : risposta::fine_input;
    while (scelta == risposta::si) {
        std::unique_ptr<persona> nuova = registra();
        if (nuova == nullptr) {
            scelta = risposta::fine_input;
            break;
        }
        ultimo->successivo = std::move(nuova);
        ultimo = ultimo->successivo.get();
        scelta = chiedi_altro_record();
    }
    input_finito = scelta == risposta::fine_input;
    return primo;
}

void stampa(text_io::Output& file, const persona* primo)
{
    write_text(file, "Elenco dei record memorizzati \n");
    write_text(file, "*******************\n");
    for (const persona* record = primo; record != nullptr; record = record->successivo.get()) {
        write_text(file, "nome = ");
        write_text(file, record->nome);
        write_text(file, "\ncognome = ");
        write_text(file, record->cognome);
        write_text(file, "\neta' = ");
        text_io::write_int(file, record->eta);
        write_text(file, "\n*******************\n");
    }
}

// Writes the list to the file, created or emptied only now. When the file
// can't be had, the list goes to the console instead, so nothing typed is
// lost. True when the file holds the whole list.
bool salva_elenco(const char* nome_file, const persona* primo)
{
    const int fd = ::open(nome_file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        write_text(console_out, "Errore: impossibile creare il file ");
        write_text(console_out, nome_file);
        write_text(console_out, ", ecco l'elenco:\n");
        stampa(console_out, primo);
        return false;
    }
    text_io::Output file{.fd = fd};
    stampa(file, primo);
    // A full disk shows only when the last bytes go out or the file is closed.
    if (!text_io::close_output(file)) {
        write_text(console_out, "Errore: scrittura del file ");
        write_text(console_out, nome_file);
        write_text(console_out, " non riuscita.\n");
        return false;
    }
    return true;
}

// One record at a time: the first record's destructor would release the
// chain recursively, one stack frame per record.
void libera_elenco(std::unique_ptr<persona>& primo)
{
    while (primo != nullptr) {
        std::unique_ptr<persona> resto = std::move(primo->successivo);
        primo = std::move(resto);  // the old first record goes, with nothing behind it
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        mostra_uso();
    const char* nome_file = argv[1];

    bool input_finito = false;
    std::unique_ptr<persona> primo = prendi_elenco(input_finito);
    if (primo == nullptr) {
        write_text(console_out, "Fine dell'input: nessun record completo da memorizzare.\n");
        termina_con_errore();
    }

    const bool salvato = salva_elenco(nome_file, primo.get());
    if (salvato && input_finito) {
        write_text(console_out, "Fine dell'input: i record completi sono stati memorizzati nel file ");
        write_text(console_out, nome_file);
        write_text(console_out, " \n");
    } else if (salvato) {
        write_text(console_out, "Elenco dei record memorizzato nel file ");
        write_text(console_out, nome_file);
        write_text(console_out, " \n");
    }
    libera_elenco(primo);

    const bool console_scritta = text_io::close_output(console_out);
    return salvato && !input_finito && console_scritta ? EXIT_SUCCESS : EXIT_FAILURE;
}
