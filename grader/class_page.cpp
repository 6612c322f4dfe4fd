// The class as one HTML page that needs nothing else: the table coloured by
// result, and for each cell a section with that program's failing cases,
// each difference shown as the report shows it. No script: a section is
// shown by its anchor (the :target selector), and a policy in the page
// forbids any script to run, should one ever get in.
#include <array>

#include "class_table.hpp"
#include "class_text.hpp"
#include "words.hpp"

namespace grader {

namespace {

// The order in which counts_block names the kinds of choices; a kind that is not listed here would
// not appear on the page.
constexpr std::array kinds = {harness::ChoiceKind::open, harness::ChoiceKind::mended,
                              harness::ChoiceKind::extra};

// Any bytes as text of the page: in UTF-8 (see as_utf8_text), with each
// character that HTML gives a meaning escaped, in text and attributes alike.
std::string html(std::string_view bytes)
{
    // Going byte by byte cannot break a character: in UTF-8 the bytes of a longer character are
    // all above the ASCII range, where the escaped ones lie. One pass also means that the
    // ampersand of an escape just added is not escaped again.
    std::string escaped;
    for (const char c : as_utf8_text(bytes)) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The characters of a text in UTF-8, each as its bytes.
std::vector<std::string> characters_of(const std::string& text)
{
    // Characters here are code points, so a combining accent counts as one of its own.
    std::vector<std::string> characters;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a character, all others begin one: è is c3 a8, where
        // c3 masked gives c0 and opens a new entry, and a8 masked gives 80 and joins it. The
        // second test covers a text that begins with a continuation byte, as back() needs an
        // entry.
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 || characters.empty())
            characters.emplace_back();
        characters.back() += c;
    }
    return characters;
}

// Takes the characters from `from` up to but not including `to`. A `to` past the end is cut to the
// end, and a `from` past it gives an empty text, so callers need not check.
std::string joined(const std::vector<std::string>& characters, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to && i < characters.size(); ++i)
        text += characters[i];
    return text;
}

// A line of a difference, its character at the caret marked.
std::string marked_line(const std::string& line, std::size_t caret)
{
    const std::vector<std::string> characters = characters_of(as_utf8_text(line));
    // The line ends before the difference, so there is nothing to mark. With abc expected, ab
    // received and the caret at 2, the c is marked above and the received line stays plain.
    if (caret >= characters.size())
        return html(line);
    // Each piece is escaped after the cut. Escaping the whole line first would shift the
    // positions, and the caret could fall in the middle of an escape.
    return html(joined(characters, 0, caret)) + "<mark>" + html(characters[caret]) + "</mark>" +
           html(joined(characters, caret + 1, characters.size()));
}

// The two lines one above the other, and under them the caret. The caret
// stands after the received line's own characters up to it, drawn but not
// shown: in whatever font the page gets, it falls under the difference.
std::string lines_block(const ShownDifference& difference)
{
    const std::vector<std::string> actual = characters_of(as_utf8_text(difference.actual_line));
    const std::string before_caret = joined(actual, 0, difference.caret);
    // Places the caret past the end of a short received line: with 3 characters and the caret at
    // 5, all 3 are drawn hidden and 2 spaces follow. The comparison also keeps the unsigned
    // subtraction from wrapping round.
    const std::size_t beyond = difference.caret > actual.size() ? difference.caret - actual.size() : 0;
    // The three labels are padded to the same width, the last one being blank, so in a monospaced
    // font the lines start in the same column. Changing one label means padding the others again.
    return "<pre class=\"lines\"><span class=\"tag\">atteso:   </span>" +
           marked_line(difference.expected_line, difference.caret) +
           "\n<span class=\"tag\">ricevuto: </span>" + marked_line(difference.actual_line, difference.caret) +
           "\n<span class=\"tag\">          </span><span class=\"before-caret\" aria-hidden=\"true\">" +
           html(before_caret) + std::string(beyond, ' ') + "</span><span class=\"caret\">^</span></pre>\n";
}

