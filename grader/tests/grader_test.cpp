// verifica-programmi run from outside, as a learner runs it: against the
// programs of this build, and against copies of them each broken in one
// way, in a folder whose name holds a blank.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;

const std::string grader = GRADER;
const std::vector<std::string> names = {"girandix.x",  "stringa.x",  "anagrafica.x",
                                        "genvalori.x", "valmedio.x", "sillabix.x"};

// One <testcase> of the JUnit file.
struct Verdict {
    std::string classname;
    std::string name;
    bool failed = false;
    bool skipped = false;
    std::string message;
    std::string labels;
};

// The value of attribute `name` in the tag that starts at `tag`, or "".
std::string attribute(std::string_view tag, std::string_view name)
{
    const std::string lead = " " + std::string(name) + "=\"";
    const std::size_t at = tag.substr(0, tag.find('>')).find(lead);
    if (at == std::string_view::npos)
        return "";
    const std::size_t from = at + lead.size();
    return std::string(tag.substr(from, tag.find('"', from) - from));
}

std::vector<Verdict> verdicts_in(const std::string& xml)
{
    std::vector<Verdict> verdicts;
    const std::string_view text = xml;
    for (std::size_t at = text.find("<testcase "); at != std::string_view::npos;
         at = text.find("<testcase ", at + 1)) {
        const std::string_view tag = text.substr(at);
        Verdict verdict;
        verdict.classname = attribute(tag, "classname");
        verdict.name = attribute(tag, "name");
        const std::size_t close = tag.find('>');
        if (close != std::string_view::npos && tag[close - 1] != '/') {
            // The element's first child, past any white space.
            const std::size_t child = tag.find_first_not_of(" \t\r\n", close + 1);
            const std::string_view inner = tag.substr(child == std::string_view::npos ? tag.size() : child);
            verdict.failed = inner.starts_with("<failure ");
            verdict.skipped = inner.starts_with("<skipped ");
            if (verdict.failed || verdict.skipped) {
                verdict.message = attribute(inner, "message");
                verdict.labels = attribute(inner, "type");
            }
        }
        verdicts.push_back(verdict);
    }
    return verdicts;
}

struct Graded {
    Outcome outcome;
    std::string junit;
    std::vector<Verdict> verdicts;
};

Graded grade(std::vector<std::string> args, const std::vector<std::string>& environment = {})
{
    const ScratchFolder output;
    const fs::path junit = output.path / "verifica.xml";
    args.insert(args.begin(), {"--extra", "--junit", junit.string()});
    Graded graded;
    graded.outcome = run(grader, harness::Run{.args = args, .environment = environment, .timeout = 600s});
    std::ifstream in(junit, std::ios::binary);
    graded.junit.assign(std::istreambuf_iterator<char>(in), {});
    graded.verdicts = verdicts_in(graded.junit);
    return graded;
}

const std::string xmllint = "/usr/bin/xmllint";

// Whether the JUnit file can be checked here: CI installs xmllint, and
// there a missing one fails the test that needs it.
bool xmllint_installed()
{
    if (fs::exists(xmllint))
        return true;
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << xmllint << " is missing: install libxml2-utils";
    return false;
}

