// verifica-programmi --class on a class of five learners, made of the
// faithful folder and copies of it: anna's programs are the faithful ones,
// bruno has no girandix, carla's folder is a link to nothing, dario's
// sillabix writes no blank before a line end, and nicolò, whose name is
// written in Latin-1, has a stringa with a word changed. The class is
// graded once, and each test reads what that run wrote: the table on the
// screen, each learner's report, the CSV file as a spreadsheet reads it,
// the JUnit file, the page in Chromium; the learners' folders as they
// were. Then a smaller class on a terminal, with its progress line.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "bytes.hpp"
#include "class_table.hpp"
#include "csv_reader.hpp"
#include "dialogue.hpp"
#include "faithful_copies.hpp"
#include "folders.hpp"
#include "isolation_line.hpp"
#include "page_in_chromium.hpp"
#include "run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;
using faithful_copies::contents;
using isolation_line::past_the_isolation_line;

// GRADER, FAITHFUL_FOLDER and, further down, CLASS_PAGE_DIR are macros that must be defined when
// this test is compiled.
const std::string grader = GRADER;
const fs::path faithful_folder = FAITHFUL_FOLDER;
// The order is that of the table's columns and of the CSV file's records: field i of a row on the
// screen belongs to programs[i - 1], since field 0 is the learner.
const std::vector<std::string> programs = {"girandix.x",  "stringa.x",  "anagrafica.x",
                                           "genvalori.x", "valmedio.x", "sillabix.x"};
// The lone byte 0xF2 at the end is not valid UTF-8. On disk the name keeps that byte; in the
// table, the CSV file and the JUnit file the tests look for the four characters \xf2 in its place.
const std::string nicolo = "nicol\xf2";  // Latin-1, as an old file system may hold it
const std::vector<std::string> learners = {"anna", "bruno", "carla", "dario", nicolo};

// Every entry under `folder`, by its path: its type, mode, size and bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a link itself and not its target, which matters for carla's link, whose
        // target does not exist. The iterator does not go into linked folders either.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string state = std::to_string(status.st_mode) + " " + std::to_string(status.st_size);
        if (entry.is_symlink())
            state += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            state += " " + contents(entry.path());
        // The key is the full path, so two snapshots compare equal only for the same folder in the
        // same place. Comparing the maps also finds entries added or removed.
        entries[entry.path().string()] = state;
    }
    return entries;
}

// A copy of the faithful program with `find` changed to `replace`, once.
void broken_copy(const std::string& program, const std::string& find, const std::string& replace,
                 const fs::path& folder, const fs::path& scratch)
{
    // The function returns nothing because the ASSERT macros need that; a failed one leaves this
    // function only. If the faithful source no longer holds the text to find, the first assertion
    // says so, and no unchanged program is compiled as a broken one.
    std::string source = faithful_copies::source_of(program);
    const std::size_t at = source.find(find);
    ASSERT_NE(at, std::string::npos) << find << " in " << program << ".c";
    source.replace(at, find.size(), replace);
    // The result takes the place of the program already copied into the learner's folder, so the
    // copy of the folder must come first.
    const Outcome compiled = faithful_copies::compiled(program, source, folder / (program + ".x"), scratch);
    ASSERT_EQ(compiled.exit_status, 0) << compiled.out << compiled.err;
}

