// verifica-programmi on a folder of six programs written as a learner
// writes them: plain C with printf, scanf, fopen and getc, following the
// steps that each program is asked for, with nothing mended. The grader
// must pass them, and the table below says which of this project's own
// choices they pass. Then on copies of that folder, each with one change
// to one program's source, compiled here: each must fail required cases of
// that program alone, and say why.
#include <fstream>
#include <set>
#include <sstream>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "faithful_copies.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;
using faithful_copies::contents;
using faithful_copies::light_cases;
using faithful_copies::source_of;

const std::string grader = GRADER;
const fs::path faithful_folder = FAITHFUL_FOLDER;

// --- What the grader says -------------------------------------------------

// One <testcase> of the grader's JUnit file.
struct Verdict {
    std::string classname;  // the program and the class: girandix.x.required, girandix.x.extra
    std::string name;
    bool failed = false;
    bool skipped = false;
    std::string failure{};  // the failure's message, then its text
};

std::string unescaped(std::string_view text)
{
    static const std::vector<std::pair<std::string_view, char>> entities = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string plain;
    for (std::size_t at = 0; at < text.size();) {
        const auto entity = std::find_if(entities.begin(), entities.end(),
                                         [&](const auto& e) { return text.substr(at).starts_with(e.first); });
        if (entity != entities.end()) {
            plain += entity->second;
            at += entity->first.size();
        } else {
            plain += text[at++];
        }
    }
    return plain;
}

// The value of attribute `name` in the tag `tag`, or "".
std::string attribute(std::string_view tag, std::string_view name)
{
    std::string lead = " ";
    lead.append(name).append("=\"");
    const std::size_t at = tag.find(lead);
    if (at == std::string_view::npos)
        return "";
    const std::size_t from = at + lead.size();
    return unescaped(tag.substr(from, tag.find('"', from) - from));
}

std::vector<Verdict> verdicts_in(std::string_view xml)
{
    std::vector<Verdict> verdicts;
    for (std::size_t at = xml.find("<testcase "); at != std::string_view::npos;
         at = xml.find("<testcase ", at + 1)) {
        const std::size_t tag_end = xml.find('>', at);
        if (tag_end == std::string_view::npos)
            break;
        const std::string_view tag = xml.substr(at, tag_end - at);
        Verdict verdict{.classname = attribute(tag, "classname"), .name = attribute(tag, "name")};
        if (!tag.ends_with("/")) {
            const std::size_t end = std::min(xml.find("</testcase>", tag_end), xml.size());
            const std::string_view inner = xml.substr(tag_end + 1, end - tag_end - 1);
            verdict.skipped = inner.find("<skipped ") != std::string_view::npos;
            if (const std::size_t failure = inner.find("<failure "); failure != std::string_view::npos) {
                verdict.failed = true;
                const std::size_t body = inner.find('>', failure);
                const std::size_t body_end = inner.find("</failure>", body);
                verdict.failure = attribute(inner.substr(failure, body - failure), "message") + "\n" +
                                  unescaped(inner.substr(body + 1, body_end - body - 1));
            }
        }
        verdicts.push_back(verdict);
    }
    return verdicts;
}

struct Graded {
    Outcome outcome;
    std::vector<Verdict> verdicts;
};

// The grader's verdict on a folder; its JUnit file and its report are
// kept as `name`.xml and `name`.txt for CI to check and show again.
Graded grade(std::vector<std::string> args, const std::string& name)
{
    const ScratchFolder output;
    const fs::path junit = output.path / "verifica.xml";
    args.insert(args.begin(), {"--extra", "--junit", junit.string()});
    Graded graded;
    graded.outcome = run(grader, harness::Run{.args = args, .timeout = 800s});
    const std::string xml = contents(junit);
    graded.verdicts = verdicts_in(xml);
    fs::create_directories(JUNIT_DIR);
    std::ofstream(fs::path(JUNIT_DIR) / (name + ".xml"), std::ios::binary) << xml;
    std::ofstream(fs::path(JUNIT_DIR) / (name + ".txt"), std::ios::binary) << graded.outcome.out;
    return graded;
}

