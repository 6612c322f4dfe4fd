/*
 * Turns a failed case into words: a one-line summary, an indented block of text, or a FailingCase
 * record. All three start from failing_checks, where `choices` picks between the free choices and
 * what is required, so one case needs the same value throughout. kind_of gives the heading of the
 * summary and the record, first_given the run that the text and the record describe, and
 * shown_difference the finding of each check in both. same_differences groups cases by their
 * signature, so that one of a group can be shown for the rest.
 */
#include "failure.hpp"

#include <algorithm>
#include <set>

#include "shell.hpp"
#include "words.hpp"

namespace grader {

namespace {

constexpr std::size_t shown_bytes_of_given = 120;

using harness::grading::Compared;

constexpr const char* outcome_changed_line =
    "ripetuto una seconda volta, ha dato un esito diverso: il risultato non è stabile";

// A short text of the case's own, in words: its blanks stay blanks.
std::string short_text(const std::string& text, Alphabet alphabet)
{
    // The text is split at its blanks, so visible_text never receives one and cannot put a mark in
    // its place. Two blanks in a row give an empty piece between them, and both are kept.
    std::string shown;
    std::size_t from = 0;
    for (std::size_t blank; (blank = text.find(' ', from)) != std::string::npos; from = blank + 1)
        shown += visible_text(text.substr(from, blank - from), alphabet) + " ";
    return shown + visible_text(text.substr(from), alphabet);
}

// A dialogue's prompt that had not come when the program waited for its
// answer, the bytes before it being right.
bool missing_prompt(const Check& check)
{
    // Either sign is enough, a step that stalled (-1 or less means none did) or a prompt
    // comparison, but a check that passed never counts.
    return (check.stalled_step >= 0 || check.label.compared == Compared::prompt) && !check.passed;
}

// How the run a check looked at stood when it ended, if that is what went
// wrong: one line, or "".
std::string state_text(const Check& check)
{
    // The order of these tests decides which line a check gets, since only the first match is
    // returned. A signal counts only when the harness did not stop the run.
    if (check.signal != 0 && check.stopped == Stopped::no)
        return "terminato dal segnale " + signal_words(check.signal);
    // This comes before the switch because a run stuck at a prompt may also be marked as waiting
    // for input, and the missing prompt is the more useful thing to say.
    if (missing_prompt(check))
        return "il programma aspettava una risposta, ma il suo prompt non era ancora sullo schermo: va "
               "scritto prima di leggere (con un fflush, se l'uscita ha un buffer)";
    switch (check.stopped) {
    case Stopped::waiting_for_input:
        return "il programma aspettava dati in ingresso, dopo aver letto tutto quello che gli era stato "
               "dato, "
               "e non ne sarebbero arrivati altri: è stato fermato";
    case Stopped::busy:
    case Stopped::asleep:
        return "il programma non ha più risposto: dopo dieci volte il tempo massimo " +
               stopped_words(check.stopped) + "; se è solo lento, --time-scale allunga ogni tempo massimo";
    case Stopped::no:
        break;
    }
    // Reached only with Stopped::no, which is why the words can say that the program finished by
    // itself.
    if (check.label.compared == Compared::time_limit && !check.passed)
        return "più lento del tempo massimo, ma finito da sé: non è una risposta sbagliata; --time-scale "
               "allunga ogni tempo massimo";
    return "";
}

// The first line of a report of lines of its own (valgrind's).
std::string first_line(const std::string& text)
{
    // Without a line end, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\n'));
}

// What one failing check compared and found, after the state of its run
// unless that was said already.
std::string check_text(const Check& check, const Setting& setting, const std::string& indent,
                       std::set<std::string>& said)
{
    std::string text;
    // `said` belongs to the whole case: a state shared by three checks is printed with the first
    // and skipped for the other two. The empty test comes first, so "" never enters the set.
    if (const std::string state = state_text(check); !state.empty() && said.insert(state).second)
        text += indent + state + "\n";
    const ShownDifference shown = shown_difference(check, setting);
    const std::string found = value_words(check.label, check.actual);
    if (!compares_bytes(check) && found.find('\n') != std::string::npos) {
        // A report of lines of its own, valgrind's: the first of them, each on a line.
        text += indent + shown.label + ": atteso " +
                short_text(value_words(check.label, check.expected), setting.alphabet) + ", ricevuto:\n";
        // `at` is the start of the next line to show. A last line without a line end sets `end` to
        // the size and `at` one past it, which ends the loop and also keeps the test below it
        // false.
        std::size_t at = 0;
        int lines = 0;
        constexpr int shown_lines = 12;
        for (; at < found.size() && lines < shown_lines; ++lines) {
            const std::size_t end = std::min(found.find('\n', at), found.size());
            // The cut at 200 bytes shortens only what is printed: `at` moves on from `end`, so the
            // rest of a long line is not taken for another line.
            text += indent + "  " +
                    short_text(found.substr(at, std::min<std::size_t>(end - at, 200)), setting.alphabet) +
                    "\n";
            at = end + 1;
        }
        // With 13 lines, the loop stops after 12 with `at` on the thirteenth, and this says that
        // more follow. With exactly 12, `at` has reached the end and nothing is added.
        if (at < found.size())
            text += indent + "  " + (setting.alphabet == Alphabet::utf8 ? "…" : "...") + " e altre righe\n";
    } else {
        text += indent + shown.label + ": " + shown.summary + "\n";
        // A check can fail with equal bytes; there is then no first difference to point at, and
        // the summary stands alone.
        if (compares_bytes(check) && check.expected.text != check.actual.text)
            text += lines_with_caret(first_difference(check.expected.text, check.actual.text),
                                     setting.alphabet, indent + "  ");
        if (!shown.diagnosis.empty())
            text += indent + "diagnosi: " + shown.diagnosis + "\n";
    }
    if (const std::string note = note_words(check); !note.empty())
        text += indent + "nota: " + note + "\n";
    return text;
}

// What a run was given, a line each: "dato: ..." first, then its standard
// input, its files, its environment and its conditions.
std::vector<std::string> given_lines(const Given& given, const Setting& setting)
{
    std::string command = "dato: " + given.program;
    for (const std::string& arg : given.args)
        command.append(" ").append(shell_word(visible_text(arg, setting.alphabet)));
    std::vector<std::string> lines = {command};
    const std::string input = input_words(given);
    // Three cases: bytes that input_words has no words for are shown by themselves, even when
    // empty; words are followed by the bytes if there are some; with neither, no line is written.
    if (given.input && input.empty())
        lines.push_back("ingresso standard: " + shown_given_bytes(*given.input, setting));
    else if (!input.empty())
        lines.push_back("ingresso standard: " + input +
                        (given.input && !given.input->empty()
                             ? ", con " + shown_given_bytes(*given.input, setting)
                             : ""));
    for (const auto& [name, bytes] : given.files)
        lines.push_back("file " + visible_text(name, setting.alphabet) + ": " +
                        shown_given_bytes(bytes, setting));
    for (const std::string& entry : environment_of(given))
        lines.push_back("ambiente: " + visible_text(entry, setting.alphabet));
    for (const std::string& condition : condition_words(given, true))
        lines.push_back("inoltre: " + condition);
    return lines;
}

std::string given_text(const Given& given, const Setting& setting, const std::string& indent)
{
    std::string text;
    // The six extra blanks are the width of "dato: ", so the later lines start under the program's
    // name.
    for (const std::string& line : given_lines(given, setting))
        text += (text.empty() ? indent : indent + "      ") + line + "\n";
    return text;
}

// Prefers what a failing check was given, then takes that of any check of the case, and returns
// nullptr if none has one. The pointer leads into the checks, so it is good only as long as the
// case is.
const Given* first_given(const std::vector<const Check*>& failing, const Case& c)
{
    for (const Check* check : failing)
        if (check->given)
            return &*check->given;
    for (const Check& check : c.checks)
        if (check.given)
            return &*check.given;
    return nullptr;
}

}  // namespace

std::string shown_given_bytes(const std::string& bytes, const Setting& setting)
{
    // Says in words that the bytes are empty, where the line would otherwise end at its colon.
    if (bytes.empty())
        return "(vuoto)";
    if (bytes.size() <= shown_bytes_of_given)
        return visible_text(bytes, setting.alphabet);
    // An input of 121 bytes shows its first 120, then "(121 byte in tutto)"; one of 120 is shown
    // whole, with no count.
    return visible_text(bytes.substr(0, shown_bytes_of_given), setting.alphabet) +
           (setting.alphabet == Alphabet::utf8 ? "…" : "...") + " (" + std::to_string(bytes.size()) +
           " byte in tutto)";
}

// The kind of failure a case shows first: the gravest of its checks.
std::string kind_of(const std::vector<const Check*>& failing)
{
    // The flags gather what all the checks show, and the tests after the loop rank them. With a
    // signal in the first check and a missing prompt in the second, the heading is PROMPT
    // MANCANTE, whatever the order of the checks.
    bool prompt = false;
    // A run stopped for taking too long is killed by the harness: its
    // signal is not the program's.
    bool crash = false;
    bool waiting = false;
    bool time_out = false;
    bool slow = false;
    for (const Check* check : failing) {
        crash = crash || (check->signal != 0 && check->stopped == Stopped::no);
        prompt = prompt || missing_prompt(*check);
        waiting = waiting || check->stopped == Stopped::waiting_for_input;
        time_out = time_out || check->stopped == Stopped::busy || check->stopped == Stopped::asleep;
        slow = slow || check->label.compared == Compared::time_limit;
    }
    if (prompt)
        return "PROMPT MANCANTE";
    if (crash)
        return "TERMINATO DA UN SEGNALE";
    if (waiting)
        return "IN ATTESA DI INPUT";
    if (time_out)
        return "TEMPO SCADUTO";
    if (slow)
        return "PIÙ LENTO DEL TEMPO MASSIMO";
    // Plain wrong output ends here, and so does an empty list of checks.
    return "NON SUPERATO";
}

// Each key of the failing choices, after the words of its kind.
std::string class_words(const Case& c, bool choices)
{
    if (!choices)
        return "richiesto";
    // The map puts the keys of one kind together and the set drops repeats, so a choice that fails
    // in two checks is named once.
    std::map<harness::ChoiceKind, std::set<std::string>> keys;
    for (const Check* check : failing_checks(c, true))
        keys[kind_of_key(check->choice)].insert(check->choice);
    std::string words;
    for (const auto& [kind, named] : keys) {
        words += (words.empty() ? "" : "; ") + kind_words(kind);
        // Keys in a set are unique, so only the first equals *begin(): it gets the colon and the
        // others a comma, as in "words: k1, k2".
        for (const std::string& key : named)
            words += (key == *named.begin() ? ": " : ", ") + key;
    }
    return words;
}

// What the failing checks of one class of a case show, for telling the
// same difference in other cases.
std::string signature(const Case& c, bool choices, const Setting& setting)
{
    // The '\0' after a field keeps neighbours apart: without it, label "ab" with choice "c" would
    // give the same key as "a" with "bc". '\1' ends each check.
    std::string key;
    for (const Check* check : failing_checks(c, choices)) {
        key += label_words(check->label) + '\0' + check->choice + '\0' + std::to_string(check->signal) +
               '\0' + std::to_string(static_cast<int>(check->stopped)) + '\0';
        if (compares_bytes(*check)) {
            const FirstDifference at = first_difference(check->expected.text, check->actual.text);
            // The lines themselves go into the key, not their number or column: the same wrong
            // line at row 3 of one case and row 8 of another still matches, unless the diagnosis
            // differs.
            key += visible_line(at.expected_line, setting.alphabet) + '\0' +
                   visible_line(at.actual_line, setting.alphabet) + '\0' +
                   diagnosis(check->expected.text, check->actual.text);
        } else {
            key +=
                value_words(check->label, check->expected) + '\0' + value_words(check->label, check->actual);
        }
        key += '\1';
    }
    // Tells apart cases whose failure is held by no check, which would otherwise all have an empty
    // key.
    return key + c.unrecorded_failure;
}

std::vector<std::vector<const Case*>> same_differences(const std::vector<const Case*>& cases, bool choices,
                                                       const Setting& setting)
{
    // keys[i] is the signature of groups[i], so the two vectors must grow together. Signatures k1,
    // k2, k1 for cases A, B, C give the groups {A, C} and {B}: groups and their members keep the
    // order of `cases`, and cases that do not fail are left out.
    std::vector<std::string> keys;
    std::vector<std::vector<const Case*>> groups;
    for (const Case* c : cases) {
        if (!(choices ? fails_choice(*c) : fails_required(*c)))
            continue;
        const std::string key = signature(*c, choices, setting);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            groups.push_back({c});
        } else {
            groups[static_cast<std::size_t>(found - keys.begin())].push_back(c);
        }
    }
    return groups;
}