std::string difference_block(const ShownDifference& difference)
{
    std::string text = "<div class=\"difference\">\n<p>" + html(difference.label) + ": " +
                       html(difference.summary) + "</p>\n";
    // When only one of the lines is empty both are still shown, since an empty line against a full
    // one is itself the difference.
    if (!difference.expected_line.empty() || !difference.actual_line.empty())
        text += lines_block(difference);
    if (!difference.diagnosis.empty())
        text += "<p>diagnosi: " + html(difference.diagnosis) + "</p>\n";
    return text + "</div>\n";
}

// One failing case as an article: its parts are written only when they hold something, so no empty
// list or bare label is left on the page.
std::string case_block(const FailingCase& failing)
{
    std::string text = "<article class=\"case\">\n<h3>" + html(failing.failure) + " (" +
                       html(failing.class_words) + "): <code>" + html(failing.test) + "</code></h3>\n";
    if (!failing.given.empty()) {
        text += "<ul class=\"given\">\n";
        for (const std::string& line : failing.given)
            text += "<li>" + html(line) + "</li>\n";
        text += "</ul>\n";
    }
    for (const std::string& note : failing.notes)
        text += "<p class=\"note\">" + html(note) + "</p>\n";
    for (const ShownDifference& difference : failing.differences)
        text += difference_block(difference);
    if (!failing.try_it.empty())
        text += "<p class=\"try-it\">prova tu: <code>" + html(failing.try_it) + "</code></p>\n";
    // The other cases with this same difference, which add_failing_cases grouped under the one
    // shown, are only named here.
    if (!failing.also_in.empty()) {
        text += "<p>la stessa differenza anche in " + std::to_string(failing.also_in.size()) +
                (failing.also_in.size() == 1 ? " caso:" : " casi:");
        for (std::size_t i = 0; i < failing.also_in.size(); ++i)
            text += std::string(i == 0 ? " " : ", ") + "<code>" + html(failing.also_in[i]) + "</code>";
        text += "</p>\n";
    }
    return text + "</article>\n";
}

// The words passed in begin with their own space. Only 1 takes the singular, so 0 reads as a
// plural, as Italian wants.
std::string cases_text(int n, const char* one, const char* many)
{
    return std::to_string(n) + (n == 1 ? one : many);
}

// What a cell counts, in the report's words.
std::string counts_block(const Cell& cell)
{
    // A missing program has no results to count, and the words below would say that 0 out of 0
    // passed; the reason and the cases not run are given instead.
    if (cell.missing)
        return "<p>" + html(cell.missing_line) + "</p>\n<p>" +
               cases_text(cell.not_run, " caso non eseguito", " casi non eseguiti") + "</p>\n";
    std::string text = "<p>" + required_passed_words(cell.required.passed, cell.required.total) + "</p>\n";
    std::string choices;
    // Kinds with no case in this program are skipped. The comma is added only when something is
    // already there, so it never leads the list.
    for (const harness::ChoiceKind kind : kinds)
        if (const auto tally = cell.choices.find(kind);
            tally != cell.choices.end() && tally->second.total > 0)
            choices += (choices.empty() ? "" : ", ") + kind_plural(kind) + " " +
                       std::to_string(tally->second.passed) + " su " + std::to_string(tally->second.total);
    if (!choices.empty())
        text += "<p>scelte di questo progetto: " + html(choices) + "</p>\n";
    if (cell.skipped > 0)
        text += "<p>" + cases_text(cell.skipped, " caso saltato", " casi saltati") + "</p>\n";
    if (cell.not_run > 0)
        text += "<p>" + cases_text(cell.not_run, " caso non eseguito", " casi non eseguiti") + "</p>\n";
    return text;
}

// These names are the class selectors of `style` and of the legend in class_page, so a name
// changed here must change there too.
const char* standing_class(Standing standing)
{
    switch (standing) {
    case Standing::passed:
        return "passed";
    case Standing::failed:
        return "failed";
    case Standing::missing:
        return "missing";
    case Standing::cannot_be_graded:
        // Leaves the switch for the return at the end, which also gives every path a value. With
        // no default, a compiler can warn when a new standing is added.
        break;
    }
    return "cannot";
}

