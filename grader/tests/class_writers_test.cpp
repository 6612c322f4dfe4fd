// The class's table as the teacher gets it: on the screen, byte for byte;
// the CSV file as a spreadsheet reads it; the HTML page well-formed for any
// bytes the programs wrote, with nothing of theirs read as markup.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>

#include "class_of_five.hpp"
#include "csv_reader.hpp"
#include "table.hpp"

namespace {

using csv_reader::read_csv;
using csv_reader::valid_utf8;
using grader::Alphabet;

struct ScreenRow {
    std::string name;
    Alphabet alphabet;
    std::string table;
};

const std::vector<ScreenRow> screen_rows = {
    {"Utf8", Alphabet::utf8,
     "verifica-programmi: la classe della cartella /scuola/3ªB\n"
     "\n"
     "studente        girandix.x  stringa.x  anagrafica.x  genvalori.x  valmedio.x  sillabix.x\n"
     "anna_ferrè      79/79       73/73      82/82         61/61        60/60       9/9\n"
     "bruno           79/79       73/73      82/82         manca        60/60       9/9\n"
     "carla           non verificabile: la cartella non si può leggere: è un collegamento a niente\n"
     "dario           79/79       73/73      82/82         61/61        60/60       3/9\n"
     "nicol\\xf2       79/79       71/73      82/82         61/61        60/60       9/9\n"
     "superano tutto  4/5         3/5        4/5           3/5          4/5         3/5\n"
     "\n"
     "in ogni casella i casi richiesti superati su quelli provati; manca: il programma non si trova nella "
     "cartella\n"},
    // Every byte of a letter \xNN, and _ too, which marks a blank. The
    // Italian line of the folder that cannot be graded is written in ASCII
    // after this, as the whole report is: it ends its row.
    {"Ascii", Alphabet::ascii,
     "verifica-programmi: la classe della cartella /scuola/3\\xc2\\xaaB\n"
     "\n"
     "studente              girandix.x  stringa.x  anagrafica.x  genvalori.x  valmedio.x  sillabix.x\n"
     "anna\\x5fferr\\xc3\\xa8  79/79       73/73      82/82         61/61        60/60       9/9\n"
     "bruno                 79/79       73/73      82/82         manca        60/60       9/9\n"
     "carla                 non verificabile: la cartella non si può leggere: è un collegamento a niente\n"
     "dario                 79/79       73/73      82/82         61/61        60/60       3/9\n"
     "nicol\\xf2             79/79       71/73      82/82         61/61        60/60       9/9\n"
     "superano tutto        4/5         3/5        4/5           3/5          4/5         3/5\n"
     "\n"
     "in ogni casella i casi richiesti superati su quelli provati; manca: il programma non si trova nella "
     "cartella\n"},
};

class ClassScreen : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(ClassScreen, ShowsARowALearnerAndAColumnAProgram)
{
    EXPECT_EQ(grader::class_table_text(class_of_five::table(), GetParam().alphabet), GetParam().table);
}

INSTANTIATE_TEST_SUITE_P(Alphabets, ClassScreen, ::testing::ValuesIn(screen_rows), harness::row_name);

// A name in UTF-8 takes a column a letter, one that is not UTF-8 a column
// a character of its \xNN; in ASCII every byte of a letter is \xNN.
TEST(ClassScreen, AlignsNamesByTheColumnsTheyTake)
{
    grader::ClassTable table;
    table.folder = "/classe";
    table.programs = {"valmedio.x"};
    for (const char* name : {"Nicolò", "Zoë\xff", "x"})
        table.learners.push_back(
            {name, false, "", {grader::Cell{"valmedio.x", false, "", {60, 60}, {}, 0, 0, "", {}}}});
    EXPECT_EQ(grader::class_table_text(table, Alphabet::utf8),
              "verifica-programmi: la classe della cartella /classe\n"
              "\n"
              "studente        valmedio.x\n"
              "Nicolò          60/60\n"
              "Zoë\\xff         60/60\n"
              "x               60/60\n"
              "superano tutto  3/3\n"
              "\n"
              "in ogni casella i casi richiesti superati su quelli provati; manca: il programma non si trova "
              "nella cartella\n");
    EXPECT_EQ(grader::class_table_text(table, Alphabet::ascii),
              "verifica-programmi: la classe della cartella /classe\n"
              "\n"
              "studente        valmedio.x\n"
              "Nicol\\xc3\\xb2   60/60\n"
              "Zo\\xc3\\xab\\xff  60/60\n"
              "x               60/60\n"
              "superano tutto  3/3\n"
              "\n"
              "in ogni casella i casi richiesti superati su quelli provati; manca: il programma non si trova "
              "nella cartella\n");
}

struct ProgressRow {
    std::string name;
    std::size_t done;
    std::vector<std::string> being_graded;
    Alphabet alphabet;
    std::size_t columns;
    std::string line;
};

const std::vector<ProgressRow> progress_rows = {
    {"Fits",
     3,
     {"anna", "nicol\xf2"},
     Alphabet::utf8,
     80,
     "verifica della classe: 3 studenti su 25; in corso: anna, nicol\\xf2"},
    {"NoneLeft", 25, {}, Alphabet::utf8, 80, "verifica della classe: 25 studenti su 25"},
    {"WidthUnknown",
     0,
     {"anna"},
     Alphabet::utf8,
     0,
     "verifica della classe: 0 studenti su 25; in corso: anna"},
    // One column short of the terminal's width, a letter one column.
    {"CutInUtf8",
     3,
     {"Nicolò", "anna"},
     Alphabet::utf8,
     60,
     "verifica della classe: 3 studenti su 25; in corso: Nicolò,…"},
    {"CutInAscii",
     3,
     {"Nicolò", "anna"},
     Alphabet::ascii,
     60,
     "verifica della classe: 3 studenti su 25; in corso: Nicol..."},
    {"NarrowerThanTheCut", 3, {"anna"}, Alphabet::ascii, 3, ""},
};

class ClassProgress : public ::testing::TestWithParam<ProgressRow> {};

TEST_P(ClassProgress, SaysHowFarTheClassIsOnOneLine)
{
    const ProgressRow& row = GetParam();
    EXPECT_EQ(grader::class_progress_line(row.done, 25, row.being_graded, row.alphabet, row.columns),
              row.line);
}

INSTANTIATE_TEST_SUITE_P(Lines, ClassProgress, ::testing::ValuesIn(progress_rows), harness::row_name);

TEST(ClassCsv, GivesARowALearnerAndProgramThatASpreadsheetReadsBack)
{
    const std::string csv = grader::class_csv(class_of_five::table());
    EXPECT_TRUE(valid_utf8(csv));
    const auto records = read_csv(csv);
    ASSERT_TRUE(records) << csv;
    using Fields = std::vector<std::string>;
    const auto row = [](const std::string& name, const std::string& program, const Fields& counts,
                        const std::string& first_failing, const std::string& state,
                        const std::string& detail) {
        Fields fields = {name, program};
        fields.insert(fields.end(), counts.begin(), counts.end());
        fields.insert(fields.end(), {first_failing, state, detail});
        return fields;
    };
    //                              required   open        mended     extra     skipped not run
    const Fields girandix = {"79", "79", "55", "55", "0", "4", "73", "79", "3", "0"};
    const Fields stringa = {"73", "73", "52", "69", "0", "0", "68", "72", "2", "0"};
    const Fields anagrafica = {"82", "82", "32", "68", "0", "3", "72", "81", "3", "0"};
    const Fields genvalori = {"61", "61", "40", "41", "0", "0", "50", "50", "0", "0"};
    const Fields valmedio = {"60", "60", "33", "48", "0", "6", "57", "60", "3", "0"};
    const Fields sillabix = {"9", "9", "5", "6", "0", "0", "6", "9", "1", "0"};
    const auto passing = [&](const std::string& name) {
        return std::vector<Fields>{
            row(name, "girandix.x", girandix, "", "verificato", ""),
            row(name, "stringa.x", stringa, "", "verificato", ""),
            row(name, "anagrafica.x", anagrafica, "", "verificato", ""),
            row(name, "genvalori.x", genvalori, "", "verificato", ""),
            row(name, "valmedio.x", valmedio, "", "verificato", ""),
            row(name, "sillabix.x", sillabix, "", "verificato", ""),
        };
    };
    std::vector<Fields> expected = {
        {"studente", "programma", "richiesti superati", "richiesti in tutto", "libere superate",
         "libere in tutto", "correzioni superate", "correzioni in tutto", "aggiunte superate",
         "aggiunte in tutto", "saltati", "non eseguiti", "primo caso non superato", "stato", "dettaglio"}};
    const auto add = [&](const std::vector<Fields>& rows) {
        expected.insert(expected.end(), rows.begin(), rows.end());
    };
    add(passing("anna_ferrè"));
    std::vector<Fields> bruno = passing("bruno");
    bruno[3] = row("bruno", "genvalori.x", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "61"}, "", "manca",
                   "manca (né genvalori.x né genvalori eseguibili nella cartella)");
    add(bruno);
    for (const std::string program :
         {"girandix.x", "stringa.x", "anagrafica.x", "genvalori.x", "valmedio.x", "sillabix.x"})
        expected.push_back(row("carla", program, Fields(10), "", "non verificabile",
                               "la cartella non si può leggere: è un collegamento a niente"));
    std::vector<Fields> dario = passing("dario");
    dario[5] = row("dario", "sillabix.x", {"3", "9", "5", "6", "0", "0", "6", "9", "1", "0"},
                   "SillabixInput.NeverWaitsForStandardInput", "verificato", "");
    add(dario);
    std::vector<Fields> nicolo = passing("nicol\\xf2");
    nicolo[1] = row("nicol\\xf2", "stringa.x", {"71", "73", "52", "69", "0", "0", "68", "72", "2", "0"},
                    "StringaResult.SixtyThreeAndThirtySevenBytesMakeOneHundred", "verificato", "");
    add(nicolo);
    ASSERT_EQ(records->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((*records)[i], expected[i]) << "record " << i;
}

// A field with a comma, a quote or a line end is quoted, its quotes
// doubled; a control byte of a name is \xNN, as a byte that is not UTF-8.
TEST(ClassCsv, QuotesWhatASpreadsheetWouldSplit)
{
    grader::ClassTable table;
    table.programs = {"stringa.x"};
    for (const char* name : {"Rossi, Anna", "Lo \"Zio\"", "a\r\nb", "plain"})
        table.learners.push_back({name, true, "niente, \"niente\"", {}});
    const std::string csv = grader::class_csv(table);
    const std::string tail = ",,,,,,,,,,,,non verificabile,\"niente, \"\"niente\"\"\"\r\n";
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
              "\"Rossi, Anna\",stringa.x" + tail + "\"Lo \"\"Zio\"\"\",stringa.x" + tail +
                  "a\\x0d\\x0ab,stringa.x" + tail + "plain,stringa.x" + tail);
    const auto records = read_csv(csv);
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[1][0], "Rossi, Anna");
    EXPECT_EQ((*records)[2][0], "Lo \"Zio\"");
    EXPECT_EQ((*records)[2].back(), "niente, \"niente\"");
}