std::string summary_of(const Case& c, bool choices, const Setting& setting)
{
    const std::vector<const Check*> failing = failing_checks(c, choices);
    std::string summary = kind_of(failing);
    // Only the first failing check is described, hence the break at the end of the body; the
    // others are just counted. Three failing checks end the line with "e altri 2 controlli".
    for (const Check* check : failing) {
        summary += ": " + label_words(check->label);
        const std::string& expected = check->expected.text;
        const std::string& actual = check->actual.text;
        if (compares_bytes(*check) && expected != actual) {
            const FirstDifference at = first_difference(expected, actual);
            summary +=
                " differisce alla riga " + std::to_string(at.line) + ", colonna " + std::to_string(at.column);
            if (const std::string why = diagnosis(expected, actual); !why.empty())
                summary += " (" + why + ")";
        } else if (!compares_bytes(*check)) {
            const std::string found = value_words(check->label, check->actual);
            // The value found is cut at its first line end or at 200 bytes, whichever comes first,
            // to keep the summary on one line.
            summary +=
                ": atteso " + short_text(value_words(check->label, check->expected), setting.alphabet) +
                ", ricevuto " +
                short_text(found.substr(0, std::min(found.find('\n'), std::size_t{200})), setting.alphabet);
        }
        break;
    }
    if (failing.size() > 1)
        summary += " e altri " + std::to_string(failing.size() - 1) + " controlli";
    return summary;
}