// Open to the unprivileged users of a root run, as a class's folder is.
void open_to_all(const fs::path& top)
{
    // Bits are only added: a folder with mode 0700 becomes 0755 and a file with 0600 becomes 0644.
    // Folders need the execute bit as well, or their entries could be listed but not reached.
    const auto open = [](const fs::path& path) {
        fs::permissions(path, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
        if (fs::is_directory(path))
            fs::permissions(path, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    };
    open(top);
    // Links are passed over because setting permissions follows them, and on carla's link, which
    // leads to nothing, that would throw.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top))
        if (!entry.is_symlink())
            open(entry.path());
}

// One line of the table on the screen, split at its runs of two blanks.
std::vector<std::string> fields_of(const std::string& line)
{
    // A single blank stays inside a field, so "superano tutto  3/5  4/5" gives three fields, the
    // first with its blank. Blanks at the end of the line add no empty field: the search for the
    // next character finds nothing and the loop ends.
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t gap = line.find("  ", at);
        fields.push_back(line.substr(at, gap - at));
        if (gap == std::string::npos)
            break;
        at = line.find_first_not_of(' ', gap);
    }
    return fields;
}

// The fixture's tests read what one grading of the class wrote; the last
// opens its page in Chromium, where Chromium is installed.
class GradedClass : public page_in_chromium::PageInChromium {
protected:
    // Does not call the base SetUp, which may skip the test, as the check of IsSkipped in
    // ClassPageInChromium shows. Here most tests need no browser, so the path is only noted, and
    // the page's test decides for itself whether to skip.
    void SetUp() override
    {
        executable_ = page_in_chromium::chromium_path();
    }

    // Runs once before the first test of the suite, since grading the whole class is slow. The
    // order inside matters: make the folders, break the programs, open the permissions, take the
    // snapshot, and only then grade.
    static void SetUpTestSuite()
    {
        scratch_ = new ScratchFolder;
        class_folder_ = scratch_->path / "3ªB";
        fs::create_directory(class_folder_);
        // Carla and nicolò are missing from this loop: carla gets a link in place of a folder, and
        // nicolò's name needs its Latin-1 byte.
        for (const char* name : {"anna", "bruno", "dario"})
            fs::copy(faithful_folder, class_folder_ / name, fs::copy_options::recursive);
        fs::remove(class_folder_ / "bruno" / "girandix.x");
        // Nothing here creates the target of this link, so the grader meets a learner whose folder
        // leads nowhere.
        fs::create_directory_symlink(scratch_->path / "il compito di carla", class_folder_ / "carla");
        // In the raw strings \n is a backslash and an n, as the C source spells it, and the quote
        // after it is the one that closes the C literal. The only change is the blank lost before
        // the line end.
        broken_copy("sillabix", R"(pippo: %d \n")", R"(pippo: %d\n")", class_folder_ / "dario",
                    scratch_->path);
        fs::copy(faithful_folder, class_folder_ / nicolo, fs::copy_options::recursive);
        broken_copy("stringa", "concatenata ed invertita", "concatenata e invertita", class_folder_ / nicolo,
                    scratch_->path);
        open_to_all(scratch_->path);
        // Taken after the permissions are opened, because modes are part of the snapshot and would
        // otherwise differ from those read after grading.
        before_ = snapshot(class_folder_);

        // Beside the class folder and not in it, so that the files written here cannot show up as
        // changes to the learners' folders. It is made after the first open_to_all, hence the
        // second call.
        output_ = scratch_->path / "fuori";
        fs::create_directory(output_);
        open_to_all(output_);
        // No output folder for the reports is given, so the tests find them in the grader's own
        // choice, the class folder's name with "-resoconti" added. The run is limited to the light
        // cases, and has 800 seconds for the five learners.
        outcome_ = run(grader, harness::Run{.args = {"--class", class_folder_.string(), "--cases",
                                                     std::string(faithful_copies::light_cases), "--csv",
                                                     (output_ / "classe.csv").string(), "--html",
                                                     (output_ / "classe.html").string(), "--junit",
                                                     (output_ / "classe.xml").string()},
                                            .environment = {"LC_ALL=C.UTF-8"},
                                            .timeout = 800s});
        // The page stays in the build tree, for its screenshot to be looked at.
        fs::create_directories(CLASS_PAGE_DIR);
        // With an error code the copy does not throw when the grader wrote no page, and the tests
        // that need no page still run.
        std::error_code error;
        fs::copy_file(output_ / "classe.html", fs::path(CLASS_PAGE_DIR) / "five-learners.html",
                      fs::copy_options::overwrite_existing, error);
    }
    static void TearDownTestSuite()
    {
        delete scratch_;
    }

    // The table's row of a learner, or of "superano tutto".
    static std::vector<std::string> row_of(const std::string& name)
    {
        // The two blanks after the name keep a name from matching a longer one that begins with
        // it. When there is no such row the failure is recorded and an empty list returned, so
        // callers assert the size before they use an index.
        std::istringstream lines(outcome_.out);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(name + "  "))
                return fields_of(line);
        ADD_FAILURE() << "no row " << name << " in\n" << outcome_.out;
        return {};
    }

    static std::vector<std::vector<std::string>> csv()
    {
        // A file that cannot be read as CSV is reported here and gives no records, which then
        // stops the caller at its check of their number.
        const auto records = csv_reader::read_csv(contents(output_ / "classe.csv"));
        EXPECT_TRUE(records) << "classe.csv is not RFC 4180";
        return records.value_or(std::vector<std::vector<std::string>>{});
    }

    // Static because GoogleTest makes a new fixture object for each test, while these must last
    // from SetUpTestSuite to TearDownTestSuite. scratch_ is owned by the suite and deleted after
    // its last test.
    static inline ScratchFolder* scratch_ = nullptr;
    static inline fs::path class_folder_;
    static inline fs::path output_;
    static inline std::map<std::string, std::string> before_;
    static inline Outcome outcome_;
};

