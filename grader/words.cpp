/*
 * Turns the facts of a graded case, held as enum values, numbers and names, into short Italian
 * phrases, and hands them back as strings without printing anything. Most functions are one switch
 * over an enum, where a value that needs no words leaves the switch and comes back as an empty
 * string. The functions keep no state between calls, so they may be called in any order.
 * value_words and condition_words share the small formatters of the unnamed namespace, so that a
 * number, a size or a set of permission bits reads the same in both.
 */
#include "words.hpp"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace grader {

using harness::ChoiceKind;
using harness::grading::Compared;
using harness::grading::InputKind;
using harness::grading::Note;
using harness::grading::Stopped;
using harness::grading::Unmet;
using Kind = harness::grading::Value::Kind;

// Gives one fixed sentence for each reason, with no number or name from the case put into it.
// Unmet::no means that nothing stood in the way and gives an empty string.
std::string unmet_words(Unmet unmet)
{
    // There is no default label, so a compiler that warns of unhandled enumerators can point at a
    // new reason left without words. A default would silence that warning.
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
    // Two separate reasons share one sentence: under an emulator, a limit on the address space and
    // a measure of the memory both take in the emulator itself.
    case Unmet::emulator_address_space:
    case Unmet::emulator_memory:
        return "sotto un emulatore la memoria del programma è anche quella dell'emulatore";
    // The number 65534 is part of the text here and in the three cases below, not read from a
    // setting, so the four sentences must change together if that user does.
    case Unmet::no_unprivileged_user:
        return "come root, questi casi girano come l'utente senza privilegi 65534, che su questa macchina "
               "non "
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
    case Unmet::no_terminal:
        return "qui non si può avere un terminale (pseudo-terminale)";
    case Unmet::user_cannot_reach:
        return "come root, questi casi girano come un utente senza privilegi, che non raggiunge il "
               "programma: la sua cartella e quelle sopra devono essere aperte a tutti";
    }
    // Reached by Unmet::no, and by a number cast to the enum that matches no enumerator. Without
    // this return the latter would run off the end of a function that must return a string.
    return "";
}

