/*
 * Builds by hand the graded class that the browser test shows, without running any program.
 * passing() turns an entry of the program list into a cell with nothing failed; table() makes the
 * rows of anna, bruno, dario and nicolò from such cells, then swaps one cell in each of the last
 * three. The failing cells get their compared lines, caret and diagnosis from the grader's own
 * functions through shown(), so they follow the renderer. A program's place in the list and a
 * learner's place in the table are also the indices in the page's anchors, so neither order can
 * change alone.
 */
#include "class_of_five.hpp"

#include "visible.hpp"

namespace class_of_five {

namespace {

using grader::Cell;
using grader::FailingCase;
using grader::LearnerRow;
using grader::ShownDifference;
using harness::ChoiceKind;

// Each program with its required cases and its choices by kind, as the
// faithful folder gives them.
struct Program {
    std::string name;
    int required;
    // Passed, then tried: {0, 4} is none passed out of four. A kind may be left out, as mended is
    // for stringa.x.
    std::map<ChoiceKind, grader::Tally> choices;
    int skipped;
};
// Cells are picked by position below: 1 is stringa.x, 3 genvalori.x, 5 sillabix.x, the last also
// fixed by hostile_program. The 82 of anagrafica.x is the number the browser test looks for to
// show that a closed cell stays hidden, so the two change together.
const std::vector<Program> programs = {
    {"girandix.x",
     79,
     {{ChoiceKind::open, {55, 55}}, {ChoiceKind::mended, {0, 4}}, {ChoiceKind::extra, {73, 79}}},
     3},
    {"stringa.x", 73, {{ChoiceKind::open, {52, 69}}, {ChoiceKind::extra, {68, 72}}}, 2},
    {"anagrafica.x",
     82,
     {{ChoiceKind::open, {32, 68}}, {ChoiceKind::mended, {0, 3}}, {ChoiceKind::extra, {72, 81}}},
     3},
    {"genvalori.x", 61, {{ChoiceKind::open, {40, 41}}, {ChoiceKind::extra, {50, 50}}}, 0},
    {"valmedio.x",
     60,
     {{ChoiceKind::open, {33, 48}}, {ChoiceKind::mended, {0, 6}}, {ChoiceKind::extra, {57, 60}}},
     3},
    {"sillabix.x", 9, {{ChoiceKind::open, {5, 6}}, {ChoiceKind::extra, {6, 9}}}, 1},
};

Cell passing(const Program& program)
{
    Cell cell;
    cell.program = program.name;
    cell.required = {program.required, program.required};
    cell.choices = program.choices;
    cell.skipped = program.skipped;
    return cell;
}

// A difference as the report shows it: the lines and the caret taken from
// the renderer's own two lines.
ShownDifference shown(const std::string& label, const std::string& expected, const std::string& actual)
{
    const grader::FirstDifference at = grader::first_difference(expected, actual);
    const std::string lines = grader::lines_with_caret(at, grader::Alphabet::utf8, "");
    // One width, ten bytes, cuts the label from both lines, so the two labels have to be equally
    // wide.
    const std::size_t tag = std::string("ricevuto: ").size();
    const std::size_t first_end = lines.find('\n');
    const std::size_t second_end = lines.find('\n', first_end + 1);
    ShownDifference difference;
    difference.label = label;
    difference.summary = "differisce dal byte " + std::to_string(at.offset) + " (riga " +
                         std::to_string(at.line) + ", colonna " + std::to_string(at.column) + "); atteso " +
                         std::to_string(expected.size()) + " byte, ricevuto " + std::to_string(actual.size());
    difference.expected_line = lines.substr(tag, first_end - tag);
    difference.actual_line = lines.substr(first_end + 1 + tag, second_end - first_end - 1 - tag);
    // The caret's line must be the last one in the text. If three blanks come before its caret it
    // is 15 bytes long, ten for the label and two for the caret and line end, and 15 - 10 - 2
    // gives 3.
    difference.caret = lines.size() - second_end - 1 - tag - 2;  // the blanks before "^\n"
    difference.diagnosis = grader::diagnosis(expected, actual);
    return difference;
}

const std::string demonstration =
    "vettore s1 = pippo\nvettore s2 = pluto\ncarattere 2 di s1 = p\n"
    "Sostituisco il carattere 0 di s1 con il carattere 2 di s1\n"
    "carattere 0 di s1 = p\ncarattere 0 di s2 = p\ncarattere 3 di s2 = t\n"
    "ecco pippo: 7 \nEsco";

// Sillabix without the blank before the line end, and a second case in
// which it writes markup and bytes that no page may hold as they are.
Cell sillabix_failing()
{
    Cell cell = passing(programs[5]);
    cell.required.passed = 3;
    cell.first_failing = "SillabixInput.NeverWaitsForStandardInput";
    FailingCase blank;
    blank.test = "SillabixInput.NeverWaitsForStandardInput";
    blank.failure = "NON SUPERATO";
    blank.class_words = "richiesto";
    blank.given = {"dato: sillabix.x", "ingresso standard: una pipe che resta aperta dopo questi byte"};
    std::string without_blank = demonstration;
    // The search text occurs once in the demonstration and starts at the blank itself, so erasing
    // one byte there leaves the line end in place.
    without_blank.erase(without_blank.find(" \nEsco"), 1);
    blank.differences = {shown("uscita standard", demonstration, without_blank)};
    blank.try_it =
        "cd \"$(mktemp -d)\" && /scuola/3ªB/dario/sillabix.x  # ingresso standard: una pipe che resta "
        "aperta dopo questi byte";
    blank.also_in = {"Programs/Memcheck.FindsNothing/Sillabix",
                     "Arguments/Sillabix.WritesTheDemonstrationAndIgnoresArguments/none"};
    FailingCase markup;
    markup.test = "Arguments/Sillabix.WritesTheDemonstrationAndIgnoresArguments/three";
    markup.failure = "TERMINATO DA UN SEGNALE";
    markup.class_words = "richiesto";
    markup.given = {"dato: sillabix.x '<b>' '&amp;' \"'\"", "ingresso standard: (vuoto)"};
    markup.notes = {"terminato dal segnale SIGSEGV: accesso a memoria non valida",
                    // Bytes that reach the page as they are: it must escape them itself.
                    "nota: " + hostile_output};
    markup.differences = {shown("uscita standard", demonstration, hostile_output),
                          shown("errore standard", "", hostile_output)};
    // Takes the place of the diagnosis that shown() computed. The bytes are escaped here by
    // visible_line, while the note above keeps them raw.
    markup.differences[1].diagnosis = "il programma ha scritto su errore standard: " +
                                      grader::visible_line(hostile_output, grader::Alphabet::utf8);
    markup.try_it = "cd \"$(mktemp -d)\" && /scuola/3ªB/dario/sillabix.x '<b>' '&amp;' \"'\" < /dev/null";
    cell.failing = {blank, markup};
    return cell;
}

// Stringa with a carriage return before every line end.
Cell stringa_failing()
{
    Cell cell = passing(programs[1]);
    // 73 required less 71 passed leaves two, the two failing cases listed below.
    cell.required.passed = 71;
    cell.first_failing = "StringaResult.SixtyThreeAndThirtySevenBytesMakeOneHundred";
    FailingCase windows;
    windows.test = cell.first_failing;
    windows.failure = "NON SUPERATO";
    windows.class_words = "richiesto";
    windows.given = {"dato: stringa.x testo.txt", "file testo.txt: 100 byte"};
    // Twelve bytes agree, up to the end of "uno"; then a line end meets a carriage return. The
    // summary counts 26 bytes expected and 28 received, one more for each line.
    windows.differences = {
        shown("uscita standard", "Campo 1:\tuno\nCampo 2:\tdue\n", "Campo 1:\tuno\r\nCampo 2:\tdue\r\n")};
    windows.try_it =
        "cd \"$(mktemp -d)\" && printf 'uno;due\\n' > testo.txt && /scuola/3ªB/nicol\\xf2/stringa.x "
        "testo.txt";
    FailingCase exit_status;
    exit_status.test = "StringaOpening.UnreadableFileGivesTheSameMessage";
    exit_status.failure = "NON SUPERATO";
    exit_status.class_words = "richiesto";
    // An exit status has no lines to compare, so only the label and the summary are filled in.
    ShownDifference status;
    status.label = "stato di uscita";
    status.summary = "atteso 1, ricevuto 0";
    exit_status.differences = {status};
    cell.failing = {windows, exit_status};
    return cell;
}

}  // namespace

grader::ClassTable table()
{
    grader::ClassTable table;
    table.folder = "/scuola/3ªB";
    for (const Program& program : programs)
        table.programs.push_back(program.name);
    const auto all_passing = [](const std::string& name) {
        LearnerRow row{name, false, "", {}};
        for (const Program& program : programs)
            row.cells.push_back(passing(program));
        return row;
    };
    LearnerRow bruno = all_passing("bruno");
    Cell& genvalori = bruno.cells[3];
    // Starting again from an empty cell drops the counts that passing() had set. The 61 cases not
    // run are the required ones of genvalori.x.
    genvalori = Cell{};
    genvalori.program = "genvalori.x";
    genvalori.missing = true;
    genvalori.missing_line = "manca (né genvalori.x né genvalori eseguibili nella cartella)";
    genvalori.not_run = 61;
    LearnerRow dario = all_passing("dario");
    dario.cells[hostile_program] = sillabix_failing();
    LearnerRow nicolo = all_passing("nicol\xf2");
    nicolo.cells[1] = stringa_failing();
    // Dario has to stay fourth, as hostile_learner is 3, and nicolò fifth, as the browser test
    // opens anchor 4, 1. The rows are copied here, after their cells were changed.
    table.learners = {
        all_passing("anna_ferrè"), bruno,
        LearnerRow{"carla", true, "la cartella non si può leggere: è un collegamento a niente", {}}, dario,
        nicolo};
    return table;
}

}  // namespace class_of_five