// "83/83": every required case passed, and some were tried.
void expect_all_passed(const std::string& cell, const std::string& where)
{
    // The two counts are compared as text, which is enough for equality. A cell such as "manca"
    // has no slash and fails the assertion, and "0/0" is refused by the last check.
    const std::size_t slash = cell.find('/');
    ASSERT_NE(slash, std::string::npos) << where << ": " << cell;
    EXPECT_EQ(cell.substr(0, slash), cell.substr(slash + 1)) << where;
    EXPECT_NE(cell.substr(slash + 1), "0") << where;
}

void expect_some_failed(const std::string& cell, const std::string& where)
{
    const std::size_t slash = cell.find('/');
    ASSERT_NE(slash, std::string::npos) << where << ": " << cell;
    // Compared as numbers, because as text "9" would come after "10".
    EXPECT_LT(std::stoi(cell.substr(0, slash)), std::stoi(cell.substr(slash + 1))) << where;
}

TEST_F(GradedClass, ExitsWithOneAndSaysNothingOnStandardError)
{
    // One is the status expected of a class in which some learner does not pass everything; the
    // run on a terminal below, where both pass, expects 0.
    EXPECT_EQ(outcome_.exit_status, 1) << outcome_.out;
    EXPECT_BYTES("", outcome_.err);
}

TEST_F(GradedClass, ShowsACellALearnerAndProgramAndWhoPassesEachProgram)
{
    // The first column is as wide as "superano tutto", 14 characters, plus two blanks between
    // columns, so "studente" is followed by eight blanks. Longer text in that column would change
    // this header.
    EXPECT_TRUE(past_the_isolation_line(outcome_.out)
                    .starts_with("verifica-programmi: la classe della cartella " + class_folder_.string() +
                                 "\n\nstudente        girandix.x  stringa.x  anagrafica.x  genvalori.x  "
                                 "valmedio.x  sillabix.x\n"))
        << outcome_.out;
    // Not a terminal: no progress line.
    EXPECT_EQ(outcome_.out.find('\r'), std::string::npos);
    const std::vector<std::string> anna = row_of("anna");
    // Seven fields are the name and six programs; asserted first because the loop uses the indices
    // 1 to 6.
    ASSERT_EQ(anna.size(), 7u);
    for (std::size_t i = 1; i < 7; ++i)
        expect_all_passed(anna[i], "anna " + programs[i - 1]);
    const std::vector<std::string> bruno = row_of("bruno");
    ASSERT_EQ(bruno.size(), 7u);
    EXPECT_EQ(bruno[1], "manca");
    for (std::size_t i = 2; i < 7; ++i)
        expect_all_passed(bruno[i], "bruno " + programs[i - 1]);
    // A learner who cannot be graded has two fields, the name and the reason, whose single blanks
    // do not split it.
    EXPECT_EQ(row_of("carla"),
              (std::vector<std::string>{"carla", "non verificabile: è un collegamento a niente"}));
    const std::vector<std::string> dario = row_of("dario");
    ASSERT_EQ(dario.size(), 7u);
    for (std::size_t i = 1; i < 6; ++i)
        expect_all_passed(dario[i], "dario " + programs[i - 1]);
    expect_some_failed(dario[6], "dario sillabix.x");
    // A name that is not UTF-8, its byte escaped as the report escapes a program's.
    const std::vector<std::string> nicolo_row = row_of("nicol\\xf2");
    ASSERT_EQ(nicolo_row.size(), 7u);
    expect_some_failed(nicolo_row[2], "nicolò stringa.x");
    for (const std::size_t i : {1u, 3u, 4u, 5u, 6u})
        expect_all_passed(nicolo_row[i], "nicolò " + programs[i - 1]);
    // Out of five learners, carla counts against all six programs. Bruno is also out for
    // girandix.x, nicolò for stringa.x and dario for sillabix.x, which leaves 3 there and 4 for
    // the other three.
    EXPECT_EQ(row_of("superano tutto"),
              (std::vector<std::string>{"superano tutto", "3/5", "3/5", "4/5", "4/5", "4/5", "3/5"}));
}