// Reads only the fields that belong to the outcome: waited_seconds when the trial was too slow,
// signal and exit_status when it failed. A sandbox that starts needs no words and gives an empty
// string.
std::string sandbox_words(const harness::isolation::SandboxTrial& trial)
{
    using Outcome = harness::isolation::SandboxTrial::Outcome;
    switch (trial.outcome) {
    case Outcome::starts:
        break;
    case Outcome::missing:
        return "bubblewrap (bwrap) non c'è";
    case Outcome::too_slow:
        return "bubblewrap non ha avviato un programma di prova entro " +
               std::to_string(trial.waited_seconds) + " secondi";
    // A signal other than 0 wins over the exit status, which is then not shown. With signal 9 the
    // brackets hold "terminato dal segnale 9"; with signal 0 and exit status 1 they hold "esce con
    // stato 1".
    case Outcome::fails:
        return "bubblewrap non riesce ad avviare un programma qui (" +
               (trial.signal != 0 ? "terminato dal segnale " + std::to_string(trial.signal)
                                  : "esce con stato " + std::to_string(trial.exit_status)) +
               ")";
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

// Only the number passed picks singular or plural, never the total. Exactly 1 takes the singular,
// and 0 takes the plural: "0 casi richiesti superati su 7".
std::string required_passed_words(int passed, int total)
{
    return std::to_string(passed) +
           (passed == 1 ? " caso richiesto superato su " : " casi richiesti superati su ") +
           std::to_string(total);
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

// Stopped::no, a run that was not stopped, gives an empty string.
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

// Builds the name first, then adds a meaning for the signals listed. SIGTERM is not among them, so
// it comes back as "SIGTERM" alone.
std::string signal_words(int signal)
{
    // sigabbrev_np gives the name without its "SIG" prefix, or null for a number it has no name
    // for. The null test must come before the std::string is built, since building one from a null
    // pointer is undefined.
    const char* name = ::sigabbrev_np(signal);
    std::string words = name != nullptr ? "SIG" + std::string(name) : "segnale " + std::to_string(signal);
    // The signal is a plain int and not an enum, so this switch needs its default: a number
    // without a meaning here still returns its name or "segnale N".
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

// Only a file's content and its permissions put label.subject into the words; the other labels
// have fixed text and ignore it.
std::string label_words(const Label& label)
{
    switch (label.compared) {
    case Compared::standard_output:
        return "uscita standard";
    case Compared::screen:
        return "schermo";
    case Compared::standard_error:
        return "errore standard";
    case Compared::exit_status:
        return "stato di uscita";
    case Compared::end_of_run:
        return "fine dell'esecuzione";
    case Compared::time_limit:
        return "tempo massimo";
    case Compared::prompt:
        return "prompt";
    case Compared::files:
        return "file lasciati";
    case Compared::file:
        return "file " + label.subject;
    case Compared::file_mode:
        return "permessi di " + label.subject;
    case Compared::memory_errors:
        return "memcheck (valgrind): errori di memoria";
    case Compared::memory_not_given_back:
        return "memcheck (valgrind): memoria non restituita";
    case Compared::peak_memory:
        return "memoria di picco";
    case Compared::input_left_unread:
        return "input lasciato da leggere";
    case Compared::program:
        return "programma";
    }
    return "";
}

namespace {

// The parameter is unsigned, so a negative argument would be converted and come out as a huge
// number.
std::string number(std::uint64_t n)
{
    return std::to_string(n);
}

// A duration to the tenth of a second, with a decimal comma.
std::string seconds(std::uint64_t milliseconds)
{
    // Adding 50 before the division rounds to the nearest tenth, halves upwards: 1249 ms gives 12
    // tenths, "1,2 s", and 1250 ms gives 13, "1,3 s". Rounding before the split lets the carry
    // reach the seconds: 9960 ms gives 100 tenths, "10,0 s". Anything under 50 ms shows as "0,0
    // s".
    const std::uint64_t tenths = (milliseconds + 50) / 100;
    return number(tenths / 10) + "," + number(tenths % 10) + " s";
}

// Keeps the low twelve bits, the permissions with setuid, setgid and sticky, and drops the file
// type above them: 0100644 becomes "0644". Twelve bits are at most four octal digits, so the
// buffer has room to spare, and smaller values are padded with zeros: 022 becomes "0022".
std::string octal(std::uint64_t bits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(bits & 07777U));
    return text;
}

// The shift divides by 1048576 and drops the remainder: 1572864 bytes read as "1 MiB", and
// anything below one MiB as "0 MiB".
std::string mib(std::uint64_t bytes)
{
    return number(bytes >> 20) + " MiB";
}

// The blank and the brackets are part of the result, so the caller can append it directly. A
// signal without a name adds nothing at all, not an empty pair of brackets.
std::string signal_abbreviation(std::uint64_t signal)
{
    const char* name = ::sigabbrev_np(static_cast<int>(signal));
    return name != nullptr ? " (" + std::string(name) + ")" : "";
}

}  // namespace

// The kind decides which of text, number and other are read, and in what unit. Text is passed on
// as it stands, so an empty text gives an empty string here too.
std::string value_words(const Label& label, const Value& value)
{
    // Only signalled and timed_out look at this. A run ended that way has no exit status, so under
    // that label the words begin with "nessuno"; under any other label they tell how the run
    // ended.
    const bool of_a_status = label.compared == Compared::exit_status;
    switch (value.kind) {
    case Kind::bytes:
    case Kind::shown:
    case Kind::name:
        return value.text;
    case Kind::missing:
        return "mancante";
    case Kind::status:
        return number(value.number);
    case Kind::any_failure:
        return "diverso da 0";
    case Kind::signalled:
        return of_a_status
                   ? "nessuno: terminato dal segnale " + number(value.number)
                   : "terminata dal segnale " + number(value.number) + signal_abbreviation(value.number);
    case Kind::timed_out:
        return of_a_status ? "nessuno: fermato dopo il tempo massimo" : "non finita entro il tempo massimo";
    case Kind::ended:
        return "finita da sé";
    case Kind::ended_not_killed:
        return "finita da sé, non da un segnale";
    case Kind::within:
        return "entro " + seconds(value.number);
    case Kind::duration:
        return seconds(value.number);
    case Kind::names:
        // The first character of a text that is not empty is dropped without a look at it, so
        // whoever fills the text must put one character ahead of the first name. The empty test
        // has to come first, because substr(1) on an empty string throws std::out_of_range.
        return value.text.empty() ? "(nessuno)" : value.text.substr(1);
    case Kind::mode:
        return octal(value.number);
    case Kind::no_file:
        return "nessun file";
    case Kind::byte_count:
        return number(value.number) + " byte";
    case Kind::list_up_to:
        return number(value.number) + " byte, fino a " + number(value.other);
    case Kind::kib:
        return number(value.number) + " KiB";
    case Kind::below_kib:
        return "meno di " + number(value.number) + " KiB";
    case Kind::below_mib:
        return "meno di " + number(value.number) + " MiB";
    case Kind::records:
        return number(value.number) + " record";
    case Kind::more_records_than:
        return "più di " + number(value.number) + " record prima della fine della memoria";
    case Kind::no_memory_errors:
        return "nessun errore";
    case Kind::memcheck_status:
        return "stato " + number(value.number);
    case Kind::no_blocks_lost:
        return "nessun blocco";
    case Kind::none_longer_than:
        return "nessun nome o cognome oltre " + number(value.number) + " byte";
    case Kind::none:
        return "nessuno";
    case Kind::numbered_message:
        // The doubled backslash prints a backslash and an n, not a real line end, so the phrase
        // stays on one line.
        return value.text + "N\\n, N da 1 in su";
    case Kind::drawn_elements:
        return number(value.number) + " elementi, le estrazioni di rand";
    case Kind::elements:
        return number(value.number) + " elementi";
    case Kind::element_apart:
        // Here number is the element's position, text the value found there, and other the value
        // that rand gives.
        return "l'elemento " + number(value.number) + " è " + value.text + ", rand dà " + number(value.other);
    case Kind::no_matrix:
        return "nessuna matrice stampata";
    case Kind::pass_of_one:
        return "un passo di ordine 1 con l'elemento " + number(value.number);
    case Kind::result_line:
        return "un risultato di " + number(value.number) + " byte e il suo a capo";
    case Kind::no_result_line:
        return "nessuna riga del risultato";
    }
    return "";
}

std::string note_words(const Check& check)
{
    // A stalled question takes precedence over the note, which is then not shown. Steps count from
    // 0 and a negative one means that none stalled, so step 0 is told as "la domanda 1".
    if (check.label.compared == Compared::prompt && check.stalled_step >= 0)
        return "la domanda " + std::to_string(check.stalled_step + 1) +
               " non è arrivata prima che il programma aspettasse la risposta";
    switch (check.note) {
    case Note::none:
        break;
    case Note::draws_of_rand:
        return "i valori casuali vengono dalle prime estrazioni di rand mai inizializzato (glibc: "
               "1804289383, "
               "846930886, 1681692777, ...), ciascuno floor(r / 2147483647 × R)";
    case Note::extended_precision:
        return "floor(r / 2147483647.0 × R) con quoziente e prodotto in precisione estesa (significando di "
               "64 "
               "bit), poi arrotondato a double: in double semplice verrebbe 1801809064";
    case Note::nan_sign:
        return "0/0 in singola precisione è un NaN con il bit del segno, che \"%f\" scrive -nan";
    case Note::single_rounding:
        return "ogni addizione arrotondata una volta alla singola precisione";
    case Note::single_precision:
        return "la media in singola precisione: ogni addizione e la divisione arrotondate una volta al float "
               "più vicino";
    case Note::open_stretch:
        return "confrontato senza il tratto che è la scelta " + check.open_choice + ": il resto è richiesto";
    case Note::allowed_form:
        return "una delle forme che il resto richiesto ammette";
    }
    return "";
}

// An input of plain bytes is the ordinary case and gives an empty string. Only the two file kinds
// read input_path.
std::string input_words(const Given& given)
{
    switch (given.input_kind) {
    case InputKind::bytes:
        break;
    case InputKind::kept_open:
        return "una pipe che resta aperta dopo questi byte";
    case InputKind::resetting:
        return "una connessione che, letti questi byte, dà un errore di lettura";
    case InputKind::closed:
        return "chiuso";
    case InputKind::file:
        return "il file " + given.input_path;
    case InputKind::write_only_file:
        return "il file " + given.input_path + ", aperto solo in scrittura";
    case InputKind::descriptor:
        return "un descrittore già aperto dal caso: un file condiviso da più programmi, o un terminale";
    case InputKind::terminal_answers:
        return "un terminale: ogni risposta scritta solo quando la sua domanda è sullo schermo";
    case InputKind::pipe_answers:
        return "una pipe: ogni risposta scritta solo quando la sua domanda è arrivata";
    }
    return "";
}

// Conditions are independent, so several lines may come back, in the order of the tests below, or
// an empty list when none applies.
std::vector<std::string> condition_words(const Given& given, bool output_too)
{
    const harness::grading::Conditions& run = given.conditions;
    std::vector<std::string> lines;
    if (output_too && run.output_closed)
        lines.emplace_back("standard output chiuso");
    if (output_too && !run.output_path.empty())
        lines.push_back("standard output su " + run.output_path);
    // Tests whether a limit was set, not its size: a limit of 0 still gets its line.
    if (run.address_space_limit)
        lines.push_back("spazio di indirizzamento limitato a " + mib(*run.address_space_limit));
    // Given in bytes, since mib would show a small limit such as 4096 as "0 MiB".
    if (run.file_size_limit)
        lines.push_back("file limitati a " + number(*run.file_size_limit) + " byte");
    if (run.stack_limit)
        lines.push_back("stack limitato a " + mib(*run.stack_limit));
    // Present and 0 differ here as well: a umask of 0 is reported as "umask 0000", while one that
    // was not set adds no line.
    if (run.umask)
        lines.push_back("umask " + octal(*run.umask));
    if (run.unprivileged)
        lines.emplace_back("eseguito come un utente senza privilegi");
    if (run.input_open_after)
        lines.emplace_back("l'input resta aperto dopo l'ultima risposta");
    // Unlike the limits above, this is a plain number in which 0 means that the folder did not
    // outgrow its bound.
    if (run.folder_grew_past != 0)
        lines.push_back("la cartella del caso, con la sua /tmp, è cresciuta di più di " +
                        mib(run.folder_grew_past) + ": il caso è stato fermato");
    // One line for each cut file, with its full size in exact bytes and the part compared in whole
    // MiB: 73400320 bytes, of which 67108864 are compared, read as "73400320 byte" and "64 MiB".
    for (const auto& [name, cut] : run.cut_files)
        lines.push_back("il file " + name + " è di " + number(cut.size) +
                        " byte: se ne confrontano solo i primi " + mib(cut.compared));
    if (run.under_memcheck)
        lines.emplace_back("eseguito sotto valgrind --tool=memcheck --leak-check=full");
    if (run.read_only_folder)
        lines.emplace_back("la cartella chiusa/ esiste, leggibile da tutti e non scrivibile");
    return lines;
}

}  // namespace grader