// A failing choice as the report names it: its program, its key and the
// words of its kind.
struct FailingChoice {
    std::string program;
    std::string key;
    std::string kind;
    auto operator<=>(const FailingChoice&) const = default;
};

// The kinds as the report words them, and as README.md does.
const std::vector<std::pair<std::string, std::string>> kind_words = {
    {"scelta libera", "open"},
    {"correzione di questo progetto", "mended"},
    {"aggiunta di questo progetto", "extra"}};

// The choices that fail, from the report: each failing case is headed
// "  KIND OF FAILURE (KIND: KEY, KEY; KIND: KEY): CASE", under the line of
// its program, "PROGRAM.x: ...".
std::set<FailingChoice> failing_choices(const std::string& report)
{
    std::set<FailingChoice> failing;
    std::istringstream lines(report);
    std::string program;
    for (std::string line; std::getline(lines, line);) {
        if (const std::size_t colon = line.find(".x: "); colon != std::string::npos && !line.starts_with(" "))
            program = line.substr(0, colon + 2);
        if (!line.starts_with("  ") || line.starts_with("   "))
            continue;
        const std::size_t open = line.find(" (");
        const std::size_t end = line.find("): ", open);
        if (open == std::string::npos || end == std::string::npos)
            continue;
        std::istringstream groups(line.substr(open + 2, end - open - 2));
        for (std::string group; std::getline(groups, group, ';');) {
            group = group.substr(group.find_first_not_of(' '));
            const auto kind = std::find_if(kind_words.begin(), kind_words.end(), [&](const auto& words) {
                return group.starts_with(words.first + ": ");
            });
            if (kind == kind_words.end())
                continue;
            std::istringstream keys(group.substr(kind->first.size() + 2));
            for (std::string key; std::getline(keys, key, ',');)
                failing.insert({program, key.substr(key.find_first_not_of(' ')), kind->second});
        }
    }
    return failing;
}