TEST_F(GradedClass, WritesEachLearnersReportBesideTheClassAndLeavesTheirFoldersAsTheyWere)
{
    const fs::path reports = scratch_->path / "3ªB-resoconti";
    EXPECT_TRUE(outcome_.out.ends_with("il resoconto di ogni studente è in " + reports.string() + "\n"))
        << outcome_.out;
    std::set<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(reports))
        written.insert(entry.path().filename().string());
    // Carla gets a report too, though nothing of hers was run. Nicolò's file is named with the raw
    // byte, not with the escaped form used inside the files.
    EXPECT_EQ(written,
              (std::set<std::string>{"anna.txt", "bruno.txt", "carla.txt", "dario.txt", nicolo + ".txt"}));
    EXPECT_BYTES("verifica-programmi: " + (class_folder_ / "carla").string() +
                     " non si può verificare: è un collegamento a niente\n",
                 contents(reports / "carla.txt"));
    // Each report as a run on that folder alone writes it: its counts are the table's.
    const std::string dario = contents(reports / "dario.txt");
    EXPECT_TRUE(past_the_isolation_line(dario).starts_with("verifica-programmi: i programmi della cartella " +
                                                           (class_folder_ / "dario").string() + "\n"))
        << dario;
    const std::vector<std::string> row = row_of("dario");
    ASSERT_EQ(row.size(), 7u);
    // Takes the table's cell apart to build the report's sentence: "8/9" becomes "sillabix.x: 8
    // casi richiesti superati su 9". The line ends around it make sure that the whole line
    // matches.
    const std::string sillabix = row[6];
    const std::string counts = "\nsillabix.x: " + sillabix.substr(0, sillabix.find('/')) +
                               " casi richiesti superati su " + sillabix.substr(sillabix.find('/') + 1) +
                               "\n";
    EXPECT_NE(dario.find(counts), std::string::npos) << dario;
    EXPECT_NE(dario.find("manca lo spazio prima della fine riga"), std::string::npos) << dario;
    EXPECT_NE(
        contents(reports / "bruno.txt").find("\ngirandix.x: manca (né girandix.x né girandix eseguibili"),
        std::string::npos);
    // The same comparison covers carla's link and the modes of the files, not just their bytes.
    EXPECT_EQ(snapshot(class_folder_), before_);
}

