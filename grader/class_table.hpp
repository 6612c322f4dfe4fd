// A class graded at once: what each learner's programs gave, as plain
// records, and the three ways of writing it (the table on the screen, a
// CSV file for the register, one HTML page). The writers depend on these
// records alone: every text in them is already the grader's Italian, and
// every byte of a program already made visible.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "choices.hpp"
#include "visible.hpp"

namespace grader {

struct Tally {
    int passed = 0;
    int total = 0;
};

// One failing check of a case, as the report shows it.
struct ShownDifference {
    std::string label;    // "uscita standard", "file copia.txt", "stato di uscita"...
    std::string summary;  // "differisce dal byte 195 (riga 8, colonna 14); atteso 201 byte, ricevuto 200"
    // The line of each side holding the difference, made visible (·, ↵...)
    // by visible_line; both empty where the check compared no bytes (the
    // summary then says what was expected and what came).
    std::string expected_line;
    std::string actual_line;
    std::size_t caret = 0;  // the characters of actual_line before the first difference
    std::string diagnosis;  // "manca lo spazio prima della fine riga (dalla riga 8)", or ""
};

struct FailingCase {
    std::string test;                // "Arguments/Sillabix.WritesTheDemonstrationAndIgnoresArguments/none"
    std::string failure;             // "NON SUPERATO", "PROMPT MANCANTE"...
    std::string class_words;         // "richiesto", or "scelta libera: stringa.no-separator"
    std::vector<std::string> given;  // what the run was given: "dato: sillabix.x", "ingresso standard: ..."
    std::vector<std::string> notes;  // the state of the run: "terminato dal segnale SIGSEGV: ..."
    std::vector<ShownDifference> differences;
    std::string try_it;                // the "prova tu" shell line
    std::vector<std::string> also_in;  // the other cases that show the same difference
};

// One program of one learner.
struct Cell {
    std::string program;       // "girandix.x"
    bool missing = false;      // not in the learner's folder: counts say nothing
    std::string missing_line;  // "manca (né girandix.x né girandix eseguibili nella cartella)"
    Tally required;
    std::map<harness::ChoiceKind, Tally> choices;  // this project's choices, by kind
    int skipped = 0;
    int not_run = 0;
    std::string first_failing;         // the name of the first failing required case, or ""
    std::vector<FailingCase> failing;  // every failing required case (choices too, with --extra)
};

// One learner: the name is their folder's, as bytes, which may not be UTF-8.
struct LearnerRow {
    std::string name;
    bool cannot_be_graded = false;
    std::string cannot_be_graded_line;  // why, in one Italian line
    std::vector<Cell> cells;            // one a program, in the class's order
};

struct ClassTable {
    std::string folder;                 // the class's folder, as given
    std::vector<std::string> programs;  // graded, in order
    std::vector<LearnerRow> learners;   // in the order of their names
};

// Where a learner stands on one program.
enum class Standing { passed, failed, missing, cannot_be_graded };

// The cell of a program in a learner's row, or nullptr.
inline const Cell* cell_of(const LearnerRow& row, const std::string& program)
{
    for (const Cell& cell : row.cells)
        if (cell.program == program)
            return &cell;
    return nullptr;
}

// A graded row without the program's cell could not be graded on it.
inline Standing standing_of(const LearnerRow& row, const Cell* cell)
{
    if (row.cannot_be_graded || cell == nullptr)
        return Standing::cannot_be_graded;
    if (cell->missing)
        return Standing::missing;
    return cell->required.passed == cell->required.total ? Standing::passed : Standing::failed;
}

// The table on the screen: a row a learner, a column a program, each cell
// the required cases passed out of all; a last row with the learners who
// pass all of each program. Names are made visible in `alphabet`; the
// Italian words of cannot_be_graded_line end their row, so that a change of
// its letters for ASCII, after this, leaves the columns aligned.
std::string class_table_text(const ClassTable& table, Alphabet alphabet);

// One line of progress for a terminal, cut to `columns` so that it never
// wraps: the learners done out of all, and those being graded now. Without
// a line end: a carriage return before it writes it over the last one.
std::string class_progress_line(std::size_t done, std::size_t all,
                                const std::vector<std::string>& being_graded, Alphabet alphabet,
                                std::size_t columns);

// The CSV file for a register: a header row, then a row a learner and
// program (RFC 4180, UTF-8, CRLF).
std::string class_csv(const ClassTable& table);

// One self-contained HTML page: the table coloured by result, and a section
// for each cell, shown by its anchor (page.html#ANCHOR) with no script.
std::string class_page(const ClassTable& table);
// The anchor of a cell, by the learner's and the program's indices.
std::string cell_anchor(std::size_t learner, std::size_t program);

}  // namespace grader