// The keys of README.md's Choices: each entry starts "- **`key`**".
std::set<std::string> readme_keys()
{
    const std::string readme = contents(SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("\n## Choices\n");
    const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
    std::set<std::string> keys;
    const std::string opening = "\n- **`";
    for (std::size_t at = section.find(opening); at != std::string::npos; at = section.find(opening, at)) {
        at += opening.size();
        keys.insert(section.substr(at, section.find("`**", at) - at));
    }
    return keys;
}

// --- The faithful folder --------------------------------------------------

// Each choice of README.md, and the faithful programs that fail it: where
// they do something else that is just as right. A choice that none of
// them fails is either what the plain program does anyway or one that no
// case of theirs reaches. `kind` is the README's: open, mended or extra.
struct ChoiceRow {
    std::string key;
    std::string kind;
    std::set<std::string> failed_by{};
};

const std::vector<ChoiceRow> choice_rows = {
    // Every program
    {.key = "exit-status", .kind = "open"},
    {.key = "prompts-through-pipes",
     .kind = "extra",
     .failed_by = {"girandix.x", "anagrafica.x", "genvalori.x", "valmedio.x"}},
    {.key = "short-writes", .kind = "extra"},
    {.key = "standard-output-fails",
     .kind = "extra",
     .failed_by = {"girandix.x", "stringa.x", "anagrafica.x", "genvalori.x", "valmedio.x", "sillabix.x"}},
    {.key = "numbers-beyond-int", .kind = "open"},
    {.key = "shared-answers", .kind = "extra", .failed_by = {"girandix.x"}},
    {.key = "memcheck", .kind = "extra", .failed_by = {"anagrafica.x", "sillabix.x"}},
    {.key = "peak-memory", .kind = "extra"},
    {.key = "time-limits", .kind = "extra"},
    // girandix.x
    {.key = "girandix.range-kept", .kind = "open"},
    {.key = "girandix.exit-status", .kind = "open"},
    {.key = "girandix.lost-console", .kind = "extra", .failed_by = {"girandix.x"}},
    {.key = "girandix.read-error", .kind = "mended", .failed_by = {"girandix.x"}},
    // stringa.x
    {.key = "stringa.no-separator", .kind = "open", .failed_by = {"stringa.x"}},
    {.key = "stringa.no-line-end", .kind = "open"},
    {.key = "stringa.fields-too-long", .kind = "open", .failed_by = {"stringa.x"}},
    {.key = "stringa.cannot-open", .kind = "open", .failed_by = {"stringa.x"}},
    {.key = "stringa.read-error", .kind = "open", .failed_by = {"stringa.x"}},
    // anagrafica.x
    {.key = "anagrafica.long-words", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.age-not-a-number", .kind = "open"},
    {.key = "anagrafica.input-ends", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.nothing-to-save", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.read-error", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.cannot-create", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.write-fails", .kind = "mended", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.out-of-memory", .kind = "open", .failed_by = {"anagrafica.x"}},
    {.key = "anagrafica.records-released", .kind = "extra"},
    // genvalori.x and valmedio.x
    {.key = "number-lists.no-number", .kind = "open"},
    {.key = "number-lists.read-error", .kind = "mended", .failed_by = {"genvalori.x", "valmedio.x"}},
    {.key = "number-lists.cannot-create", .kind = "open", .failed_by = {"genvalori.x", "valmedio.x"}},
    {.key = "number-lists.write-fails", .kind = "mended", .failed_by = {"genvalori.x", "valmedio.x"}},
    {.key = "valmedio.short-source", .kind = "open", .failed_by = {"valmedio.x"}},
    {.key = "valmedio.out-of-memory", .kind = "open", .failed_by = {"valmedio.x"}},
    {.key = "valmedio.cannot-open", .kind = "mended", .failed_by = {"valmedio.x"}},
    {.key = "valmedio.source-read-error", .kind = "mended", .failed_by = {"valmedio.x"}},
    // sillabix.x
    {.key = "sillabix.out-of-memory", .kind = "open", .failed_by = {"sillabix.x"}},
};

TEST(FaithfulFolder, PassesEveryRequiredCaseAndTheChoicesOfTheTable)
{
    const Graded graded = grade({faithful_folder.string()}, "faithful");
    EXPECT_EQ(graded.outcome.exit_status, 0) << graded.outcome.out;
    EXPECT_BYTES("", graded.outcome.err);
    std::set<std::string> graded_programs;
    for (const Verdict& verdict : graded.verdicts) {
        graded_programs.insert(verdict.classname.substr(0, verdict.classname.rfind('.')));
        if (verdict.classname.ends_with(".required")) {
            EXPECT_FALSE(verdict.failed)
                << verdict.classname << " " << verdict.name << ": " << verdict.failure;
        }
    }
    EXPECT_EQ(graded_programs.size(), 6u);

    const std::set<FailingChoice> failing = failing_choices(graded.outcome.out);
    std::set<std::string> known;
    for (const ChoiceRow& row : choice_rows) {
        known.insert(row.key);
        std::set<std::string> failed_by;
        for (const FailingChoice& choice : failing)
            if (choice.key == row.key) {
                failed_by.insert(choice.program);
                EXPECT_EQ(choice.kind, row.kind) << "the kind the report gives " << row.key;
            }
        EXPECT_EQ(failed_by, row.failed_by) << "the faithful programs that fail the choice " << row.key;
    }
    for (const FailingChoice& choice : failing)
        EXPECT_TRUE(known.contains(choice.key))
            << choice.program << " fails " << choice.key << ", a choice the table does not know";
}

TEST(FaithfulFolder, TheTableHasARowForEveryChoiceOfTheReadme)
{
    std::set<std::string> keys;
    for (const ChoiceRow& row : choice_rows)
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " twice";
    EXPECT_EQ(keys, readme_keys());
}

// --- Broken copies of it --------------------------------------------------

// One change to one faithful program: `find` replaced by `replace` in its
// source, where it occurs once (or, with `everywhere`, at every place).
// The grader must fail required cases of that program, of no other, and
// one of those failures must say `says` (as the JUnit file shows it: a
// blank as ·, a line end as ↵).
// The cases a row grades: all but the slowest, which no row's fault needs,
// unless it names its own.

struct FaultRow {
    std::string name;
    std::string program;
    std::string find;
    std::string replace;
    std::string says;
    bool everywhere = false;
    std::vector<std::string> options{};  // the grader's, before the folder
    std::string cases{light_cases};      // --cases
};

const std::vector<FaultRow> fault_rows = {
    // A byte of a text.
    {"GirandixTextByte", "girandix", R"("\nTRASPOSTA di A:\n\n")", R"("\nTRASPOSTA DI A:\n\n")",
     "ricevuto: TRASPOSTA·DI·A:↵"},
    {"StringaTextByte", "stringa", "concatenata ed invertita", "concatenata e invertita",
     "ricevuto: Stringa·concatenata·e·invertita"},
    {"AnagraficaTextByteOfTheFile", "anagrafica", "dei record memorizzati ", "dei record memorizzato ",
     "file elenco.txt"},
    {"GenvaloriTextByte", "genvalori", "Generazione effettuata", "Generazione completata",
     "Generazione·completata"},
    {"ValmedioTextByte", "valmedio", "Operazione effettuata", "Operazione eseguita",
     "ricevuto: Operazione·eseguita"},
    {"SillabixTextByte", "sillabix", R"(printf("Esco");)", R"(printf("Esci");)", "ricevuto: Esci∅"},
    // A blank before a line end, and a line end itself.
    {"GirandixBlankBeforeALineEnd", "girandix", R"("\n0 USCITA\n")", R"("\n0 USCITA \n")",
     "c'è uno spazio in più prima della fine riga"},
    {"AnagraficaNoBlankBeforeTheLineEnd", "anagrafica", R"(nel file %s \n")", R"(nel file %s\n")",
     "manca lo spazio prima della fine riga"},
    {"SillabixNoBlankBeforeTheLineEnd", "sillabix", R"(pippo: %d \n")", R"(pippo: %d\n")",
     "manca lo spazio prima della fine riga"},
    {"GirandixLineEndAfterAPrompt", "girandix", R"("\nScegli un'opzione :")", R"("\nScegli un'opzione :\n")",
     "ricevuto: Scegli·un'opzione·:↵"},
    {"StringaNoFinalLineEnd", "stringa", R"(invertita = %s\n")", R"(invertita = %s")",
     "manca la fine riga finale"},
    {"AnagraficaQuestionWithoutItsLineEnd", "anagrafica", R"("Un altro record? [s/n]\n")",
     R"("Un altro record? [s/n]")", "ricevuto: Un·altro·record?·[s/n]Inserire"},
    {"GenvaloriOneLineEndTooFew", "genvalori", R"(sul file %s\n\n")", R"(sul file %s\n")",
     "manca la fine riga finale"},
    {"ValmedioMeanWithoutItsLineEnd", "valmedio", R"("Media = %f\n")", R"("Media = %f")",
     "manca la fine riga finale"},
    {"SillabixALineEndAfterTheLastWord", "sillabix", R"(printf("Esco");)", R"(printf("Esco\n");)",
     "una fine riga in più alla fine"},
    // Line ends written CR LF.
    {"GirandixCrLf", "girandix", R"(\n)", R"(\r\n)", "ritorno a capo (CR) prima di ogni fine riga", true},
    {"StringaCrLf", "stringa", R"(\n")", R"(\r\n")", "ritorno a capo (CR) prima di ogni fine riga", true},
    {"AnagraficaCrLf", "anagrafica", R"(\n)", R"(\r\n)", "ritorno a capo (CR) prima di ogni fine riga", true},
    {"GenvaloriCrLf", "genvalori", R"(\n)", R"(\r\n)", "ritorno a capo (CR) prima di ogni fine riga", true},
    {"ValmedioCrLf", "valmedio", R"(\n)", R"(\r\n)", "ritorno a capo (CR) prima di ogni fine riga", true},
    {"SillabixCrLf", "sillabix", R"(\n)", R"(\r\n)", "ritorno a capo (CR) prima di ogni fine riga", true},
    // A number's format.
    {"GirandixFieldOfFour", "girandix", R"("%5d ")", R"("%4d ")", "ricevuto: ···1····2·↵"},
    {"AnagraficaAgeInAFieldOfThree", "anagrafica", R"("eta' = %d\n")", R"("eta' = %3d\n")",
     "ricevuto: eta'·=··41↵"},
    {"GenvaloriValuesInAFieldOfFive", "genvalori", R"("%d\n")", R"("%5d\n")", "ricevuto: ····0↵"},
    {"ValmedioMeanWithTwoDecimals", "valmedio", R"("Media = %f\n")", R"("Media = %.2f\n")",
     "ricevuto: Media·=·1.00↵"},
    // The mean in double precision.
    {"ValmedioMeanInDouble", "valmedio", "float media = 0;", "double media = 0;",
     "ricevuto: Media·=·2896.500000↵"},
    // A file's content, and the mode it is opened with.
    {"AnagraficaFirstNameAsSurname", "anagrafica", R"("cognome = %s\n", p->cognome)",
     R"("cognome = %s\n", p->nome)", "ricevuto: cognome·=·Luca↵"},
    {"GenvaloriFromOne", "genvalori", "for (i = 0; i < quanti; i++)", "for (i = 1; i < quanti; i++)",
     "file valori.txt"},
    {"ValmedioValuesLeftOut", "valmedio", R"(fprintf(destinazione, "%d\n", valori[i]);)", ";",
     "ricevuto: Media·=·1.000000↵"},
    {"AnagraficaListAppended", "anagrafica", R"(fopen(argv[1], "w"))", R"(fopen(argv[1], "a"))",
     "file elenco.txt"},
    {"GenvaloriFileAppended", "genvalori", R"(fopen(argv[1], "w"))", R"(fopen(argv[1], "a"))",
     "file valori.txt"},
    {"ValmedioCopyAppended", "valmedio", R"(fopen(argv[2], "w"))", R"(fopen(argv[2], "a"))",
     "file copia.txt"},
    // The count of arguments.
    {"StringaTakesMoreArguments", "stringa", "argc != 2", "argc < 2", "ricevuto: s1·=·"},
    {"AnagraficaTakesMoreArguments", "anagrafica", "argc != 2", "argc < 2", "ricevuto: Inserire·il·nome"},
    {"GenvaloriTakesMoreArguments", "genvalori", "argc != 2", "argc < 2", "ricevuto: Digitare"},
    {"ValmedioTakesMoreArguments", "valmedio", "argc != 3", "argc < 3", "ricevuto: Digitare"},
    {"SillabixLooksAtItsArguments", "sillabix", "int main(void)\n{",
     "int main(int argc, char *argv[])\n{\n    if (argc > 1)\n        return 1;", "non ha scritto niente"},
    // A prompt's place in the dialogue.
    {"GirandixRangePromptAfterItsRead", "girandix",
     "            printf(\"\\nInserisci il range degli elementi (max=%d) : \", 2147483647);\n"
     "            scanf(\"%d\", &range);\n",
     "            scanf(\"%d\", &range);\n"
     "            printf(\"\\nInserisci il range degli elementi (max=%d) : \", 2147483647);\n",
     "PROMPT MANCANTE"},
    {"AnagraficaSurnamePromptAfterItsRead", "anagrafica",
     "    printf(\"Inserire il cognome (max 20 car.)\\n\");\n    scanf(\"%20s\", p->cognome);\n",
     "    scanf(\"%20s\", p->cognome);\n    printf(\"Inserire il cognome (max 20 car.)\\n\");\n",
     "PROMPT MANCANTE"},
    {"GenvaloriPromptAfterItsRead", "genvalori",
     "    printf(\"Digitare il numero di elementi da generare: \");\n    scanf(\"%d\", &letto);\n",
     "    scanf(\"%d\", &letto);\n    printf(\"Digitare il numero di elementi da generare: \");\n",
     "Digitare"},
    {"ValmedioPromptAfterItsRead", "valmedio",
     "    printf(\"Digitare il numero di elementi contenuti nel file: \");\n    scanf(\"%d\", &quanti);\n",
     "    scanf(\"%d\", &quanti);\n    printf(\"Digitare il numero di elementi contenuti nel file: \");\n",
     "Digitare"},
    // An exit status that is given.
    {"GirandixOrderErrorExitsWithZero", "girandix", "intero positivo.\\n\");\n            exit(1);",
     "intero positivo.\\n\");\n            exit(0);", "stato di uscita: atteso 1, ricevuto 0"},
    {"GirandixAllocationErrorExitsWithZero", "girandix", "fallita\\n\");\n        exit(1);",
     "fallita\\n\");\n        exit(0);", "stato di uscita: atteso 1, ricevuto 0"},
    // A crash on one input: the second pass frees the matrix of the first twice.
    {"GirandixSecondPassFreesTwice", "girandix", "        matrice = crea_matrice(rango);",
     "        libera_matrice(matrice, rango_matrice);\n        matrice = crea_matrice(rango);",
     "terminato dal segnale"},
    {"ValmedioFreesTwice", "valmedio", "    free(valori);", "    free(valori);\n    free(valori);",
     "terminato dal segnale"},
    // A hang on one input: the end of the file or of the input never looked
    // for. Each case that meets it waits out its time limit, and each
    // failing required case runs twice: shorter limits keep the row short.
    {"StringaNeverSeesTheEndOfTheFile",
     "stringa",
     "while (c != ';' && c != EOF)",
     "while (c != ';')",
     "il programma non ha più risposto",
     false,
     {"--time-scale", "0.05"}},
    {"AnagraficaNeverSeesTheEndOfTheInput",
     "anagrafica",
     "while (c != 's' && c != 'n' && c != EOF);",
     "while (c != 's' && c != 'n');",
     "il programma non ha più risposto",
     false,
     {"--time-scale", "0.05"}},
    // What is decided although no required case of today checks it: the
    // zero byte, the fields never read and the word past its field at the
    // end of input, the age's text read through by the question, the run
    // that goes on after no number or a short source, the matrix released
    // before the next is built, and the last one released at the end.
    {"StringaZeroByteDropped", "stringa", "        if (i < 63)\n            s1[i++] = c;",
     "        if (i < 63 && c != '\\0')\n            s1[i++] = c;", "ricevuto: s1·=·abcd↵"},
    {"AnagraficaWritesFieldsNeverRead", "anagrafica", "    if (c == EOF)\n        return 1;\n", "",
     "ricevuto: nome·=·Anna↵"},
    {"AnagraficaLongNameRunsPastItsField", "anagrafica", R"(scanf("%20s", p->nome);)",
     R"(scanf("%s", p->nome);)", "ABCDEFGHIJKLMNOPQRSTU"},
    {"AnagraficaAgeTextSkipped", "anagrafica", R"(scanf("%d", &p->eta);)",
     R"(if (scanf("%d", &p->eta) != 1) scanf("%*s");)", "l'uscita si interrompe"},
    {"GenvaloriNoNumberNoFile", "genvalori", R"(    scanf("%d", &letto);)",
     R"(    if (scanf("%d", &letto) != 1) return 1;)", "Generazione·effettuata"},
    {"ValmedioShortSourceNoCopy", "valmedio", R"(fscanf(sorgente, "%d", &valori[i]);)",
     R"(if (fscanf(sorgente, "%d", &valori[i]) != 1) return 1;)", "Operazione·effettuata"},
    {"GirandixBuildsBeforeReleasing",
     "girandix",
     "        if (matrice != NULL)\n            libera_matrice(matrice, rango_matrice);\n"
     "        matrice = crea_matrice(rango);\n",
     "        {\n            int **nuova = crea_matrice(rango);\n            if (matrice != NULL)\n"
     "                libera_matrice(matrice, rango_matrice);\n            matrice = nuova;\n        }\n",
     "uscita standard: atteso 216012585 byte, ricevuto 108006433 byte",
     false,
     {},
     "FaultMemory.GirandixHoldsOneMatrixAtATime"},
    {"GirandixNeverReleases",
     "girandix",
     "    if (matrice != NULL)\n        libera_matrice(matrice, rango_matrice);\n    return 0;",
     "    return 0;",
     "definitely lost",
     false,
     {},
     "GirandixMemory.*:Programs/Memcheck.*Girandix*"},
};

// The other program graded with a broken one, as it is: the one it works
// with, or one that is quick to grade.
std::string partner_of(const std::string& program)
{
    if (program == "genvalori")
        return "valmedio";
    if (program == "valmedio")
        return "genvalori";
    return program == "sillabix" ? "stringa" : "sillabix";
}

std::string changed(std::string source, const FaultRow& row)
{
    std::size_t found = 0;
    for (std::size_t at = source.find(row.find); at != std::string::npos;
         at = source.find(row.find, at + row.replace.size())) {
        ++found;
        source.replace(at, row.find.size(), row.replace);
    }
    EXPECT_EQ(found > 0 && (row.everywhere || found == 1), true)
        << row.find << " is found " << found << " times in " << row.program << ".c";
    return source;
}

class FaithfulBrokenCopy : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaithfulBrokenCopy, FailsRequiredCasesOfItsOwnAndSaysWhy)
{
    const FaultRow& row = GetParam();
    const std::string broken = row.program + ".x";
    const std::string partner = partner_of(row.program) + ".x";
    const ScratchFolder scratch;
    const fs::path folder = scratch.path / "programmi di prova";
    fs::create_directory(folder);
    // Open to the unprivileged user of a root run, as a learner's folder is.
    for (const fs::path& open : {scratch.path, folder})
        fs::permissions(open,
                        fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                            fs::perms::group_exec,
                        fs::perm_options::add);
    const Outcome compiled = faithful_copies::compiled(row.program, changed(source_of(row.program), row),
                                                       folder / broken, scratch.path);
    ASSERT_EQ(compiled.exit_status, 0) << compiled.out << compiled.err;
    fs::copy_file(faithful_folder / partner, folder / partner);

    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"--cases", row.cases, folder.string(), broken, partner});
    const Graded graded = grade(args, "faithful-" + row.name);
    EXPECT_EQ(graded.outcome.exit_status, 1) << graded.outcome.out;
    EXPECT_BYTES("", graded.outcome.err);
    int failures = 0;
    bool said = false;
    for (const Verdict& verdict : graded.verdicts) {
        if (verdict.classname == partner + ".required") {
            EXPECT_FALSE(verdict.failed)
                << verdict.classname << " " << verdict.name << ": " << verdict.failure;
        }
        if (verdict.classname == broken + ".required" && verdict.failed) {
            ++failures;
            said = said || verdict.failure.find(row.says) != std::string::npos;
        }
    }
    EXPECT_GT(failures, 0) << "no required case of " << broken << " fails";
    EXPECT_TRUE(said) << "no required failure of " << broken << " says " << row.says;
}

INSTANTIATE_TEST_SUITE_P(Copies, FaithfulBrokenCopy, ::testing::ValuesIn(fault_rows), row_name);

}  // namespace