std::string page_file(const std::string& page)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("class_page_" + std::to_string(::getpid()) + ".html");
    std::ofstream(path, std::ios::binary) << page;
    return path.string();
}

// What a command wrote on its standard output and how it ended, with the
// page file removed after it.
std::pair<std::string, int> output_of(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"", -1};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool xmllint_installed()
{
    return output_of("command -v xmllint >/dev/null 2>&1").second == 0;
}

TEST(ClassPage, HoldsTheProgramsBytesOnlyAsText)
{
    const std::string page = grader::class_page(class_of_five::table());
    EXPECT_TRUE(valid_utf8(page));
    for (const char c : page)
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << "a control byte in the page";
    std::string lower;
    for (const char c : page)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_EQ(lower.find("<script"), std::string::npos);
    EXPECT_EQ(lower.find("javascript:"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // The markup the program wrote, made visible and escaped; its NUL and
    // 0xFF as \xNN, both where the renderer made them visible and where
    // they came as they are.
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&lt;/td&gt;\\x00\\xff↵"), std::string::npos);
    EXPECT_NE(page.find("nota: &lt;script&gt;alert(1)&lt;/script&gt;&lt;/td&gt;\\x00\\xff\\x0a"),
              std::string::npos);
    EXPECT_NE(page.find("dato: sillabix.x &#39;&lt;b&gt;&#39; &#39;&amp;amp;&#39; &quot;&#39;&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("<th scope=\"row\">nicol\\xf2</th>"), std::string::npos);
}

// Every tag closed and every entity known, parsed as XML: stricter than an
// HTML parser, which mends what it finds. The rows counted as parsed.
TEST(ClassPage, IsWellFormedForAnyBytes)
{
    if (!xmllint_installed())
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const std::string file = page_file(grader::class_page(class_of_five::table()));
    const auto [errors, status] = output_of("xmllint --noout --nonet '" + file + "' 2>&1");
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "");
    const auto count = [&](const std::string& path) {
        std::string value = output_of("xmllint --nonet --xpath '" + path + "' '" + file + "' 2>&1").first;
        while (value.ends_with('\n'))  // as some versions of xmllint write it
            value.pop_back();
        return value;
    };
    EXPECT_EQ(count("count(//table/tbody/tr)"), "5");
    EXPECT_EQ(count("count(//table/tbody/tr/td)"), "25");  // four learners' six cells, and one line
    EXPECT_EQ(count("count(//table/tbody/tr/td/a)"), "24");
    EXPECT_EQ(count("count(//section)"), "24");
    EXPECT_EQ(count("count(//script)"), "0");
    EXPECT_EQ(count("string(//tr[4]/td[6]/a/@href)"),
              "#" + grader::cell_anchor(class_of_five::hostile_learner, class_of_five::hostile_program));
    EXPECT_EQ(count("count(//section[@id=\"" +
                    grader::cell_anchor(class_of_five::hostile_learner, class_of_five::hostile_program) +
                    "\"]//pre)"),
              "3");
    std::filesystem::remove(file);
}

// The anchors come from the indices, whatever the names are.
TEST(ClassPage, AnchorsEveryCellByItsPlace)
{
    EXPECT_EQ(grader::cell_anchor(0, 0), "c0-0");
    EXPECT_EQ(grader::cell_anchor(12, 5), "c12-5");
    const std::string page = grader::class_page(class_of_five::table());
    EXPECT_NE(
        page.find("<section class=\"cell failed\" id=\"c4-1\">\n<h2><span class=\"name\">nicol\\xf2</span>: "
                  "stringa.x</h2>"),
        std::string::npos);
}

// The caret stands after the received line's characters up to the
// difference, hidden, so that it falls under the difference in any font.
TEST(ClassPage, PutsTheCaretUnderTheDifference)
{
    const std::string page = grader::class_page(class_of_five::table());
    EXPECT_NE(
        page.find("<pre class=\"lines\"><span class=\"tag\">atteso:   </span>Campo·1:→uno<mark>↵</mark>\n"
                  "<span class=\"tag\">ricevuto: </span>Campo·1:→uno<mark>␍</mark>↵\n"
                  "<span class=\"tag\">          </span><span class=\"before-caret\" aria-hidden=\"true\">"
                  "Campo·1:→uno</span><span class=\"caret\">^</span></pre>"),
        std::string::npos);
}

}  // namespace