// Fills the record in one of three ways. A check that compares no bytes gets only a summary of the
// two values, one with equal bytes only "non superato", and one with differing bytes also the two
// lines, the caret and a diagnosis. Fields not reached keep their defaults.
ShownDifference shown_difference(const Check& check, const Setting& setting)
{
    ShownDifference shown;
    shown.label = label_words(check.label);
    const std::string& expected = check.expected.text;
    const std::string& actual = check.actual.text;
    if (!compares_bytes(check)) {
        shown.summary = "atteso " + short_text(value_words(check.label, check.expected), setting.alphabet) +
                        ", ricevuto " +
                        short_text(first_line(value_words(check.label, check.actual)), setting.alphabet);
        return shown;
    }
    if (expected == actual) {
        shown.summary = "non superato";
        return shown;
    }
    const FirstDifference at = first_difference(expected, actual);
    shown.summary = "differisce dal byte " + std::to_string(at.offset) + " (riga " + std::to_string(at.line) +
                    ", colonna " + std::to_string(at.column) + "); atteso " +
                    std::to_string(expected.size()) + " byte, ricevuto " + std::to_string(actual.size());
    const CaretLines lines = caret_lines(at, setting.alphabet);
    shown.expected_line = lines.expected;
    shown.actual_line = lines.actual;
    shown.caret = lines.characters_before;
    // Nothing was expected on standard error, so there is no line to compare with and the
    // diagnosis quotes the first line written. `actual` cannot be empty here, as equal texts have
    // already returned.
    if (expected.empty() && check.label.compared == Compared::standard_error) {
        const std::size_t end = actual.find('\n');
        // `end + 1` keeps the line end in the quoted line; npos is passed as it is, because adding
        // one would wrap it to 0 and quote nothing.
        shown.diagnosis =
            "il programma ha scritto su errore standard: " +
            visible_line(std::string_view(actual).substr(0, end == std::string::npos ? end : end + 1),
                         setting.alphabet);
    } else {
        shown.diagnosis = diagnosis(expected, actual);
    }
    return shown;
}