TEST_F(GradedClass, WritesARowALearnerAndProgramThatASpreadsheetReadsBack)
{
    const std::vector<std::vector<std::string>> records = csv();
    // One header and 5 times 6 records, 31 in all: carla's six and bruno's missing program have
    // records as well.
    ASSERT_EQ(records.size(), 1 + learners.size() * programs.size());
    EXPECT_TRUE(csv_reader::valid_utf8(contents(output_ / "classe.csv")));
    const std::vector<std::string> header = {"studente",
                                             "programma",
                                             "richiesti superati",
                                             "richiesti in tutto",
                                             "libere superate",
                                             "libere in tutto",
                                             "correzioni superate",
                                             "correzioni in tutto",
                                             "aggiunte superate",
                                             "aggiunte in tutto",
                                             "saltati",
                                             "non eseguiti",
                                             "primo caso non superato",
                                             "stato",
                                             "dettaglio"};
    EXPECT_EQ(records[0], header);
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> by_cell;
    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), header.size()) << i;
        // Records go learner by learner, six programs each. Record 24 gives 23 / 6 = 3, dario, and
        // 23 % 6 = 5, sillabix.x.
        const std::string learner = learners[(i - 1) / programs.size()];
        EXPECT_EQ(records[i][0], learner == nicolo ? "nicol\\xf2" : learner) << i;
        EXPECT_EQ(records[i][1], programs[(i - 1) % programs.size()]) << i;
        by_cell[{records[i][0], records[i][1]}] = records[i];
    }
    const auto& anna = by_cell[std::pair<std::string, std::string>("anna", "valmedio.x")];
    EXPECT_EQ(anna[2], anna[3]);
    EXPECT_EQ(anna[12], "");
    const auto& dario = by_cell[std::pair<std::string, std::string>("dario", "sillabix.x")];
    EXPECT_LT(std::stoi(dario[2]), std::stoi(dario[3]));
    // Checked before the search in the report, since an empty text would be found in any report.
    EXPECT_NE(dario[12], "");
    EXPECT_NE(contents(scratch_->path / "3ªB-resoconti" / "dario.txt").find(dario[12]), std::string::npos);
    const auto field = [&](const char* learner, const char* program, std::size_t column) {
        return by_cell[{learner, program}][column];
    };
    // Columns 13 and 14 are the state and its detail, counted from 0 as in the header above.
    // Carla's reason is the same text that the table on the screen shows.
    EXPECT_EQ(field("bruno", "girandix.x", 13), "manca");
    EXPECT_EQ(field("carla", "stringa.x", 13), "non verificabile");
    EXPECT_EQ(field("carla", "stringa.x", 14), "è un collegamento a niente");
    const auto& nicolo_stringa = by_cell[std::pair<std::string, std::string>("nicol\\xf2", "stringa.x")];
    EXPECT_LT(std::stoi(nicolo_stringa[2]), std::stoi(nicolo_stringa[3]));
}

TEST_F(GradedClass, WritesATestsuiteALearnerAndProgramInWellFormedXml)
{
    const fs::path xmllint = "/usr/bin/xmllint";
    // Skips the whole test, the searches in the text included, when xmllint is not there to say
    // whether the file is well formed.
    if (!fs::exists(xmllint))
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const Outcome checked =
        run(xmllint.string(), harness::Run{.args = {"--noout", (output_ / "classe.xml").string()}});
    EXPECT_EQ(checked.exit_status, 0) << checked.err;
    EXPECT_BYTES("", checked.err);
    const std::string xml = contents(output_ / "classe.xml");
    for (const std::string suite : {"anna/girandix.x.required", "bruno/stringa.x.required",
                                    "dario/sillabix.x.required", "nicol\\xf2/stringa.x.required"})
        EXPECT_NE(xml.find("<testsuite name=\"" + suite + "\""), std::string::npos) << suite;
    // A learner who could not be graded has no testsuite, though the CSV file does have records
    // for her.
    EXPECT_EQ(xml.find("<testsuite name=\"carla/"), std::string::npos);
    // Gives the opening tag up to its ">", so that an attribute is looked for in that suite alone.
    // For a suite that is not there the text is empty, and a search in it finds nothing.
    const auto suite_tag = [&](const std::string& name) {
        const std::size_t at = xml.find("<testsuite name=\"" + name + "\"");
        return at == std::string::npos ? std::string() : xml.substr(at, xml.find('>', at) - at);
    };
    EXPECT_NE(suite_tag("anna/sillabix.x.required").find(" failures=\"0\""), std::string::npos);
    // A missing program's cases are skipped, saying why.
    const std::string bruno = suite_tag("bruno/girandix.x.required");
    EXPECT_NE(bruno.find(" failures=\"0\""), std::string::npos) << bruno;
    // This would also hold for an empty tag; the check before it, which needs failures="0" to be
    // present, rules that out.
    EXPECT_EQ(bruno.find(" skipped=\"0\""), std::string::npos) << bruno;
    // The search starts from bruno's own tag, so a message earlier in the file cannot satisfy it.
    EXPECT_NE(xml.find("<skipped message=\"programma mancante\"/>", xml.find(bruno)), std::string::npos);
    const std::string dario = suite_tag("dario/sillabix.x.required");
    EXPECT_EQ(dario.find(" failures=\"0\""), std::string::npos) << dario;
}