// `anchor` must be the one that table_block links to for the same cell: the style hides a section
// until its id is the target of the address. It goes in unescaped, as cell_anchor makes it of
// letters, digits and a hyphen only.
std::string section_of(const LearnerRow& learner, const Cell& cell, const std::string& anchor)
{
    std::string text = std::string("<section class=\"cell ") + standing_class(standing_of(learner, &cell)) +
                       "\" id=\"" + anchor + "\">\n<h2><span class=\"name\">" + html(learner.name) +
                       "</span>: " + html(cell.program) + "</h2>\n" + counts_block(cell);
    // Not said of a missing program, where an empty list means that nothing could be tried and not
    // that all went well.
    if (cell.failing.empty() && !cell.missing)
        text += "<p>nessun caso non superato</p>\n";
    if (!cell.failing.empty())
        text += "<p class=\"marks\">segni: " + html(legend(Alphabet::utf8)) + "</p>\n";
    for (const FailingCase& failing : cell.failing)
        text += case_block(failing);
    // Going back to the header also hides this section again, since it is no longer the target.
    return text + "<p class=\"back\"><a href=\"#tabella\">torna alla tabella</a></p>\n</section>\n";
}

// Rows and columns follow the order of `table`, and the positions l and p name each cell's anchor.
std::string table_block(const ClassTable& table)
{
    std::string text = "<div class=\"scroll\">\n<table>\n<thead><tr><th scope=\"col\">studente</th>";
    for (const std::string& program : table.programs)
        text += "<th scope=\"col\">" + html(program) + "</th>";
    text += "</tr></thead>\n<tbody>\n";
    for (std::size_t l = 0; l < table.learners.size(); ++l) {
        const LearnerRow& learner = table.learners[l];
        text += "<tr><th scope=\"row\">" + html(learner.name) + "</th>";
        // One cell spans all the programs' columns and carries the reason; the loop below then
        // adds none, so the row keeps its width.
        if (learner.cannot_be_graded)
            text += "<td class=\"cannot\" colspan=\"" + std::to_string(table.programs.size()) +
                    "\">non verificabile: " + html(learner.cannot_be_graded_line) + "</td>";
        for (std::size_t p = 0; p < table.programs.size() && !learner.cannot_be_graded; ++p) {
            const Cell* cell = cell_of(learner, table.programs[p]);
            const Standing standing = standing_of(learner, cell);
            text += std::string("<td class=\"") + standing_class(standing) + "\">";
            // Without a cell there is no section to open, so a dash stands here without a link.
            if (cell == nullptr)
                text += "-";
            else
                text += "<a href=\"#" + cell_anchor(l, p) + "\">" +
                        (cell->missing ? std::string("manca")
                                       : std::to_string(cell->required.passed) + "/" +
                                             std::to_string(cell->required.total)) +
                        "</a>";
            text += "</td>";
        }
        text += "</tr>\n";
    }
    text += "</tbody>\n<tfoot><tr><th scope=\"row\">superano tutto</th>";
    // Learners are counted out of the whole class, those whose folder cannot be graded included:
    // if 18 of 25 learners pass a program and 2 cannot be graded, the cell says 18/25, not 18/23.
    for (const std::string& program : table.programs) {
        int passing = 0;
        for (const LearnerRow& learner : table.learners)
            passing += standing_of(learner, cell_of(learner, program)) == Standing::passed ? 1 : 0;
        text += "<td>" + std::to_string(passing) + "/" + std::to_string(table.learners.size()) + "</td>";
    }
    return text + "</tr></tfoot>\n</table>\n</div>\n";
}