// The record has one difference for each failing check, in their order. The notes follow the same
// order, then come the changed outcome and the kept folder. `also_in` is not filled here, and
// `given` and `try_it` stay empty when no check has a run to describe.
FailingCase failing_case(const Case& c, bool choices, const Setting& setting)
{
    const std::vector<const Check*> failing = failing_checks(c, choices);
    FailingCase shown;
    shown.test = c.test;
    shown.failure = kind_of(failing);
    shown.class_words = class_words(c, choices);
    const Given* given = first_given(failing, c);
    if (given != nullptr)
        shown.given = given_lines(*given, setting);
    std::set<std::string> said;
    for (const Check* check : failing) {
        // A state is noted once for the case, but the words of note_words are added for each check
        // that has them.
        if (const std::string state = state_text(*check); !state.empty() && said.insert(state).second)
            shown.notes.push_back(state);
        shown.differences.push_back(shown_difference(*check, setting));
        if (const std::string note = note_words(*check); !note.empty())
            shown.notes.push_back("nota: " + note);
    }
    if (c.outcome_changed)
        shown.notes.emplace_back(outcome_changed_line);
    if (!c.kept_folder.empty())
        shown.notes.push_back("cartella tenuta: " + c.kept_folder);
    if (given != nullptr)
        shown.try_it = try_it_yourself(*given, setting);
    return shown;
}

std::string failure_text(const Case& c, bool choices, const Setting& setting)
{
    const std::vector<const Check*> failing = failing_checks(c, choices);
    const std::string indent = "    ";
    std::string text;
    if (const Given* given = first_given(failing, c))
        text += given_text(*given, setting, indent);
    std::set<std::string> said;
    for (const Check* check : failing) {
        // A later check's run is printed only if its arguments differ from those of the run shown
        // at the top, so checks on one command do not repeat it. first_given cannot be null here,
        // since this check itself has a run.
        if (check->given && first_given(failing, c) != &*check->given &&
            check->given->args != first_given(failing, c)->args)
            text += given_text(*check->given, setting, indent);
        text += check_text(*check, setting, indent, said);
    }
    if (c.outcome_changed)
        text += indent + outcome_changed_line + "\n";
    if (!c.kept_folder.empty())
        text += indent + "cartella tenuta: " + c.kept_folder + "\n";
    // The command to try is that of the run shown first, even when other runs were printed after
    // it.
    if (const Given* given = first_given(failing, c))
        text += indent + "prova tu: " + try_it_yourself(*given, setting) + "\n";
    return text;
}

}  // namespace grader
