// anagrafica: takes down first name, surname and age of one person after
// another, until the user declines another record, then writes the list,
// in the order of entry, to the file named on the command line.
#include <memory>
#include <new>
#include <span>
#include <string_view>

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

// Why the taking down of records stopped.
enum class fine_elenco { risposta_no, fine_input, errore_input, memoria_esaurita };

// The records taken down, in the order of entry, and why it stopped.
struct elenco {
    std::unique_ptr<persona> primo;
    fine_elenco motivo = fine_elenco::risposta_no;
};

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
// before it is complete. Memory that can't be had for it is thrown as
// std::bad_alloc.
std::unique_ptr<persona> registra()
{
    auto nuova = std::make_unique<persona>();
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
// True for s; false for n, and at the end of input.
bool chiedi_altro_record()
{
    write_text(console_out, "Un altro record? [s/n]\n");
    for (;;) {
        const int c = text_io::read_byte(console_in);
        if (c == 's')
            return true;
        if (c == 'n' || c == text_io::end_of_input)
            return false;
    }
}

// Records until the final n; when the input ends, a read fails or memory
// runs out first, the ones that are complete. Why it stopped is decided
// here alone.
elenco prendi_elenco()
{
    elenco lista;
    try {
        lista.primo = registra();
        persona* ultimo = lista.primo.get();
        while (ultimo != nullptr && chiedi_altro_record()) {
            ultimo->successivo = registra();
            ultimo = ultimo->successivo.get();
        }
        if (ultimo != nullptr && !console_in.at_end)
            lista.motivo = fine_elenco::risposta_no;
        else if (console_in.read_error)
            lista.motivo = fine_elenco::errore_input;
        else
            lista.motivo = fine_elenco::fine_input;
    } catch (const std::bad_alloc&) {
        lista.motivo = fine_elenco::memoria_esaurita;
    }
    return lista;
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
    if (!text_io::create_output(file_elenco, nome_file)) {
        scrivi_messaggio("Errore: impossibile creare il file ", nome_file, ", ecco l'elenco:\n");
        stampa(console_out, primo);
        return false;
    }
    stampa(file_elenco, primo);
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
        text_io::fail("\nUsage: anagrafica.x <filename>\n\n");
    const char* nome_file = argv[1];

    elenco lista = prendi_elenco();
    if (lista.primo == nullptr)
        text_io::fail(nessun_record(lista.motivo));

    const bool salvato = salva_elenco(nome_file, lista.primo.get());
    if (salvato)
        scrivi_messaggio(conferma(lista.motivo), nome_file, " \n");
    libera_elenco(lista.primo);
    return text_io::finish(salvato && lista.motivo == fine_elenco::risposta_no);
}
