// The class as a CSV file for a spreadsheet or a register: a row a learner
// and program, quoted as RFC 4180 says, in UTF-8 with CRLF line ends.
#include <array>

#include "class_table.hpp"
#include "class_text.hpp"
#include "words.hpp"

namespace grader {

namespace {

constexpr std::array kinds = {harness::ChoiceKind::open, harness::ChoiceKind::mended,
                              harness::ChoiceKind::extra};

// A field in quotes where it holds a comma, a quote, a CR or a LF, its
// quotes doubled.
std::string field(std::string_view bytes)
{
    std::string text = as_utf8_text(bytes);
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string record(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& text : fields) {
        if (&text != &fields.front())
            line += ',';
        line += field(text);
    }
    return line + "\r\n";
}

std::vector<std::string> heading()
{
    std::vector<std::string> names = {"studente", "programma", "richiesti superati", "richiesti in tutto"};
    for (const harness::ChoiceKind kind : kinds) {
        names.push_back(kind_plural(kind) + " superate");
        names.push_back(kind_plural(kind) + " in tutto");
    }
    for (const char* name : {"saltati", "non eseguiti", "primo caso non superato", "stato", "dettaglio"})
        names.emplace_back(name);
    return names;
}

// A row of a program that was graded, present or missing.
std::vector<std::string> graded_row(const LearnerRow& learner, const Cell& cell)
{
    std::vector<std::string> fields = {learner.name, cell.program, std::to_string(cell.required.passed),
                                       std::to_string(cell.required.total)};
    for (const harness::ChoiceKind kind : kinds) {
        const auto found = cell.choices.find(kind);
        const Tally tally = found == cell.choices.end() ? Tally{} : found->second;
        fields.push_back(std::to_string(tally.passed));
        fields.push_back(std::to_string(tally.total));
    }
    fields.push_back(std::to_string(cell.skipped));
    fields.push_back(std::to_string(cell.not_run));
    fields.push_back(cell.first_failing);
    fields.emplace_back(cell.missing ? "manca" : "verificato");
    fields.push_back(cell.missing ? cell.missing_line : "");
    return fields;
}

// A row that says nothing of the program: the learner's folder could not
// be graded. Its counts stay empty, not 0, which a register would add up.
std::vector<std::string> ungraded_row(const LearnerRow& learner, const std::string& program)
{
    std::vector<std::string> fields(heading().size());
    fields[0] = learner.name;
    fields[1] = program;
    fields[fields.size() - 2] = "non verificabile";
    fields[fields.size() - 1] = learner.cannot_be_graded_line;
    return fields;
}

}  // namespace

std::string class_csv(const ClassTable& table)
{
    std::string text = record(heading());
    for (const LearnerRow& learner : table.learners)
        for (const std::string& program : table.programs) {
            const Cell* cell = cell_of(learner, program);
            text += record(standing_of(learner, cell) == Standing::cannot_be_graded
                               ? ungraded_row(learner, program)
                               : graded_row(learner, *cell));
        }
    return text;
}

}  // namespace grader