// Colours that say the same on a screen and on paper, where only the cells
// that failed or miss a program (or the one opened) follow the table. It scrolls
// sideways on a narrow screen, the learners' names staying in view.
constexpr const char* style = R"(:root { color-scheme: light; }
body { font-family: system-ui, sans-serif; margin: 1rem; line-height: 1.4; color: #111;
  background: #fff; }
h1 { font-size: 1.3rem; margin: 0 0 .5rem; }
h2 { font-size: 1.15rem; }
h3 { font-size: 1rem; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #888; padding: .3rem .6rem; text-align: left; }
td { white-space: nowrap; }
thead th { background: #eee; }
thead th:first-child { position: sticky; left: 0; }
tbody th, tfoot th { position: sticky; left: 0; background: #fff; font-weight: normal; }
td a { display: block; color: inherit; }
td.passed, li.passed { background: #c8e6c9; }
td.failed, li.failed { background: #f5b7b1; }
td.missing, li.missing { background: #ffe08a; }
td.cannot, li.cannot { background: #d5d5d5; font-style: italic; white-space: normal; }
tfoot td { font-weight: bold; }
.legend { display: flex; flex-wrap: wrap; gap: .5rem; padding: 0; list-style: none; }
.legend li { padding: .1rem .5rem; border: 1px solid #888; }
.cell { display: none; border-top: 3px solid #333; margin-top: 1.5rem; }
.cell:target { display: block; }
.case { border-left: 4px solid #c0392b; padding-left: .75rem; margin: 1rem 0; }
.given { padding-left: 1.2rem; }
code { font-family: ui-monospace, "DejaVu Sans Mono", monospace; overflow-wrap: anywhere; }
pre.lines { font-family: ui-monospace, "DejaVu Sans Mono", monospace; background: #f4f4f4; padding: .5rem;
  overflow-x: auto; margin: .25rem 0; line-height: 1.25; }
pre.lines mark { background: #ffd54f; }
.tag { color: #555; }
.before-caret { visibility: hidden; }
.caret { color: #c0392b; font-weight: bold; }
.marks { color: #555; font-size: .9rem; }
@media (max-width: 40rem) {
  body { margin: .5rem; }
  th, td { padding: .25rem .4rem; }
}
@media print {
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  body { margin: 0; }
  .scroll { overflow: visible; }
  td a { text-decoration: none; }
  .cell.failed, .cell.missing { display: block; }
  body:has(.cell:target) .cell:not(:target) { display: none; }
  .cell:target { display: block; }
  .case { break-inside: avoid; }
  pre.lines { white-space: pre-wrap; overflow-wrap: anywhere; }
  .back { display: none; }
}
)";

}  // namespace

// Made from positions, not names, so any learner's name is fit for it. The hyphen keeps anchors
// apart: learner 1 with program 12 gives c1-12 and learner 11 with program 2 gives c11-2, which
// would both be c112 without it.
std::string cell_anchor(std::size_t learner, std::size_t program)
{
    std::string anchor = "c";
    anchor += std::to_string(learner);
    anchor += '-';
    anchor += std::to_string(program);
    return anchor;
}

// Puts the page together in one string, the table first and then the sections its cells open.
std::string class_page(const ClassTable& table)
{
    // Escaped once here and used twice below, in the page's title and in its heading; it must not
    // go through html again.
    const std::string title = "verifica-programmi: la classe della cartella " + html(table.folder);
    // The policy refuses every source by default and lets in only inline style, which the style
    // sheet written into the page needs. An image, font or script added later would not load under
    // it.
    std::string text =
        "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\" />\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\" />\n<title>" +
        title + "</title>\n<style>\n" + style + "</style>\n</head>\n<body>\n<header id=\"tabella\">\n<h1>" +
        title +
        "</h1>\n<p>In ogni casella i casi richiesti superati su quelli provati; la casella apre "
        "i casi non superati.</p>\n<ul class=\"legend\"><li class=\"passed\">tutti superati</li>"
        "<li class=\"failed\">qualcuno non superato</li><li class=\"missing\">manca il "
        "programma</li><li class=\"cannot\">non verificabile</li></ul>\n</header>\n" +
        table_block(table) + "<main>\n";
    // The indexes and the conditions match those of table_block, so each link there has its
    // section here and no section is left without a link.
    for (std::size_t l = 0; l < table.learners.size(); ++l)
        for (std::size_t p = 0; p < table.programs.size(); ++p)
            if (const Cell* cell = cell_of(table.learners[l], table.programs[p]);
                cell != nullptr && !table.learners[l].cannot_be_graded)
                text += section_of(table.learners[l], *cell, cell_anchor(l, p));
    return text + "</main>\n</body>\n</html>\n";
}

}  // namespace grader
