// The class on the screen: the table a teacher reads at a glance, and the
// progress line while the class is being graded.
#include <algorithm>

#include "class_table.hpp"

namespace grader {

namespace {

// The columns a text takes: one a character, as the report counts them.
std::size_t width_of(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

std::string count_text(int passed, int total)
{
    return std::to_string(passed) + "/" + std::to_string(total);
}

std::string cell_text(const LearnerRow& row, const Cell* cell)
{
    switch (standing_of(row, cell)) {
    case Standing::missing:
        return "manca";
    case Standing::cannot_be_graded:
        return "-";
    case Standing::passed:
    case Standing::failed:
        break;
    }
    return count_text(cell->required.passed, cell->required.total);
}

// The fields of each row, laid out in columns two blanks apart; a row's
// `tail` follows its fields without counting in any column's width.
struct Row {
    std::vector<std::string> fields;
    std::string tail;
};

std::string laid_out(const std::vector<Row>& rows)
{
    std::vector<std::size_t> widths;
    for (const Row& row : rows) {
        widths.resize(std::max(widths.size(), row.fields.size()));
        for (std::size_t i = 0; i < row.fields.size(); ++i)
            widths[i] = std::max(widths[i], width_of(row.fields[i]));
    }
    std::string text;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.fields.size(); ++i) {
            line += row.fields[i];
            if (i + 1 < row.fields.size() || !row.tail.empty())
                line += std::string(widths[i] - width_of(row.fields[i]) + 2, ' ');
        }
        line += row.tail;
        while (line.ends_with(' '))
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string class_table_text(const ClassTable& table, Alphabet alphabet)
{
    std::vector<Row> rows;
    Row heading{{"studente"}, ""};
    for (const std::string& program : table.programs)
        heading.fields.push_back(visible_text(program, alphabet));
    rows.push_back(heading);
    for (const LearnerRow& learner : table.learners) {
        Row row{{visible_text(learner.name, alphabet)}, ""};
        if (learner.cannot_be_graded) {
            row.tail = "non verificabile: " + learner.cannot_be_graded_line;
        } else {
            for (const std::string& program : table.programs)
                row.fields.push_back(cell_text(learner, cell_of(learner, program)));
        }
        rows.push_back(row);
    }
    Row passing{{"superano tutto"}, ""};
    for (const std::string& program : table.programs) {
        const auto passed =
            std::count_if(table.learners.begin(), table.learners.end(), [&](const LearnerRow& row) {
                return standing_of(row, cell_of(row, program)) == Standing::passed;
            });
        passing.fields.push_back(
            count_text(static_cast<int>(passed), static_cast<int>(table.learners.size())));
    }
    rows.push_back(passing);
    return "verifica-programmi: la classe della cartella " + visible_text(table.folder, alphabet) + "\n\n" +
           laid_out(rows) +
           "\nin ogni casella i casi richiesti superati su quelli provati; manca: il programma non si trova "
           "nella cartella\n";
}

std::string class_progress_line(std::size_t done, std::size_t all,
                                const std::vector<std::string>& being_graded, Alphabet alphabet,
                                std::size_t columns)
{
    std::string line =
        "verifica della classe: " + std::to_string(done) + " studenti su " + std::to_string(all);
    for (std::size_t i = 0; i < being_graded.size(); ++i)
        line += (i == 0 ? "; in corso: " : ", ") + visible_text(being_graded[i], alphabet);
    // One column short of the width: a terminal that wraps at its last
    // column would move the line down.
    if (columns == 0 || width_of(line) < columns)
        return line;
    const std::string cut = alphabet == Alphabet::utf8 ? "…" : "...";
    if (columns <= width_of(cut))
        return "";
    const std::size_t room = columns - 1 - width_of(cut);
    std::size_t end = 0;
    for (std::size_t shown = 0; end < line.size() && shown < room; ++shown)
        do
            ++end;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80);
    return line.substr(0, end) + cut;
}

}  // namespace grader
