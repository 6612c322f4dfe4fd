/*
 * Builds the whole report as one string, in Italian, from cases already judged. For each program
 * of the setting, in that order, report gathers pointers to its cases, has count tally them, then
 * appends the tallies and the failures; the helpers above it return finished pieces of text. A
 * last pass adds the grader's own errors in cases of no listed program, and the closing totals are
 * counted over all the gathered pointers. Those point into the caller's vector, which stays
 * unchanged meanwhile.
 */
#include "text_report.hpp"

#include <algorithm>

#include "words.hpp"

namespace grader {

namespace {

std::string cases_word(int n)
{
    // Only 1 is singular; zero reads "0 casi".
    return std::to_string(n) + (n == 1 ? " caso" : " casi");
}

// "1 caso saltato", "3 casi saltati": the participle agrees with the count.
std::string cases_word(int n, const std::string& participle)
{
    // The participle arrives without its last vowel, as "saltat"; a whole word would get a second
    // ending.
    return cases_word(n) + " " + participle + (n == 1 ? "o" : "i");
}

// "74 superate su 74 (libere 10 su 10, aggiunte 64 su 64)"
std::string choices_text(const Counts& counts)
{
    std::string text =
        std::to_string(counts.choices_passed) + " superate su " + std::to_string(counts.choices);
    std::string kinds;
    // Each tally holds the cases first and those passed second, so they print in reverse: (10, 9)
    // reads "9 su 10". A case with choices of two kinds counts under both, so the kinds can add up
    // to more than the total.
    for (const auto& [kind, tally] : counts.by_kind)
        kinds += (kinds.empty() ? "" : ", ") + kind_plural(kind) + " " + std::to_string(tally.second) +
                 " su " + std::to_string(tally.first);
    return kinds.empty() ? text : text + " (" + kinds + ")";
}

// The cases that no check of a program explains: the grader's own errors.
std::string grader_errors_text(const std::vector<const Case*>& cases)
{
    std::string text;
    for (const Case* c : cases)
        if (grader_error(*c))
            text += "\n  ERRORE DELLA VERIFICA, non del programma: " + c->test +
                    "\n    il caso si è fermato prima dei suoi confronti; verifica-programmi lo dice su "
                    "errore standard ed esce con stato 2\n";
    return text;
}

// The failures of one class, the same difference listed once.
std::string failures_text(const std::vector<const Case*>& cases, bool choices, const Setting& setting)
{
    std::string text;
    for (const std::vector<const Case*>& members : same_differences(cases, choices, setting)) {
        // front() needs every group to hold at least one case. That case is shown in full and
        // stands for the others, which are only named.
        const Case& first = *members.front();
        text += "\n  " + kind_of(failing_checks(first, choices)) + " (" + class_words(first, choices) +
                "): " + first.test + "\n";
        text += failure_text(first, choices, setting);
        if (members.size() > 1) {
            text +=
                "    la stessa differenza anche in " + cases_word(static_cast<int>(members.size() - 1)) + ":";
            // Starts at 1 because the front case is already shown; for three members the text is
            // "2 casi: b, c".
            for (std::size_t i = 1; i < members.size(); ++i)
                text += (i == 1 ? " " : ", ") + members[i]->test;
            text += "\n";
        }
    }
    return text;
}

}  // namespace

std::string report(const std::vector<Case>& cases, const Setting& setting)
{
    std::string text = "verifica-programmi: i programmi della cartella " + setting.folder + "\n";
    text += "segni: " + legend(setting.alphabet) + "\n";
    std::vector<const Case*> all;
    for (const std::string& program : setting.programs) {
        std::vector<const Case*> mine;
        for (const Case& c : cases)
            if (c.program == program)
                mine.push_back(&c);
        // Must come before the branch for missing programs, whose continue would otherwise keep
        // their cases out of the final totals.
        all.insert(all.end(), mine.begin(), mine.end());
        const Counts counts = count(mine);
        text += "\n" + program + ": ";
        // found may be null, and then no program counts as missing. A missing program gets its
        // reason and the number of cases not run, and nothing else.
        if (setting.found != nullptr && setting.found->missing.contains(program)) {
            text += setting.found->missing.at(program) + "\n  " + cases_word(counts.not_run, "non eseguit") +
                    "\n";
            continue;
        }
        text += required_passed_words(counts.required_passed, counts.required) + "\n";
        if (counts.choices > 0) {
            text += "  scelte di questo progetto: " + choices_text(counts);
            if (counts.choices_passed < counts.choices && !setting.extra)
                text += "; --extra per vedere quelle non superate";
            text += "\n";
        }
        if (counts.grader_errors > 0)
            text += "  " + cases_word(counts.grader_errors, "non provat") + " per un errore della verifica\n";
        if (const auto left = setting.left_out.find(program); left != setting.left_out.end())
            text += "  " + cases_word(left->second, "non contat") +
                    ": provano anche programmi che non sono stati chiesti\n";
        if (counts.skipped > 0) {
            text += "  " + cases_word(counts.skipped, "saltat") + ":";
            bool first_reason = true;
            // The reasons come out of a map, so they are sorted by their words and keep the same
            // order from run to run.
            for (const auto& [reason, n] : counts.skip_reasons) {
                text += std::string(first_reason ? " " : "; ") + reason + " (" + std::to_string(n) + ")";
                first_reason = false;
            }
            text += "\n";
        }
        text += grader_errors_text(mine);
        // Failed required checks are always listed; failed choices only with extra or strict,
        // though the tally above counts them either way.
        text += failures_text(mine, false, setting);
        if (setting.extra || setting.strict)
            text += failures_text(mine, true, setting);
    }
    // Only grader errors are gathered here. Any other case of a program that is not listed stays
    // out of both the text and the totals.
    std::vector<const Case*> unnamed;
    for (const Case& c : cases)
        if (grader_error(c) &&
            std::find(setting.programs.begin(), setting.programs.end(), c.program) == setting.programs.end())
            unnamed.push_back(&c);
    if (!unnamed.empty())
        text += "\ncasi che non nominano un programma:\n" + grader_errors_text(unnamed);
    // These match no listed program, so adding them to the totals counts none of them twice.
    all.insert(all.end(), unnamed.begin(), unnamed.end());
    const Counts total = count(all);
    text += "\nin tutto: " + required_passed_words(total.required_passed, total.required) +
            "; scelte di questo progetto " + choices_text(total) + "; " + std::to_string(total.not_run) +
            " non eseguiti; " + std::to_string(total.skipped) + " saltati";
    if (total.grader_errors > 0)
        text += "; " + std::to_string(total.grader_errors) + " non provati per un errore della verifica";
    text += "\n";
    return text;
}

}  // namespace grader
