#include "words.hpp"

#include <csignal>
#include <cstring>
#include <map>

namespace grader {

using harness::ChoiceKind;
using harness::grading::Stopped;
using harness::grading::Unmet;

std::string unmet_words(Unmet unmet)
{
    switch (unmet) {
    case Unmet::no:
        break;
    case Unmet::preload_needs_dynamic_native:
        return "i guasti si iniettano con una libreria precaricata, solo in un programma nativo collegato "
               "dinamicamente";
    case Unmet::memory_of_a_command:
        return "la memoria di un programma avviato con un comando è anche quella del suo interprete";
    case Unmet::command_as_unprivileged:
        return "come root, un comando dato con --run non gira come l'utente senza privilegi: ciò che avvia "
               "potrebbe non essere alla sua portata";
    case Unmet::memcheck_needs_dynamic_native:
        return "valgrind prova solo programmi nativi collegati dinamicamente";
    case Unmet::valgrind_missing:
        return "valgrind non è installato (pacchetto Debian valgrind)";
    case Unmet::valgrind_sanitized:
        return "valgrind non prova i programmi compilati con i sanitizer";
    case Unmet::valgrind_emulated:
        return "valgrind non guarda dentro un programma avviato da un emulatore";
    case Unmet::sanitizer_allocator:
        return "con i sanitizer la memoria non si può limitare né far mancare";
    case Unmet::emulator_address_space:
    case Unmet::emulator_memory:
        return "sotto un emulatore la memoria del programma è anche quella dell'emulatore";
    case Unmet::no_unprivileged_user:
        return "come root, questi casi girano come l'utente senza privilegi 65534, che su questa macchina non "
               "c'è";
    case Unmet::tmp_not_sticky:
        return "come root, questi casi girano come l'utente senza privilegi 65534, ma /tmp non ha i permessi "
               "1777";
    case Unmet::tmp_noexec:
        return "come root, questi casi girano come l'utente senza privilegi 65534, ma /tmp è montato noexec";
    case Unmet::scratch_root_unusable:
        return "come root, questi casi girano come l'utente senza privilegi 65534, ma la cartella di lavoro "
               "in /tmp non si può usare";
    case Unmet::writes_unreachable:
        return "i guasti di scrittura non raggiungono questo programma: le sue scritture non passano dalla "
               "funzione write della libreria";
    case Unmet::reads_unreachable:
        return "i guasti di lettura non raggiungono questo programma: le sue letture non passano dalla "
               "funzione read della libreria";
    case Unmet::closes_unreachable:
        return "i guasti di chiusura non raggiungono questo programma: le sue chiusure non passano dalla "
               "funzione close della libreria";
    case Unmet::user_cannot_reach:
        return "come root, questi casi girano come un utente senza privilegi (65534), che non raggiunge "
               "il programma: la sua cartella e quelle sopra devono essere aperte a tutti";
    }
    return "";
}

std::string kind_words(ChoiceKind kind)
{
    switch (kind) {
    case ChoiceKind::open:
        return "scelta libera";
    case ChoiceKind::mended:
        return "correzione di questo progetto";
    case ChoiceKind::extra:
        return "aggiunta di questo progetto";
    }
    return "";
}

std::string kind_plural(ChoiceKind kind)
{
    switch (kind) {
    case ChoiceKind::open:
        return "libere";
    case ChoiceKind::mended:
        return "correzioni";
    case ChoiceKind::extra:
        return "aggiunte";
    }
    return "";
}

std::string stopped_words(Stopped stopped)
{
    switch (stopped) {
    case Stopped::waiting_for_input:
        return "aspettava dati in ingresso, dopo aver letto tutto quello che gli era stato dato";
    case Stopped::busy:
        return "stava ancora lavorando (occupato a calcolare)";
    case Stopped::asleep:
        return "era fermo senza aspettare l'ingresso (addormentato)";
    case Stopped::no:
        break;
    }
    return "";
}

std::string signal_words(int signal)
{
    const char* name = ::sigabbrev_np(signal);
    std::string words = name != nullptr ? "SIG" + std::string(name) : "segnale " + std::to_string(signal);
    switch (signal) {
    case SIGSEGV:
        return words + ": accesso a memoria non valida";
    case SIGABRT:
        return words + ": interrotto dal programma stesso (abort)";
    case SIGFPE:
        return words + ": errore aritmetico, per esempio una divisione intera per zero";
    case SIGBUS:
        return words + ": accesso a memoria non valida (errore di bus)";
    case SIGILL:
        return words + ": istruzione non valida";
    case SIGPIPE:
        return words + ": scrittura su una pipe che nessuno legge più";
    case SIGXFSZ:
        return words + ": un file ha superato la dimensione massima concessa";
    case SIGXCPU:
        return words + ": ha superato il tempo di processore concesso";
    case SIGKILL:
        return words + ": ucciso";
    default:
        return words;
    }
}

std::string label_words(const std::string& label)
{
    static const std::map<std::string, std::string> words = {
        {"standard output", "uscita standard"},
        {"standard error", "errore standard"},
        {"screen", "schermo"},
        {"exit status", "stato di uscita"},
        {"memcheck", "memcheck (valgrind): errori di memoria"},
        {"memcheck leaks", "memcheck (valgrind): memoria non restituita"},
        {"files", "file lasciati"},
        {"end of the run", "fine dell'esecuzione"},
        {"time limit", "tempo massimo"},
        {"peak memory", "memoria di picco"},
        {"program", "programma"},
        {"prompt", "prompt"},
        {"left unread", "input lasciato da leggere"},
    };
    if (const auto found = words.find(label); found != words.end())
        return found->second;
    if (label.starts_with("file "))
        return "file " + label.substr(5);
    if (label.starts_with("mode of "))
        return "permessi di " + label.substr(8);
    return label;
}

}  // namespace grader