TEST_F(GradedClass, HasAPageThatShowsTheClassAndOpensACellAtItsAnchor)
{
    if (executable_.empty())
        GTEST_SKIP() << chromium_missing;
    const fs::path page = fs::path(CLASS_PAGE_DIR) / "five-learners.html";
    ASSERT_TRUE(fs::exists(page)) << "the class was not graded";
    // Indices counted from 0, as in learners and programs: dario is 3 and sillabix.x is 5.
    // Reordering either list means changing these numbers.
    const std::string dario_sillabix = grader::cell_anchor(3, 5);
    if (!open(page, page_in_chromium::desktop, dario_sillabix, CLASS_PAGE_DIR))
        return;
    EXPECT_EQ(evaluate("document.querySelectorAll('table tbody tr').length"), "5");
    EXPECT_EQ(evaluate("document.scripts.length"), "0");
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('" + dario_sillabix + "')).display"),
              "block");
    // The page marks a blank with a dot and a line end with an arrow, so the lost blank shows as a
    // dot after the 7 in the expected line only.
    EXPECT_EQ(shows_text("atteso:   ecco·pippo:·7·↵"), "true");
    EXPECT_EQ(shows_text("ricevuto: ecco·pippo:·7↵"), "true");
    EXPECT_EQ(shows_text("manca lo spazio prima della fine riga"), "true");
    screenshot(page_in_chromium::desktop);
    expect_a_silent_console();
}

// On a terminal the grader says how far the class is, on one line written
// over itself, and clears it before the table.
TEST(ClassOnATerminal, ShowsItsProgressOnOneLineAndClearsItBeforeTheTable)
{
    const ScratchFolder scratch;
    const fs::path class_folder = scratch.path / "classe";
    fs::create_directory(class_folder);
    for (const char* name : {"anna", "bruno"})
        fs::copy(faithful_folder, class_folder / name, fs::copy_options::recursive);
    open_to_all(scratch.path);
    // The only step waits for the progress line with nobody finished and anna under way, and its
    // answer is empty. One program and a narrow filter keep this second grading short.
    const DialogueOutcome seen = converse(
        grader, Dialogue{.args = {"--class", class_folder.string(), "--cases", "Arguments/Sillabix.*",
                                  "--output-dir", (scratch.path / "resoconti").string(), "sillabix"},
                         .steps = {{"verifica della classe: 0 studenti su 2; in corso: anna", ""}},
                         .timeout = 300s});
    EXPECT_EQ(seen.exit_status, 0) << seen.transcript;
    EXPECT_EQ(seen.stalled_step, -1) << seen.transcript;
    // \r goes back to the start of the line and \x1b[K erases from the cursor to its end, so a
    // shorter text leaves nothing of a longer one behind.
    EXPECT_NE(seen.transcript.find("\rverifica della classe: 2 studenti su 2\x1b[K"), std::string::npos)
        << seen.transcript;
    // The progress line cleared, then what the grader writes last.
    const std::size_t cleared = seen.transcript.find("\r\x1b[Kverifica-programmi: ");
    ASSERT_NE(cleared, std::string::npos) << seen.transcript;
    const std::string after = past_the_isolation_line(seen.transcript.substr(cleared + 4));
    EXPECT_TRUE(after.starts_with("verifica-programmi: la classe della cartella " + class_folder.string()))
        << seen.transcript;
    EXPECT_EQ(after.find("verifica della classe:"), std::string::npos) << "a progress line after the table";
}

}  // namespace
