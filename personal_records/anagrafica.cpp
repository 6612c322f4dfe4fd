// anagrafica: takes down first name, surname and age of one person after
// another, until the user declines another record, then writes the list,
// in the order of entry, to the file named on the command line.
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string_view>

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

// Why the taking down of records stopped.
enum class fine_elenco { risposta_no, fine_input, errore_input, memoria_esaurita };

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

// None when memory has run out.
std::unique_ptr<persona> crea_persona()
{
    try {
        return std::make_unique<persona>();
    } catch (const std::bad_alloc&) {
        return nullptr;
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

// A new record taken down from the console; none when memory for it can't
// be had (then `memoria_esaurita` is set) or when the input ends before the
// record is complete.
std::unique_ptr<persona> registra(bool& memoria_esaurita)
{
    std::unique_ptr<persona> nuova = crea_persona();
    memoria_esaurita = nuova == nullptr;
    if (memoria_esaurita)
        return nullptr;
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

// Records until the final n, in the order of entry; when the input ends,
// a read fails or memory runs out first, the ones that are complete.
// `motivo` says which way it stopped.
std::unique_ptr<persona> prendi_elenco(fine_elenco& motivo)
{
    bool memoria_esaurita = false;
    std::unique_ptr<persona> primo = registra(memoria_esaurita);
    persona* ultimo = primo.get();
    risposta scelta = primo != nullptr ? chiedi_altro_record() : risposta::fine_input;
    while (scelta == risposta::si) {
        std::unique_ptr<persona> nuova = registra(memoria_esaurita);
        if (nuova == nullptr)
            break;
        ultimo->successivo = std::move(nuova);
        ultimo = ultimo->successivo.get();
        scelta = chiedi_altro_record();
    }
    if (scelta == risposta::no)
        motivo = fine_elenco::risposta_no;
    else if (memoria_esaurita)
        motivo = fine_elenco::memoria_esaurita;
    else if (console_in.read_error)
        motivo = fine_elenco::errore_input;
    else
        motivo = fine_elenco::fine_input;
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

// A console line that names the list file.
void scrivi_messaggio(std::string_view prima, const char* nome_file, std::string_view dopo)
{
    write_text(console_out, prima);
    write_text(console_out, nome_file);
    write_text(console_out, dopo);
}

// Set aside when the program starts, not when the list is saved: the save
// must work also once memory has run out.
text_io::Output file_elenco;

// Writes the list to the file, created or emptied only now. When the file
// can't be created or written, the list goes to the console as well, so
// nothing typed is lost. True when the file holds the whole list.
bool salva_elenco(const char* nome_file, const persona* primo)
{
    const int fd = ::open(nome_file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        scrivi_messaggio("Errore: impossibile creare il file ", nome_file, ", ecco l'elenco:\n");
        stampa(console_out, primo);
        return false;
    }
    file_elenco.fd = fd;
    stampa(file_elenco, primo);
    // A write that fails (a full disk, say) shows when the file is closed;
    // the writes after it are dropped.
    if (!text_io::close_output(file_elenco)) {
        scrivi_messaggio("Errore: scrittura del file ", nome_file, " non riuscita, ecco l'elenco:\n");
        stampa(console_out, primo);
        return false;
    }
    return true;
}

// What the console says once the list is saved, up to the file name.
std::string_view conferma(fine_elenco motivo)
{
    switch (motivo) {
    case fine_elenco::risposta_no:
        return "Elenco dei record memorizzato nel file ";
    case fine_elenco::fine_input:
        return "Fine dell'input: i record completi sono stati memorizzati nel file ";
    case fine_elenco::errore_input:
        return "Errore nella lettura dell'input: i record completi sono stati memorizzati nel file ";
    case fine_elenco::memoria_esaurita:
        return "Errore: memoria insufficiente; i record completi sono stati memorizzati nel file ";
    }
    return {};
}

// What the console says when not even the first record is complete; a no
// can't come before it.
std::string_view nessun_record(fine_elenco motivo)
{
    if (motivo == fine_elenco::memoria_esaurita)
        return "Errore: memoria insufficiente.\n";
    if (motivo == fine_elenco::errore_input)
        return "Errore nella lettura dell'input: nessun record completo da memorizzare.\n";
    return "Fine dell'input: nessun record completo da memorizzare.\n";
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

    fine_elenco motivo = fine_elenco::risposta_no;
    std::unique_ptr<persona> primo = prendi_elenco(motivo);
    if (primo == nullptr) {
        write_text(console_out, nessun_record(motivo));
        termina_con_errore();
    }

    const bool salvato = salva_elenco(nome_file, primo.get());
    if (salvato)
        scrivi_messaggio(conferma(motivo), nome_file, " \n");
    libera_elenco(primo);

    const bool console_scritta = text_io::close_output(console_out);
    const bool completo = salvato && motivo == fine_elenco::risposta_no;
    return completo && console_scritta ? EXIT_SUCCESS : EXIT_FAILURE;
}
