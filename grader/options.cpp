/*
 * Turns the command line into an Options in one pass from left to right, setting operands aside
 * until the end because their meaning depends on whether --class was given anywhere. Each option
 * takes its value through take_value or refuses one through no_value, so "--name=value" and
 * "--name value" work alike. Once the pass is over, the checks that involve several options run
 * and the defaults are filled in. A command line that breaks these rules ends in a UsageError,
 * whose message main prints.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unistd.h>

#include "programs.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

// "girandix" or "girandix.x": the name the cases know, or "".
std::string program_named(const std::string& word)
{
    // Both spellings give the table's own one, so the rest of the program compares names without
    // caring how they were typed.
    for (const std::string_view name : harness::program_names)
        if (word == name || word + ".x" == name)
            return std::string(name);
    return "";
}

// Accepts what strtod reads to the last character, above 0 and up to 1000: "1.5" passes, "2x"
// leaves an "x" unread and is refused.
double positive_number(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as !(value > 0) so that NaN, for which every comparison is false, is refused too;
    // infinity falls to the upper limit.
    if (text.empty() || *end != '\0' || !(value > 0) || value > 1000)
        throw UsageError(option + " vuole un numero maggiore di zero, non «" + text + "»");
    return value;
}

}  // namespace

std::string usage_text()
{
    return "Uso: verifica-programmi [OPZIONE]... [CARTELLA [PROGRAMMA]...]\n"
           "  o: verifica-programmi --class CLASSE [OPZIONE]... [PROGRAMMA]...\n"
           "Prova i programmi della CARTELLA (quella corrente se non è data) con i casi di prova\n"
           "di questo progetto e mostra ogni byte che differisce; con --class, quelli di ogni\n"
           "cartella della CLASSE, una per studente, e una tabella della classe.\n"
           "\n"
           "  --run NOME=COMANDO  il programma NOME si avvia con COMANDO (per esempio\n"
           "                      --run stringa.x='python3 stringa.py')\n"
           "  --extra             mostra anche le scelte di questo progetto, per intero\n"
           "  --strict            conta anche le scelte di questo progetto\n"
           "  --ascii             solo caratteri ASCII nel resoconto\n"
           "  --junit FILE        scrive anche un resoconto JUnit XML in FILE\n"
           "  --keep              tiene le cartelle dei casi non superati\n"
           "  --time-scale X      moltiplica per X ogni tempo massimo\n"
           "  --long              anche i casi lenti (i file da un gibibyte, i dieci milioni di valori)\n"
           "  --cases MODELLI     solo i casi il cui nome corrisponde a uno dei MODELLI, separati da :\n"
           "                      (* per qualunque testo; un - davanti esclude, come in --cases "
           "'*Dialogue*')\n"
           "  --jobs N            N casi alla volta (predefinito: due più dei processori)\n"
           "  --no-isolation      i programmi girano fuori da ogni sandbox, con i permessi di chi\n"
           "                      prova: solo per i propri programmi\n"
           "  --class CLASSE      prova ogni cartella della CLASSE come quella di uno studente\n"
           "  --output-dir DIR    con --class: il resoconto di ogni studente in DIR (predefinita:\n"
           "                      una cartella nuova accanto alla CLASSE, CLASSE-resoconti)\n"
           "  --csv FILE          con --class: una riga per studente e programma in FILE (CSV)\n"
           "  --html FILE         con --class: la tabella e ogni differenza in una pagina HTML\n"
           "  --help              mostra questo aiuto\n"
           "\n"
           "Stato di uscita: 0 se ogni caso richiesto è superato, 1 se un caso richiesto non lo è\n"
           "o manca un programma chiesto (a uno studente almeno, con --class), 2 se la verifica\n"
           "stessa non si può fare.\n";
}

// When an option with a single value is repeated the last one wins, and so does the last --run for
// the same program; --cases patterns add up instead.
Options parse_options(const std::vector<std::string>& args)
{
    Options options;
    std::vector<std::string> operands;
    bool only_operands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because the part from "=" on may be cut off below.
        std::string arg = args[i];
        // An empty argument and a lone "-" count as operands, as does everything after "--".
        if (only_operands || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_operands = true;
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first "=" alone, so "--run=stringa.x=python3 s.py" leaves "--run" with the
        // value "stringa.x=python3 s.py".
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        // Moves i past the value when it is a separate argument, so an option must call this once
        // at most. The next argument is taken even if it starts with "-", which lets a pattern
        // that excludes follow --cases.
        const auto take_value = [&]() {
            if (value)
                return *value;
            if (i + 1 == args.size())
                throw UsageError("all'opzione " + arg + " manca il suo valore");
            return args[++i];
        };
        // Refuses "--extra=1" instead of silently dropping the "1".
        const auto no_value = [&]() {
            if (value)
                throw UsageError("l'opzione " + arg + " non vuole un valore");
        };
        if (arg == "--run") {
            const std::string run = take_value();
            const std::size_t equals = run.find('=');
            const std::string name = equals == std::string::npos ? "" : program_named(run.substr(0, equals));
            // A missing "=" already leaves name empty, so equals is a real position wherever it is
            // used after that test. "stringa.x=" is refused for its empty command.
            if (name.empty() || equals + 1 == run.size())
                throw UsageError("--run vuole NOME=COMANDO, con NOME uno dei sei programmi, non «" + run +
                                 "»");
            options.run[name] = run.substr(equals + 1);
        } else if (arg == "--extra") {
            no_value();
            options.extra = true;
        } else if (arg == "--strict") {
            no_value();
            options.strict = true;
        } else if (arg == "--ascii") {
            no_value();
            options.ascii = true;
        } else if (arg == "--junit") {
            options.junit = take_value();
        } else if (arg == "--keep") {
            no_value();
            options.keep = true;
        } else if (arg == "--time-scale") {
            options.time_scale = positive_number(arg, take_value());
        } else if (arg == "--long") {
            no_value();
            options.long_cases = true;
        } else if (arg == "--cases") {
            const std::string patterns = take_value();
            std::size_t from = 0;
            // Pushes the piece before each colon, and the line after the loop pushes the last one:
            // "a:b" gives "a" and "b", and "a" alone never enters the loop. Empty pieces are kept,
            // and it is an error only if the whole list is empty pieces.
            for (std::size_t end; (end = patterns.find(':', from)) != std::string::npos; from = end + 1)
                options.case_patterns.push_back(patterns.substr(from, end - from));
            options.case_patterns.push_back(patterns.substr(from));
            if (std::all_of(options.case_patterns.begin(), options.case_patterns.end(),
                            [](const std::string& pattern) { return pattern.empty(); }))
                throw UsageError("--cases vuole almeno un modello");
        } else if (arg == "--jobs") {
            const double jobs = positive_number(arg, take_value());
            // positive_number stops at 1000, so the cast cannot overflow. Both 2.5 and 0.5 differ
            // from their truncated values and are refused, which leaves 0 to mean that --jobs was
            // not given.
            if (jobs != static_cast<int>(jobs))
                throw UsageError("--jobs vuole un numero intero");
            options.jobs = static_cast<int>(jobs);
        } else if (arg == "--help") {
            no_value();
            options.help = true;
        } else if (arg == "--version") {
            no_value();
            options.version = true;
        } else if (arg == "--no-isolation") {
            no_value();
            options.no_isolation = true;
        } else if (arg == "--class") {
            options.class_folder = take_value();
        } else if (arg == "--output-dir") {
            options.output_dir = take_value();
        } else if (arg == "--csv") {
            options.csv = take_value();
        } else if (arg == "--html") {
            options.html = take_value();
        } else if (arg == "--lavoro-interno") {
            // This option and the three after it are internal and do not appear in the usage text.
            options.worker_cases = take_value();
        } else if (arg == "--isolamento-interno") {
            options.worker_isolation = take_value();
        } else if (arg == "--utente-interno") {
            options.worker_user = static_cast<unsigned>(std::stoul(take_value()));
        } else if (arg == "--cartella-interna") {
            options.folder = take_value();
        } else {
            throw UsageError("opzione sconosciuta: " + arg);
        }
    }
    // Checked after the loop, so --csv may come before --class.
    if (!options.class_folder && (options.output_dir || options.csv || options.html))
        throw UsageError("--output-dir, --csv e --html valgono solo con --class");
    // A class has no one folder: every operand names a program.
    if (options.class_folder)
        operands.insert(operands.begin(), "");
    // The first operand is the folder and the rest are programs. With --class the empty string put
    // in front fills the folder's place, so the loop can start at 1 in both cases.
    if (!operands.empty()) {
        // The placeholder must not reach options.folder, which --cartella-interna may have set.
        // Without --class, an operand replaces that folder.
        if (!options.class_folder)
            options.folder = operands.front();
        for (std::size_t i = 1; i < operands.size(); ++i) {
            const std::string name = program_named(operands[i]);
            if (name.empty())
                throw UsageError("«" + operands[i] + "» non è uno dei sei programmi");
            options.programs.push_back(name);
        }
    }
    // Runs for a class as well, so programs is not left empty in either way of grading.
    if (options.programs.empty())
        options.programs.assign(harness::program_names.begin(), harness::program_names.end());
    return options;
}

}  // namespace grader