// What xmllint finds well-formed, with its complaints.
::testing::AssertionResult well_formed(const std::string& xml)
{
    const Outcome lint = run(xmllint, harness::Run{.args = {"--noout", "-"}, .input = xml});
    if (lint.exit_status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lint.err;
}

TEST(GraderOnThisBuild, PassesEveryCaseRequiredOrNot)
{
    const fs::path folder = fs::path(program("girandix.x")).parent_path();
    const Graded graded = grade({folder.string()});
    EXPECT_EQ(graded.outcome.exit_status, 0) << graded.outcome.out;
    EXPECT_BYTES("", graded.outcome.err);
    std::set<std::string> classes;
    for (const Verdict& verdict : graded.verdicts) {
        EXPECT_FALSE(verdict.failed) << verdict.classname << " " << verdict.name << ": " << verdict.message;
        classes.insert(verdict.classname);
    }
    for (const std::string& name : names)
        EXPECT_TRUE(classes.contains(name + ".required")) << name;
    EXPECT_NE(graded.outcome.out.find("in tutto: "), std::string::npos);
}

TEST(GraderCommandLine, SaysWhenItCannotWork)
{
    const Outcome no_folder = run(grader, harness::Run{.args = {"/nessuna/cartella"}});
    EXPECT_EQ(no_folder.exit_status, 2);
    EXPECT_BYTES("verifica-programmi: la cartella /nessuna/cartella non c'è\n", no_folder.err);
    const Outcome bad_option = run(grader, harness::Run{.args = {"--nessuna"}});
    EXPECT_EQ(bad_option.exit_status, 2);
    EXPECT_BYTES(
        "verifica-programmi: opzione sconosciuta: --nessuna\n"
        "Prova «verifica-programmi --help» per sapere di più.\n",
        bad_option.err);
    const Outcome bad_program = run(grader, harness::Run{.args = {".", "girandix.y"}});
    EXPECT_EQ(bad_program.exit_status, 2);
    // A JUnit file that cannot be written is the grader's trouble, not the program's.
    const ScratchFolder empty;
    const Outcome no_junit =
        run(grader,
            harness::Run{.args = {"--junit", "/nessuna/cartella/x.xml", empty.path.string(), "sillabix.x"},
                         .timeout = 600s});
    EXPECT_EQ(no_junit.exit_status, 2);
    // One line that names where it would be.
    EXPECT_TRUE(no_junit.err.starts_with("verifica-programmi: ") && no_junit.err.ends_with("\n") &&
                no_junit.err.find('\n') + 1 == no_junit.err.size() &&
                no_junit.err.find("/nessuna/cartella") != std::string::npos)
        << no_junit.err;
}

// A report that cannot be written is a failure of the grader's own, said on
// standard error; a JUnit file that cannot be written is found before any
// case runs, and the grader leaves nothing of its own behind.
TEST(GraderCommandLine, SaysWhenItsOwnOutputCannotBeWritten)
{
    const ScratchFolder empty;
    const std::string unwritten = "verifica-programmi: non riesco a scrivere sull'uscita standard\n";
    const Outcome help = run(grader, harness::Run{.args = {"--help"}, .output_path = "/dev/full"});
    EXPECT_EQ(help.exit_status, 2);
    EXPECT_BYTES(unwritten, help.err);
    const Outcome report = run(grader, harness::Run{.args = {empty.path.string(), "sillabix.x"},
                                                    .output_path = "/dev/full",
                                                    .environment = {"TMPDIR=" + empty.path.string()}});
    EXPECT_EQ(report.exit_status, 2);
    EXPECT_BYTES(unwritten, report.err);
    const Outcome junit = run(grader, harness::Run{.args = {"--junit", "/nessuna/cartella/verifica.xml",
                                                            empty.path.string(), "sillabix.x"},
                                                   .environment = {"TMPDIR=" + empty.path.string()}});
    EXPECT_EQ(junit.exit_status, 2);
    EXPECT_BYTES("verifica-programmi: non riesco a scrivere /nessuna/cartella/verifica.xml\n", junit.err);
    EXPECT_BYTES("", junit.out);
    EXPECT_TRUE(fs::is_empty(empty.path));
}

// Without isolation the report says so first; as root, a command whose
// file the workers' users cannot reach is not run, and the report says why.
TEST(GraderCommandLine, SaysHowItShutsThePrograms)
{
    const ScratchFolder empty;
    const Outcome open =
        run(grader, harness::Run{.args = {"--no-isolation", empty.path.string(), "sillabix.x"},
                                 .environment = {"TMPDIR=" + empty.path.string()}});
    EXPECT_EQ(open.exit_status, 1);
    EXPECT_TRUE(
        open.out.starts_with("verifica-programmi: nessun isolamento (--no-isolation): i programmi "
                             "girano con i permessi di "))
        << open.out;
    if (!running_as_root())
        return;
    const ScratchFolder closed;  // mode 0700, root's
    std::ofstream(closed.path / "sillabix.sh") << "echo ciao\n";
    const std::string command = "sillabix.x=sh " + (closed.path / "sillabix.sh").string();
    const Outcome refused =
        run(grader, harness::Run{.args = {"--run", command, empty.path.string(), "sillabix.x"},
                                 .environment = {"TMPDIR=" + empty.path.string()}});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(
        refused.out.find("\nsillabix.x: non si prova: come root ogni programma gira come un utente senza "
                         "privilegi, che non raggiunge " +
                         (closed.path / "sillabix.sh").string()),
        std::string::npos)
        << refused.out;
}

// --- The broken copies ----------------------------------------------------

// How a copy is broken: a fault of the native wrapper, by its name, or one of these.
const std::string script_that_sleeps = "script-che-dorme";
const std::string missing = "manca";

struct BrokenRow {
    std::string name;
    std::string broken;     // the program broken
    std::string fault;      // what is broken in it
    std::string untouched;  // the other program graded, as it is
    std::vector<std::string> options{};
    int status = 1;
    std::string failing;  // the class of the broken program's failures: "required", "extra" or "" for none
    std::set<std::string> labels{};  // the checks that may fail in that class, in the report's words
    std::string kind{};              // how each failure is named
    std::string says{};              // what the summary of each failure says, the diagnosis above all
    bool some_required_pass = false;
    std::string report_says{};  // what the verdicts show too
    // What the cases that run both programs must show of the untouched one:
    // "not run" when the broken one is missing, "kept" (passed) when the
    // broken one fails some of them.
    std::string shared{};
    // Cases that fail as a choice of the broken program, and nothing required.
    std::set<std::string> choices_alone{};
};

const std::vector<BrokenRow> broken_rows = {
    {.name = "BlankBeforeLineEndDropped",
     .broken = "anagrafica.x",
     .fault = "senza-spazio-a-fine-riga",
     .untouched = "sillabix.x",
     .failing = "required",
     .labels = {"uscita standard", "schermo"},
     .kind = "NON SUPERATO",
     .says = "manca lo spazio prima della fine riga"},
    {.name = "CarriageReturnBeforeEachLineEnd",
     .broken = "stringa.x",
     .fault = "cr-prima-di-lf",
     .untouched = "girandix.x",
     .failing = "required",
     .labels = {"uscita standard", "schermo"},
     .kind = "NON SUPERATO",
     .says = "ritorno a capo (CR) prima di ogni fine riga"},
    {.name = "ExitZeroAfterAUsageLine",
     .broken = "genvalori.x",
     .fault = "uscita-0-dopo-uso",
     .untouched = "valmedio.x",
     .status = 0,
     .failing = "extra",
     .labels = {"stato di uscita"},
     .kind = "NON SUPERATO",
     .says = "atteso 1, ricevuto 0"},
    {.name = "ExitZeroAfterAUsageLineCountedByStrict",
     .broken = "genvalori.x",
     .fault = "uscita-0-dopo-uso",
     .untouched = "valmedio.x",
     .options = {"--strict"},
     .failing = "extra",
     .labels = {"stato di uscita"},
     .kind = "NON SUPERATO",
     .says = "atteso 1, ricevuto 0"},
    {.name = "OutputCopiedToStandardError",
     .broken = "sillabix.x",
     .fault = "uscita-anche-su-errore",
     .untouched = "stringa.x",
     .failing = "required",
     .labels = {"errore standard"},
     .kind = "NON SUPERATO"},
    {.name = "OutputHeldUntilTheEnd",
     .broken = "girandix.x",
     .fault = "uscita-trattenuta",
     .untouched = "genvalori.x",
     // Every dialogue on a terminal waits for its first prompt until its time is up.
     .options = {"--time-scale", "0.25"},
     .failing = "required",
     // A hang-up on a terminal waits for its prompt too, until its time is up;
     // a console read as it comes, or under a memory limit, gets nothing.
     .labels = {"prompt", "fine dell'esecuzione", "uscita standard"},
     .kind = "",
     .says = "PROMPT MANCANTE",
     .some_required_pass = true},
    // A dialogue that pins a choice stays that choice when its prompt is missing.
    {.name = "OutputHeldUntilTheEndInDialoguesThatPinAChoice",
     .broken = "anagrafica.x",
     .fault = "uscita-trattenuta",
     .untouched = "sillabix.x",
     .options = {"--time-scale", "0.25"},
     .failing = "required",
     .kind = "",
     .says = "PROMPT MANCANTE",
     .some_required_pass = true,
     .choices_alone = {"AnagraficaDialogue.ShowsEveryPromptBeforeWaiting/TerminalLongFirstName",
                       "AnagraficaDialogue.ShowsEveryPromptBeforeWaiting/TerminalEndOfInputInTheQuestion"}},
    {.name = "ASleepAfterTheEnd",
     .broken = "sillabix.x",
     .fault = script_that_sleeps,
     .untouched = "anagrafica.x",
     // Each run waits ten times its limit on the sleep: short limits, and
     // the untouched program's quick cases only, which keep them on a busy
     // machine too.
     .options = {"--time-scale", "0.1", "--cases", "*Sillabix*:Cases/Anagrafica.*"},
     .failing = "required",
     .kind = "TEMPO SCADUTO",
     .says = "TEMPO SCADUTO"},
    {.name = "AStrayFileLeftBehind",
     .broken = "genvalori.x",
     .fault = "file-in-piu",
     .untouched = "sillabix.x",
     .failing = "required",
     .labels = {"file lasciati"},
     .kind = "NON SUPERATO",
     .some_required_pass = true},
    {.name = "NanWithoutItsSign",
     .broken = "valmedio.x",
     .fault = "nan-senza-segno",
     .untouched = "genvalori.x",
     .failing = "required",
     .labels = {"file copia.txt"},
     .kind = "NON SUPERATO",
     .some_required_pass = true,
     .report_says = "nota: 0/0 in singola precisione è un NaN con il bit del segno"},
    // The mean line of the copy wrong in the cases genvalori.x runs first:
    // genvalori.x keeps them.
    {.name = "MeanLineWithoutItsEqualsSign",
     .broken = "valmedio.x",
     .fault = "media-senza-uguale",
     .untouched = "genvalori.x",
     .failing = "required",
     .kind = "NON SUPERATO",
     .says = "media.txt differisce alla riga",
     .some_required_pass = true,
     .shared = "kept"},
    {.name = "AProgramMissing",
     .broken = "stringa.x",
     .fault = missing,
     .untouched = "girandix.x",
     .failing = ""},
    {.name = "AProgramMissingThatAnotherRunsWith",
     .broken = "valmedio.x",
     .fault = missing,
     .untouched = "genvalori.x",
     .failing = "",
     .shared = "not run"},
};

class BrokenCopy : public ::testing::TestWithParam<BrokenRow> {};

// The folder of the copies: the broken one, and the untouched one as it is built.
fs::path folder_of_copies(const fs::path& under, const BrokenRow& row)
{
    const fs::path folder = under / "programmi di prova";
    fs::create_directory(folder);
    // Open to the unprivileged user of a root run, as a learner's folder is.
    for (const fs::path& open : {under, folder})
        fs::permissions(open,
                        fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                            fs::perms::group_exec,
                        fs::perm_options::add);
    fs::copy_file(program(row.untouched), folder / row.untouched);
    const fs::path broken = folder / row.broken;
    // The real program beside its broken copy: the grader's sandbox shows
    // the programs' folder, not the build tree.
    const fs::path real = folder / ("originale-" + row.broken);
    if (row.fault != missing)
        fs::copy_file(program(row.broken), real);
    if (row.fault == script_that_sleeps) {
        std::ofstream(broken) << "#!/bin/sh\n'" << real.string()
                              << "' \"$@\"\nstatus=$?\nsleep 3600\nexit $status\n";
        fs::permissions(broken, fs::perms::owner_exec, fs::perm_options::add);
    } else if (row.fault != missing) {
        fs::copy_file(BROKEN_COPY, broken);
        std::ofstream(broken.string() + ".guasto") << row.fault << "\n" << real.string() << "\n";
    }
    return folder;
}

TEST_P(BrokenCopy, IsToldApartAsTheRowSays)
{
    const BrokenRow& row = GetParam();
    const ScratchFolder scratch;
    const fs::path folder = folder_of_copies(scratch.path, row);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {folder.string(), row.broken, row.untouched});
    const Graded graded = grade(args);
    SCOPED_TRACE(graded.outcome.out);
    EXPECT_EQ(graded.outcome.exit_status, row.status);
    EXPECT_BYTES("", graded.outcome.err);
    if (xmllint_installed()) {
        EXPECT_TRUE(well_formed(graded.junit));
    }
    // For CI to check the file again.
    fs::create_directories(JUNIT_DIR);
    std::ofstream(fs::path(JUNIT_DIR) / (row.name + ".xml"), std::ios::binary) << graded.junit;
    std::ofstream(fs::path(JUNIT_DIR) / (row.name + ".txt"), std::ios::binary) << graded.outcome.out;

    int broken_failures = 0;
    int required_passed = 0;
    bool said = false;
    std::map<std::string, const Verdict*> untouched_required;  // by case
    std::set<std::string> broken_cases;
    std::set<std::string> broken_required_failures;
    for (const Verdict& verdict : graded.verdicts) {
        if (verdict.classname == row.untouched + ".required")
            untouched_required[verdict.name] = &verdict;
        if (verdict.classname.starts_with(row.broken + "."))
            broken_cases.insert(verdict.name);
        if (verdict.classname == row.broken + ".required" && verdict.failed)
            broken_required_failures.insert(verdict.name);
    }
    for (const Verdict& verdict : graded.verdicts) {
        SCOPED_TRACE(verdict.classname + " " + verdict.name + ": " + verdict.message);
        // The untouched program is blamed for nothing; at a short time scale
        // its runs may still be slower than their limits, which is a choice.
        if (verdict.classname.starts_with(row.untouched + ".")) {
            EXPECT_FALSE(verdict.failed && verdict.classname.ends_with(".required"));
            continue;
        }
        ASSERT_TRUE(verdict.classname.starts_with(row.broken + "."));
        if (row.fault == missing) {
            EXPECT_TRUE(verdict.skipped);
            continue;
        }
        const bool required = verdict.classname.ends_with(".required");
        required_passed += required && !verdict.failed && !verdict.skipped ? 1 : 0;
        if (!verdict.failed)
            continue;
        // A copy broken in what is required may fail the choices too; one
        // broken in a choice fails nothing required.
        if (required && row.failing != "required")
            ADD_FAILURE() << "a required case fails";
        if (required != (row.failing == "required"))
            continue;
        ++broken_failures;
        said = said || verdict.message.find(row.says) != std::string::npos;
        for (std::size_t from = 0; !row.labels.empty() && from < verdict.labels.size();) {
            const std::size_t end = std::min(verdict.labels.find(", ", from), verdict.labels.size());
            EXPECT_TRUE(row.labels.contains(verdict.labels.substr(from, end - from))) << verdict.labels;
            from = end + 2;
        }
        EXPECT_TRUE(verdict.message.starts_with(row.kind));
    }
    EXPECT_TRUE(row.failing.empty() || said) << "no failure says " << row.says;
    if (!row.failing.empty()) {
        EXPECT_GT(broken_failures, 0);
    }
    if (row.some_required_pass) {
        EXPECT_GT(required_passed, 0);
    }
    // In the JUnit file, which is UTF-8 whatever the locale the report follows.
    EXPECT_NE(graded.junit.find(row.report_says), std::string::npos) << row.report_says;
    if (row.fault == missing) {
        EXPECT_NE(graded.outcome.out.find("\n" + row.broken + ": manca"), std::string::npos);
    }

    // A case of both programs is not run for either when one is missing;
    // one that the broken program fails stays passed for the other.
    int shared = 0;
    for (const auto& [name, verdict] : untouched_required) {
        if (!broken_cases.contains(name))
            continue;
        ++shared;
        SCOPED_TRACE(name);
        if (row.fault == missing) {
            EXPECT_TRUE(verdict->skipped);
        }
    }
    int kept = 0;
    for (const std::string& name : broken_required_failures) {
        const auto verdict = untouched_required.find(name);
        if (verdict == untouched_required.end())
            continue;
        ++kept;
        EXPECT_FALSE(verdict->second->skipped || verdict->second->failed) << name;
    }
    if (row.shared == "not run") {
        EXPECT_GT(shared, 0) << "no case runs both programs";
    }
    if (row.shared == "kept") {
        EXPECT_GT(kept, 0) << "no case of both programs fails";
    }
    // The report counts for the untouched program what its JUnit verdicts show.
    int counted = 0;
    for (const auto& [name, verdict] : untouched_required)
        counted += verdict->skipped ? 0 : 1;
    const std::string counts_line = "\n" + row.untouched + ": " + std::to_string(counted) +
                                    " casi richiesti superati su " + std::to_string(counted) + "\n";
    EXPECT_NE(graded.outcome.out.find(counts_line), std::string::npos) << counts_line;

    for (const std::string& name : row.choices_alone) {
        SCOPED_TRACE(name);
        const auto of_class = [&](const std::string& suffix) {
            return std::find_if(graded.verdicts.begin(), graded.verdicts.end(), [&](const Verdict& verdict) {
                return verdict.classname == row.broken + suffix && verdict.name.ends_with(name);
            });
        };
        const auto choice = of_class(".extra");
        ASSERT_NE(choice, graded.verdicts.end());
        EXPECT_TRUE(choice->failed);
        const auto required = of_class(".required");
        EXPECT_TRUE(required == graded.verdicts.end() || !required->failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, BrokenCopy, ::testing::ValuesIn(broken_rows), row_name);

// --- The JUnit file over hostile bytes ------------------------------------

// A sillabix.x that fails, in a folder, graded with the grader's own
// temporary folder somewhere: the JUnit file must be well-formed UTF-8,
// and hold what its row says where its row says it.
struct HostileRow {
    std::string name;
    std::string folder;              // of the programs, in a scratch folder
    std::string script;              // sillabix.x; REAL stands for a copy of the real one beside it
    std::string temporary_folder{};  // the grader's TMPDIR, in the same scratch folder
    std::vector<std::string> options{};
    std::string where;  // an XPath string expression over the file
    std::string says;   // what it holds; SCRATCH stands for the scratch folder
};

const std::string writes_cdata_end = "#!/bin/sh\nprintf ']]> e \"fine\"\\n'\n";

const std::vector<HostileRow> hostile_rows = {
    {.name = "KeptFolderWithAControlByte",
     .folder = "programmi",
     .script = writes_cdata_end,
     .temporary_folder = "t\x01x",
     .options = {"--keep"},
     .where = "string(/)",
     .says = "cartella tenuta: SCRATCH/t"},
    {.name = "OutputThatEndsACdataSection",
     .folder = "programmi",
     .script = writes_cdata_end,
     .where = "string(/)",
     .says = "ricevuto: ]]>·e·\"fine\"↵"},
    {.name = "FileNamedWithAQuote",
     .folder = "programmi",
     .script = "#!/bin/sh\n: > 'a\"b'\nexec 'REAL' \"$@\"\n",
     .where = "string((//failure)[1]/@message)",
     .says = "ricevuto a\"b"},
    {.name = "FolderNamedInLatin1",
     .folder = "universit\xe0",
     .script = writes_cdata_end,
     .where = "string(/)",
     .says = "universit\\xe0/sillabix.x"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class HostileJUnit : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileJUnit, IsWellFormedAndSaysIt)
{
    const HostileRow& row = GetParam();
    if (!xmllint_installed())
        GTEST_SKIP() << xmllint << " is missing: install libxml2-utils";
    const ScratchFolder scratch;
    const fs::path folder = scratch.path / row.folder;
    fs::create_directory(folder);
    std::vector<fs::path> open = {scratch.path, folder};
    std::vector<std::string> environment;
    if (!row.temporary_folder.empty()) {
        open.push_back(scratch.path / row.temporary_folder);
        fs::create_directory(open.back());
        environment.push_back("TMPDIR=" + open.back().string());
    }
    // Open to the unprivileged user of a root run, as a learner's folder is.
    for (const fs::path& path : open)
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // The real program copied beside the script: the grader's sandbox shows
    // the programs' folder, not the build tree.
    const fs::path real = folder / "originale-sillabix.x";
    fs::copy_file(program("sillabix.x"), real);
    std::ofstream(folder / "sillabix.x") << replaced(row.script, "REAL", real.string());
    fs::permissions(folder / "sillabix.x",
                    fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {folder.string(), "sillabix.x"});
    const Graded graded = grade(args, environment);
    SCOPED_TRACE(graded.outcome.out);
    EXPECT_EQ(graded.outcome.exit_status, 1);
    ASSERT_TRUE(well_formed(graded.junit));
    const Outcome found =
        run(xmllint, harness::Run{.args = {"--xpath", row.where, "-"}, .input = graded.junit});
    const std::string says = replaced(row.says, "SCRATCH", scratch.path.string());
    EXPECT_NE(found.out.find(says), std::string::npos) << says << "\nnot in " << row.where << ":\n"
                                                       << found.out;
}

INSTANTIATE_TEST_SUITE_P(Bytes, HostileJUnit, ::testing::ValuesIn(hostile_rows), row_name);

}  // namespace
