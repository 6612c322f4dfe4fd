/*
 * Turns the events of a grading into cases, and the cases into a text report or a JUnit document.
 * cases_of() comes first and makes one Case for each program that a test touched. failing_checks()
 * and the small tests built on it then sort a case's checks into required ones, whose choice is
 * empty, and choices; the flag `choices` selects the class throughout. report() and junit() share
 * those tests and verdict(), which joins what the run was given, what its checks found and a shell
 * line to try it with. Many functions return pointers into the cases, which must stay in place
 * meanwhile.
 */
#include "report.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "words.hpp"

namespace grader {

namespace {

// Which program a case without any recorded run is about, from its name.
std::string program_from_name(const std::string& text)
{
    // Lowered by hand for ASCII letters alone, so that the locale has no say.
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The names lose their last two characters and are searched as they stand, so a test called
    // Girandix_Empty belongs to girandix.x. The first name that matches wins, and with no match
    // the answer is empty.
    for (const std::string& name : program_names())
        if (lower.find(name.substr(0, name.size() - 2)) != std::string::npos)
            return name;
    return "";
}

}  // namespace

std::vector<Case> cases_of(const std::vector<Event>& events, const Found& found)
{
    // A case is built when its end event comes, from the checks gathered for that test until then.
    // Checks whose test has no end event make no case; Pool::finish() adds a failed end for the
    // case a worker stopped in, so its checks are not lost.
    std::vector<Case> cases;
    std::map<std::string, std::vector<Check>> checks_by_test;
    for (const Event& event : events) {
        if (event.check) {
            checks_by_test[event.check->test].push_back(*event.check);
            continue;
        }
        if (!event.end)
            continue;
        const CaseEnd& end = *event.end;
        // The checks of each program in the order they were made; a check
        // without a run of its own goes with the run before it. Programs
        // that run in turn share their answers: once one has failed, what
        // fails after it, in the programs that follow, is its failure too.
        std::vector<std::string> order;
        std::map<std::string, std::vector<Check>> by_program;
        // The program of the latest check that brought a run with it; a first check without a run
        // falls back on the test's name.
        std::string program;
        std::string first_failed;
        for (Check& check : checks_by_test[end.test]) {
            if (check.given && !check.given->program.empty())
                program = check.given->program;
            if (program.empty())
                program = program_from_name(end.test);
            // A check that the harness could not meet the needs of is no failure of the program
            // and starts no blame.
            const bool failed = !check.passed && check.unmet == harness::grading::Unmet::no;
            // Say program a passes one check and fails the next, then b fails one and passes one.
            // The failure of b goes to a, the first that failed, and b keeps its passed check, so
            // a fails and b passes.
            const std::string& owner = failed && !first_failed.empty() ? first_failed : program;
            if (failed && first_failed.empty())
                first_failed = program;
            // by_program sorts by name, so the order in which the programs first appear is kept
            // apart.
            if (!by_program.contains(owner))
                order.push_back(owner);
            by_program[owner].push_back(std::move(check));
        }
        // Should the same test come again among the events, it starts without the old checks.
        checks_by_test.erase(end.test);
        // A case of several programs fails by the check that failed: the
        // programs whose own checks all held pass.
        bool some_check_failed = false;
        // One unmet need anywhere in the test skips it for each of its programs; with several, the
        // last one met in the loop is the one told.
        harness::grading::Unmet unmet = harness::grading::Unmet::no;
        for (const auto& [name, checks] : by_program)
            for (const Check& check : checks) {
                some_check_failed = some_check_failed || (!check.passed && check.unmet == harness::grading::Unmet::no);
                if (check.unmet != harness::grading::Unmet::no)
                    unmet = check.unmet;
            }
        // With no check to name a program, the messages of the case are searched first and the
        // test's name after them. The result may be empty, and report() lists such errors apart.
        if (order.empty()) {
            std::string named = program_from_name(end.skip_reason + " " + end.unrecorded_failure);
            if (named.empty())
                named = program_from_name(end.test);
            order.push_back(named);
        }
        for (const std::string& name : order) {
            Case c;
            c.test = end.test;
            c.program = name;
            c.checks = std::move(by_program[name]);
            c.ending = end.ending;
            // Some other program's check failed and this one's all held, so the failure is not its
            // own. When no check failed at all the case stays failed, and grader_error() then
            // recognizes it.
            if (c.ending == Ending::failed && some_check_failed &&
                std::all_of(c.checks.begin(), c.checks.end(),
                            [](const Check& check) { return check.passed; }))
                c.ending = Ending::passed;
            c.skip_reason = end.skip_reason;
            // What the harness could not have makes the case say nothing of
            // the program, whatever its checks gave.
            if (unmet != harness::grading::Unmet::no) {
                // Set after the ending was worked out above, so that it overrides both a pass and
                // a failure.
                c.ending = Ending::skipped;
                c.unmet = unmet;
            }
            c.unrecorded_failure = end.unrecorded_failure;
            // A failure of the case that no check of this program explains
            // belongs to the program whose checks failed, if any did.
            c.not_run =
                found.missing.contains(name) || std::any_of(c.checks.begin(), c.checks.end(),
                                                            [](const Check& check) { return check.not_run; });
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

std::vector<const Check*> failing_checks(const Case& c, bool choices)
{
    // With choices false the checks with an empty key are taken, with true those that have one.
    // Checks not run or with an unmet need are in neither list. The pointers are good as long as
    // c.checks is not changed.
    std::vector<const Check*> failing;
    for (const Check& check : c.checks)
        if (!check.passed && !check.not_run && check.unmet == harness::grading::Unmet::no &&
            check.choice.empty() != choices)
            failing.push_back(&check);
    return failing;
}

bool has_required(const Case& c)
{
    // A case without checks counts as required, so that it has a place in the counts and in the
    // JUnit suites; otherwise it would belong to neither class.
    return c.checks.empty() || std::any_of(c.checks.begin(), c.checks.end(),
                                           [](const Check& check) { return check.choice.empty(); });
}

bool has_choice(const Case& c)
{
    return std::any_of(c.checks.begin(), c.checks.end(),
                       [](const Check& check) { return !check.choice.empty(); });
}

bool grader_error(const Case& c)
{
    // The case failed but no check of either class did, as when a worker stopped before its first
    // comparison. Both classes must be asked: a failed choice alone is still the program's doing.
    return c.ending == Ending::failed && !c.not_run && failing_checks(c, false).empty() &&
           failing_checks(c, true).empty();
}

bool fails_required(const Case& c)
{
    // The ending is looked at for skips alone. A case that failed by a choice has ending failed
    // and yet passes here, because what counts is its required checks.
    if (c.not_run || c.ending == Ending::skipped)
        return false;
    return !failing_checks(c, false).empty();
}

bool fails_choice(const Case& c)
{
    if (c.not_run || c.ending == Ending::skipped)
        return false;
    return !failing_checks(c, true).empty();
}

namespace {

// Longer inputs and files are cut to this many bytes in the description of a run.
constexpr std::size_t shown_bytes_of_given = 120;

std::string shown_given_bytes(const std::string& bytes, const Setting& setting)
{
    if (bytes.empty())
        return "(vuoto)";
    if (bytes.size() <= shown_bytes_of_given)
        return visible_text(bytes, setting.alphabet);
    // Of 300 bytes the first 120 are shown, followed by the mark of the cut and the full size,
    // 300.
    return visible_text(bytes.substr(0, shown_bytes_of_given), setting.alphabet) +
           (setting.alphabet == Alphabet::utf8 ? "…" : "...") + " (" + std::to_string(bytes.size()) +
           " byte in tutto)";
}

bool plain_word(const std::string& word)
{
    // An empty word is not plain: unquoted, it would vanish from the command line.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_./=:,+-@%", c) != nullptr;
    });
}

// A word for sh: as it is when it needs no quoting, else in single quotes;
// bytes that cannot be typed come from printf.
std::string shell_word(const std::string& word)
{
    if (plain_word(word))
        return word;
    // Bytes from 0x80 up count as printable here, so a UTF-8 name stays readable in single quotes;
    // control bytes, line ends among them, send the word to printf.
    const bool printable = std::all_of(word.begin(), word.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f;
    });
    if (printable) {
        std::string quoted = "'";
        // Nothing can be escaped within single quotes, so a quote closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    return "\"$(printf '" + [&] {
        std::string format;
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            // The percent sign and the backslash mean something in a printf format and the single
            // quote would end it, so they are written in octal like the bytes that cannot be
            // typed.
            if (byte < 0x20 || byte >= 0x7f || c == '\'' || c == '\\' || c == '%') {
                char octal[8];
                // Three digits at all times, so that a digit after the byte is not read as part of
                // it: byte 1 followed by the character 2 gives \0012, where \12 would be a line
                // end.
                std::snprintf(octal, sizeof octal, "\\%03o", byte);
                format += octal;
            } else {
                format += c;
            }
        }
        return format;
    }() + "')\"";
}

// printf's format that writes exactly these bytes.
std::string printf_of(const std::string& bytes)
{
    std::string format = "printf '";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Line ends have their short form for the reader's sake; a, a line end and 50% come out as
        // printf 'a\n50\045'.
        if (c == '\n') {
            format += "\\n";
        } else if (byte < 0x20 || byte >= 0x7f || c == '\'' || c == '\\' || c == '%') {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            format += octal;
        } else {
            format += c;
        }
    }
    return format + "'";
}

// An input or file above this size would make the line useless to paste, so run_words() gives a
// note about it instead of its bytes.
constexpr std::size_t longest_typed_input = 4096;
// Where the harness keeps a run's standard input, for --keep.
constexpr std::string_view kept_input_name = harness::grading::kept_input_file;

}  // namespace

namespace {

// The shell words that make one run's files and start it, after a cd into
// a fresh folder; what cannot be typed goes into `notes`. A file that an
// earlier run of the line made already (`made`) is not made again.
std::string run_words(const Given& given, const Setting& setting, std::set<std::string>& made,
                      std::vector<std::string>& notes)
{
    // Grows in the order the shell needs: the files, then the pipe that feeds the input, the
    // environment, the command with its arguments, and the redirections last.
    std::string line;
    for (const auto& [name, bytes] : given.files) {
        // Marked as made even if the file turns out too large to type below, so its note appears
        // once for the whole line.
        if (!made.insert(name).second)
            continue;
        // Folders go into the same set with a slash at the end, which keeps them apart from files:
        // a/b.txt adds a/b.txt and a/, and a second file in a makes no second mkdir.
        const std::string folder = std::filesystem::path(name).parent_path().string();
        if (!folder.empty() && made.insert(folder + "/").second)
            line += "mkdir -p " + shell_word(folder) + " && ";
        if (bytes.size() > longest_typed_input) {
            notes.push_back("il file " + visible_text(name, setting.alphabet) + " è di " +
                            std::to_string(bytes.size()) + " byte: con --keep resta nella cartella del caso");
            continue;
        }
        line += printf_of(bytes) + " > " + shell_word(name) + " && ";
        // The size is set after the bytes are written, since truncate lengthens or cuts what is
        // there, and before the mode, which may take away the right to write.
        if (const auto size = given.sizes.find(name); size != given.sizes.end())
            line += "truncate -s " + std::to_string(size->second) + " " + shell_word(name) + " && ";
        if (const auto mode = given.modes.find(name); mode != given.modes.end()) {
            char octal[8];
            // The permission bits alone, in three octal digits: 0644 gives 644 and 0 gives 000.
            std::snprintf(octal, sizeof octal, "%03o", mode->second & 0777U);
            line += std::string("chmod ") + octal + " " + shell_word(name) + " && ";
        }
    }
    // A redirection is kept for the end of the command, whereas typed input goes into line at once
    // as a printf and a pipe. The pipe binds tighter than the && before it, so it feeds the
    // program and not the whole chain.
    std::string input;
    if (given.input && given.input_note.empty()) {
        if (given.input->empty())
            input = " < /dev/null";
        else if (given.input->size() > longest_typed_input)
            notes.push_back("l'ingresso standard è di " + std::to_string(given.input->size()) +
                            " byte: con --keep resta nel file " + std::string(kept_input_name) +
                            " della cartella del caso");
        else
            line += printf_of(*given.input) + " | ";
    } else if (given.input_note == "chiuso") {
        // The shell's way to start a command with its standard input closed.
        input = " <&-";
    } else if (given.input_note.starts_with("il file ") && !given.input) {
        // The 8 characters dropped are the words before the path, their blank included.
        input = " < " + shell_word(given.input_note.substr(8));
    } else if (!given.input_note.empty()) {
        // A kind of input that has no short form in the shell is described in a note, together
        // with the bytes that were to be written, if there are some.
        notes.push_back("ingresso standard: " + given.input_note);
        if (given.input && given.input->size() > longest_typed_input)
            notes.push_back("da scrivere: " + std::to_string(given.input->size()) +
                            " byte, che con --keep restano nel file " + std::string(kept_input_name) +
                            " della cartella del caso");
        else if (given.input && !given.input->empty())
            notes.push_back("da scrivere: " + visible_text(*given.input, setting.alphabet));
    }
    if (!given.environment.empty()) {
        // Through env and not as bare assignments: shell_word() may quote a whole entry, and the
        // shell takes a quoted A=b c for the name of a command.
        line += "env";
        for (const std::string& entry : given.environment)
            line += " " + shell_word(entry);
        line += " ";
    }
    // The bare name serves when the program was not found; otherwise the words that
    // find_programs() gave, such as an interpreter and its script.
    std::vector<std::string> command = {given.program};
    if (setting.found != nullptr)
        if (const auto found = setting.found->commands.find(given.program);
            found != setting.found->commands.end())
            command = found->second;
    for (std::size_t i = 0; i < command.size(); ++i)
        line += (i == 0 ? "" : " ") + shell_word(command[i]);
    for (const std::string& arg : given.args)
        line += " " + shell_word(arg);
    line += input;
    // Where standard output goes, the shell says; any other condition is a note.
    for (const std::string& condition : given.conditions) {
        // The test for /dev/ must come before the one for a plain slash, which would match it as
        // well. A device keeps its path, as in > /dev/full, while /tmp/x/out.txt becomes > out.txt
        // in the fresh folder.
        if (condition == "standard output chiuso")
            line += " >&-";
        else if (condition.starts_with("standard output su /dev/"))
            line += " > " + shell_word(condition.substr(std::string("standard output su ").size()));
        else if (condition.starts_with("standard output su /"))  // a file of the case's own
            line += " > " + shell_word(std::filesystem::path(condition).filename().string());
        else
            notes.push_back(condition);
    }
    return line;
}

}  // namespace

std::string try_it_yourself(const Given& given, const Setting& setting)
{
    // A fresh folder, so that the files the line makes overwrite nothing of the reader's.
    std::string line = "cd \"$(mktemp -d)\" && ";
    // Shared by all the runs of the line, so that a file made for an earlier run is not written
    // again over what that run did to it.
    std::set<std::string> made;
    std::vector<std::string> notes;
    // The runs before it in the same folder come first: they make what it reads.
    for (const Given& earlier : given.earlier)
        line += run_words(earlier, setting, made, notes) + "; ";
    // The earlier runs end in a semicolon and not in &&, so one that exits with an error does not
    // keep this one from starting.
    line += run_words(given, setting, made, notes);
    // Notes follow a # and so must come last: the whole line can be pasted and the shell ignores
    // them.
    for (const std::string& note : notes)
        line += "  # " + note;
    return line;
}

namespace {

// A short text of the case's own, in words: its blanks stay blanks.
std::string short_text(const std::string& text, Alphabet alphabet)
{
    // The text is cut at its blanks and each piece made visible alone, so visible_text() is not
    // given a blank to replace.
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
    // Steps count from 0, so a negative stalled_step means that no step stalled.
    return (check.stalled_step >= 0 || check.label == "prompt") && !check.passed;
}

// The kind of failure a case shows first: the gravest of its checks.
std::string kind_of(const std::vector<const Check*>& failing)
{
    // The flags are gathered over all the failing checks before one is chosen, so the order of the
    // checks does not matter. Without a flag, or with an empty list, the case is simply not
    // passed.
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
        slow = slow || check->label == "time limit";
    }
    // The tests run from the gravest down: a case with one check past its time limit and another
    // ended by a signal is told as ended by a signal.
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
    return "NON SUPERATO";
}

// How the run a check looked at stood when it ended, if that is what went
// wrong: one line, or "".
std::string state_text(const Check& check)
{
    // A signal counts as the program's own when the harness did not stop the run; otherwise the
    // switch below tells why it was stopped.
    if (check.signal != 0 && check.stopped == Stopped::no)
        return "terminato dal segnale " + signal_words(check.signal);
    // Asked before the switch, because a program whose prompt is missing may also be waiting for
    // input, and the prompt is the more useful thing to say.
    if (missing_prompt(check))
        return "il programma aspettava una risposta, ma il suo prompt non era ancora sullo schermo: va "
               "scritto prima di leggere (con un fflush, se l'uscita ha un buffer)";
    switch (check.stopped) {
    case Stopped::waiting_for_input:
        return "il programma aspettava dati in ingresso, dopo aver letto tutto quello che gli era stato dato, "
               "e non ne sarebbero arrivati altri: è stato fermato";
    case Stopped::busy:
    case Stopped::asleep:
        return "il programma non ha più risposto: dopo dieci volte il tempo massimo " +
               stopped_words(check.stopped) + "; se è solo lento, --time-scale allunga ogni tempo massimo";
    case Stopped::no:
        break;
    }
    // Reached by runs that ended on their own, as the stopped ones have returned above.
    if (check.label == "time limit" && !check.passed)
        return "più lento del tempo massimo, ma finito da sé: non è una risposta sbagliata; --time-scale "
               "allunga ogni tempo massimo";
    return "";
}


// What one failing check compared and found, after the state of its run
// unless that was said already.
std::string check_text(const Check& check, const Setting& setting, const std::string& indent,
                       std::set<std::string>& said)
{
    std::string text;
    // Several checks often look at one run and share its state. verdict() passes the same set for
    // all checks of a case, so each sentence is printed once.
    if (const std::string state = state_text(check); !state.empty() && said.insert(state).second)
        text += indent + state + "\n";
    const std::string label = label_words(check.label);
    if (!check.bytes && check.actual.find('\n') != std::string::npos) {
        // A report of lines of its own, valgrind's: the first of them, each on a line.
        text += indent + label + ": atteso " + short_text(check.expected, setting.alphabet) + ", ricevuto:\n";
        std::size_t at = 0;
        int shown = 0;
        // At most 12 lines of the report, each cut to 200 bytes.
        constexpr int shown_lines = 12;
        for (; at < check.actual.size() && shown < shown_lines; ++shown) {
            // Without a line end find() gives npos, and the minimum turns it into the end of the
            // text. at then goes one past the end, which stops the loop and keeps the mark for
            // further lines away.
            const std::size_t end = std::min(check.actual.find('\n', at), check.actual.size());
            text += indent + "  " + short_text(check.actual.substr(at, std::min<std::size_t>(end - at, 200)),
                                               setting.alphabet) +
                    "\n";
            at = end + 1;
        }
        if (at < check.actual.size())
            text += indent + "  " + (setting.alphabet == Alphabet::utf8 ? "…" : "...") + " e altre righe\n";
    } else if (!check.bytes) {
        text += indent + label + ": atteso " + short_text(check.expected, setting.alphabet) + ", ricevuto " +
                short_text(check.actual, setting.alphabet) + "\n";
    } else if (check.expected != check.actual) {
        // Computed in this branch alone, where the two texts are known to differ.
        const FirstDifference at = first_difference(check.expected, check.actual);
        text += indent + label + ": differisce dal byte " + std::to_string(at.offset) + " (riga " +
                std::to_string(at.line) + ", colonna " + std::to_string(at.column) + "); atteso " +
                std::to_string(check.expected.size()) + " byte, ricevuto " +
                std::to_string(check.actual.size()) + "\n";
        text += lines_with_caret(at, setting.alphabet, indent + "  ");
        std::string why;
        // Nothing was expected on the error stream, so the first line the program wrote there says
        // more than a comparison with an empty text.
        if (check.expected.empty() && check.label.find("error") != std::string::npos) {
            // The line end is kept in the piece shown; if there is none, npos as a length takes
            // all that was written.
            const std::size_t end = check.actual.find('\n');
            why = "il programma ha scritto su errore standard: " +
                  visible_line(
                      std::string_view(check.actual).substr(0, end == std::string::npos ? end : end + 1),
                      setting.alphabet);
        } else {
            why = diagnosis(check.expected, check.actual);
        }
        if (!why.empty())
            text += indent + "diagnosi: " + why + "\n";
    } else {
        // The bytes are equal and the check failed all the same, so there is no difference to
        // point at.
        text += indent + label + ": non superato\n";
    }
    if (!check.note.empty())
        text += indent + "nota: " + check.note + "\n";
    return text;
}

std::string given_text(const Given& given, const Setting& setting, const std::string& indent)
{
    std::string text = indent + "dato: " + given.program;
    // Made visible first and quoted after, so the line describes the argument; the one to be
    // pasted comes from try_it_yourself(), which quotes the real bytes.
    for (const std::string& arg : given.args)
        text += " " + shell_word(visible_text(arg, setting.alphabet));
    text += "\n";
    // Six blanks more, the width of the word and colon that open the first line, so that the rest
    // lines up below the program's name.
    const std::string more = indent + "      ";
    // Input without a note is shown by its bytes, input with a note by the note and then any
    // bytes. With neither there is no line about it.
    if (given.input && given.input_note.empty())
        text += more + "ingresso standard: " + shown_given_bytes(*given.input, setting) + "\n";
    else if (!given.input_note.empty())
        text += more + "ingresso standard: " + given.input_note +
                (given.input && !given.input->empty() ? ", con " + shown_given_bytes(*given.input, setting)
                                                      : "") +
                "\n";
    for (const auto& [name, bytes] : given.files)
        text += more + "file " + visible_text(name, setting.alphabet) + ": " +
                shown_given_bytes(bytes, setting) + "\n";
    for (const std::string& entry : given.environment)
        text += more + "ambiente: " + visible_text(entry, setting.alphabet) + "\n";
    for (const std::string& condition : given.conditions)
        text += more + "inoltre: " + condition + "\n";
    return text;
}

// A message of the case itself, not of the program: only control bytes hidden.
std::string plain_message(const std::string& message)
{
    std::string plain;
    // Bytes from 0x80 up are kept, so the accents of a UTF-8 message survive; line ends become
    // question marks, which keeps it on one line.
    for (const char c : message)
        plain += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return plain;
}

const Given* first_given(const std::vector<const Check*>& failing, const Case& c)
{
    // A failing check's run is preferred, as it is the one to try again. A failing check may have
    // none of its own, and then the first run of the case serves; null means that no check brought
    // one.
    for (const Check* check : failing)
        if (check->given)
            return &*check->given;
    for (const Check& check : c.checks)
        if (check.given)
            return &*check.given;
    return nullptr;
}

// The kind of a choice by its key; a key this grader does not know is
// one it adds, as none of its own would be.
harness::ChoiceKind kind_of_key(const std::string& key)
{
    const harness::ChoiceEntry* entry = harness::choice_entry(key);
    return entry != nullptr ? entry->kind : harness::ChoiceKind::extra;
}

// Each key of the failing choices, after the words of its kind.
std::string class_words(const Case& c, bool choices)
{
    if (!choices)
        return "richiesto";
    // Grouping by kind and then in a set puts the kinds in the order of their enum and names each
    // key once, however many checks failed by it.
    std::map<harness::ChoiceKind, std::set<std::string>> keys;
    for (const Check* check : failing_checks(c, true))
        keys[kind_of_key(check->choice)].insert(check->choice);
    std::string words;
    for (const auto& [kind, named] : keys) {
        words += (words.empty() ? "" : "; ") + kind_words(kind);
        // The first key of a kind follows a colon and the others a comma, while a semicolon parts
        // the kinds.
        for (const std::string& key : named)
            words += (key == *named.begin() ? ": " : ", ") + key;
    }
    return words;
}

// What the failing checks of one class of a case show, for telling the
// same difference in other cases.
std::string signature(const Case& c, bool choices, const Setting& setting)
{
    // failures_text() compares these keys for equality and does not show them, so the form is free
    // as long as different failures give different keys.
    std::string key;
    for (const Check* check : failing_checks(c, choices)) {
        // The null bytes keep neighbouring parts apart: without them ab and c would make the same
        // key as a and bc.
        key += check->label + '\0' + check->choice + '\0' + std::to_string(check->signal) + '\0' +
               std::to_string(static_cast<int>(check->stopped)) + '\0';
        if (check->bytes) {
            // For outputs the key takes the first pair of lines that differ and the diagnosis, not
            // the whole texts or the line number. Two cases with the same wrong line in different
            // places are therefore told together.
            const FirstDifference at = first_difference(check->expected, check->actual);
            key += visible_line(at.expected_line, setting.alphabet) + '\0' +
                   visible_line(at.actual_line, setting.alphabet) + '\0' +
                   diagnosis(check->expected, check->actual);
        } else {
            key += check->expected + '\0' + check->actual;
        }
        // Ends one check, so that the parts of two checks cannot run into each other.
        key += '\1';
    }
    return key + c.unrecorded_failure;
}

}  // namespace

std::string summary_of(const Case& c, bool choices, const Setting& setting)
{
    const std::vector<const Check*> failing = failing_checks(c, choices);
    // The kind comes from all the failing checks, the details from the first.
    std::string summary = kind_of(failing);
    for (const Check* check : failing) {
        summary += ": " + label_words(check->label);
        if (check->bytes && check->expected != check->actual) {
            const FirstDifference at = first_difference(check->expected, check->actual);
            summary +=
                " differisce alla riga " + std::to_string(at.line) + ", colonna " + std::to_string(at.column);
            if (const std::string why = diagnosis(check->expected, check->actual); !why.empty())
                summary += " (" + why + ")";
        } else if (!check->bytes) {
            // A long report is cut at its first line end or at 200 bytes, whichever comes first;
            // with no line end the 200 bytes decide.
            summary += ": atteso " + short_text(check->expected, setting.alphabet) + ", ricevuto " +
                       short_text(check->actual.substr(0, std::min(check->actual.find('\n'), std::size_t{200})),
                                  setting.alphabet);
        }
        // One check is enough for a summary; the rest are counted below.
        break;
    }
    // With three failing checks the summary ends by naming two more.
    if (failing.size() > 1)
        summary += " e altri " + std::to_string(failing.size() - 1) + " controlli";
    return summary;
}

std::string verdict(const Case& c, bool choices, const Setting& setting)
{
    const std::vector<const Check*> failing = failing_checks(c, choices);
    const std::string indent = "    ";
    std::string text;
    if (const Given* given = first_given(failing, c))
        text += given_text(*given, setting, indent);
    // One set for the whole case, so that check_text() does not repeat the state of a run.
    std::set<std::string> said;
    for (const Check* check : failing) {
        // Another run is described when its arguments differ from those of the run shown at the
        // top. first_given() cannot be null here, as this very check has a run.
        if (check->given && first_given(failing, c) != &*check->given &&
            check->given->args != first_given(failing, c)->args)
            text += given_text(*check->given, setting, indent);
        text += check_text(*check, setting, indent, said);
    }
    if (c.outcome_changed)
        text += indent + "ripetuto una seconda volta, ha dato un esito diverso: il risultato non è stabile\n";
    if (!c.kept_folder.empty())
        text += indent + "cartella tenuta: " + c.kept_folder + "\n";
    if (const Given* given = first_given(failing, c))
        text += indent + "prova tu: " + try_it_yourself(*given, setting) + "\n";
    return text;
}

namespace {

// A case with required checks and choices counts in both pairs, so required and choices do not add
// up to the number of cases.
struct Counts {
    int required = 0, required_passed = 0, choices = 0, choices_passed = 0, not_run = 0, skipped = 0,
        grader_errors = 0;
    std::map<harness::ChoiceKind, std::pair<int, int>> by_kind;  // cases with a choice of the kind, passed
    std::map<std::string, int> skip_reasons;
};

// Why a case was skipped.
std::string skip_words(const Case& c)
{
    return c.unmet != harness::grading::Unmet::no ? unmet_words(c.unmet) : "senza motivo";
}

Counts count(const std::vector<const Case*>& cases)
{
    Counts counts;
    for (const Case* c : cases) {
        // The three ways out come first and exclude each other: a case not run, skipped or stopped
        // by the grader's own error is counted once and leaves the other tallies alone.
        if (c->not_run) {
            ++counts.not_run;
            continue;
        }
        if (c->ending == Ending::skipped) {
            ++counts.skipped;
            ++counts.skip_reasons[skip_words(*c)];
            continue;
        }
        if (grader_error(*c)) {
            ++counts.grader_errors;
            continue;
        }
        if (has_required(*c)) {
            ++counts.required;
            counts.required_passed += fails_required(*c) ? 0 : 1;
        }
        if (has_choice(*c)) {
            ++counts.choices;
            counts.choices_passed += fails_choice(*c) ? 0 : 1;
        }
        std::map<harness::ChoiceKind, bool> kinds;  // each kind the case has, and whether it passed
        for (const Check& check : c->checks)
            if (!check.choice.empty() && check.unmet == harness::grading::Unmet::no && !check.not_run) {
                // A kind starts as passed when its first check is met and stays so while its
                // checks hold. One check of a kind passed and one failed make one case of that
                // kind, not passed.
                const auto [at, first] = kinds.try_emplace(kind_of_key(check.choice), true);
                at->second = at->second && check.passed;
            }
        for (const auto& [kind, passed] : kinds) {
            ++counts.by_kind[kind].first;
            counts.by_kind[kind].second += passed ? 1 : 0;
        }
    }
    return counts;
}

std::string cases_word(int n)
{
    return std::to_string(n) + (n == 1 ? " caso" : " casi");
}

// "74 superate su 74 (libere 10 su 10, aggiunte 64 su 64)"
std::string choices_text(const Counts& counts)
{
    std::string text = std::to_string(counts.choices_passed) + " superate su " + std::to_string(counts.choices);
    // A case with checks of two kinds is counted under both, so the figures in brackets may add up
    // to more than the total before them.
    std::string kinds;
    for (const auto& [kind, tally] : counts.by_kind)
        kinds += (kinds.empty() ? "" : ", ") + kind_plural(kind) + " " + std::to_string(tally.second) + " su " +
                 std::to_string(tally.first);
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
    // A list searched from the start, and not a map, so that the groups come out in the order of
    // their first cases.
    std::vector<std::pair<std::string, std::vector<const Case*>>> groups;
    for (const Case* c : cases) {
        if (!(choices ? fails_choice(*c) : fails_required(*c)))
            continue;
        const std::string key = signature(*c, choices, setting);
        // Two cases are in one group when their signatures are equal to the byte.
        const auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (group == groups.end())
            groups.push_back({key, {c}});
        else
            group->second.push_back(c);
    }
    std::string text;
    for (const auto& [key, members] : groups) {
        // The first case of a group is shown in full and stands for the others, which are listed
        // by name.
        const Case& first = *members.front();
        text += "\n  " + kind_of(failing_checks(first, choices)) + " (" + class_words(first, choices) +
                "): " + first.test + "\n";
        text += verdict(first, choices, setting);
        if (members.size() > 1) {
            text +=
                "    la stessa differenza anche in " + cases_word(static_cast<int>(members.size() - 1)) + ":";
            // From 1, as the first member was told above.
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
    // Collects the cases that the total at the end counts; the pointers are into `cases`, which is
    // not changed here.
    std::vector<const Case*> all;
    for (const std::string& program : setting.programs) {
        std::vector<const Case*> mine;
        for (const Case& c : cases)
            if (c.program == program)
                mine.push_back(&c);
        // Before the branch for a missing program, whose `continue` would otherwise leave its
        // cases out of the total.
        all.insert(all.end(), mine.begin(), mine.end());
        const Counts counts = count(mine);
        text += "\n" + program + ": ";
        // For a missing program the reason takes the place of the results: cases_of() marked its
        // cases as not run, so there is no failure to list.
        if (setting.found != nullptr && setting.found->missing.contains(program)) {
            text +=
                setting.found->missing.at(program) + "\n  " + cases_word(counts.not_run) + " non eseguiti\n";
            continue;
        }
        text += std::to_string(counts.required_passed) + " casi richiesti superati su " +
                std::to_string(counts.required) + "\n";
        if (counts.choices > 0) {
            text += "  scelte di questo progetto: " + choices_text(counts);
            // The hint is for a reader who did not ask for the choices and has some that failed.
            if (counts.choices_passed < counts.choices && !setting.extra)
                text += "; --extra per vedere quelle non superate";
            text += "\n";
        }
        if (counts.grader_errors > 0)
            text += "  " + cases_word(counts.grader_errors) + " non provati per un errore della verifica\n";
        if (const auto left = setting.left_out.find(program); left != setting.left_out.end())
            text += "  " + cases_word(left->second) +
                    " non contati: provano anche programmi che non sono stati chiesti\n";
        if (counts.skipped > 0) {
            text += "  " + cases_word(counts.skipped) + " saltati:";
            bool first_reason = true;
            // A map, so the reasons come in alphabetical order, each with its number of cases.
            for (const auto& [reason, n] : counts.skip_reasons) {
                text += std::string(first_reason ? " " : "; ") + reason + " (" + std::to_string(n) + ")";
                first_reason = false;
            }
            text += "\n";
        }
        text += grader_errors_text(mine);
        // Required failures come before choices, and the choices are listed under either option
        // that makes them matter.
        text += failures_text(mine, false, setting);
        if (setting.extra || setting.strict)
            text += failures_text(mine, true, setting);
    }
    // Errors of the grader whose case names none of the programs asked for appear in no section
    // above. Other cases of programs not asked for are neither shown nor counted.
    std::vector<const Case*> unnamed;
    for (const Case& c : cases)
        if (grader_error(c) &&
            std::find(setting.programs.begin(), setting.programs.end(), c.program) == setting.programs.end())
            unnamed.push_back(&c);
    if (!unnamed.empty())
        text += "\ncasi che non nominano un programma:\n" + grader_errors_text(unnamed);
    // These cases were in none of the programs' lists, so adding them now counts no case twice.
    all.insert(all.end(), unnamed.begin(), unnamed.end());
    const Counts total = count(all);
    text += "\nin tutto: " + std::to_string(total.required_passed) + " casi richiesti superati su " +
            std::to_string(total.required) + "; scelte di questo progetto " + choices_text(total) + "; " +
            std::to_string(total.not_run) + " non eseguiti; " + std::to_string(total.skipped) + " saltati";
    if (total.grader_errors > 0)
        text += "; " + std::to_string(total.grader_errors) + " non provati per un errore della verifica";
    text += "\n";
    return text;
}

namespace {

// Text for an XML attribute or element: only printable ASCII, line ends and
// UTF-8 that the report itself wrote; the program's bytes reach it made
// visible in ASCII.
std::string xml_text(const std::string& text)
{
    std::string escaped;
    // The loop has no step of its own, because a UTF-8 character moves it on by its whole length
    // and any other byte by one.
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // UTF-8 as it is; any other byte, as a folder name in Latin-1 has
            // them, written out as \xNN.
            const std::size_t length = utf8_length(text, at);
            // A length of 0 says that no valid character starts here; the single byte is written
            // out, as \xe8 for byte e8, since it would make the document invalid UTF-8.
            if (length > 0) {
                escaped += text.substr(at, length);
                at += length;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                escaped += hex;
                ++at;
            }
            continue;
        }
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
        default:
            // XML 1.0 forbids most control characters even when escaped, so they are replaced. A
            // tab is replaced too, and the line ends that lay out the verdict stay.
            if (byte < 0x20 && c != '\n')
                escaped += "?";
            else
                escaped += c;
        }
        ++at;
    }
    return escaped;
}

}  // namespace

std::string junit(const std::vector<Case>& cases, const Setting& setting)
{
    // The document is UTF-8: the report's own words as they are, the
    // program's bytes made visible as on a UTF-8 terminal.
    Setting utf8 = setting;
    utf8.alphabet = Alphabet::utf8;
    std::string suites;
    int total_tests = 0;
    int total_failures = 0;
    int total_skipped = 0;
    for (const std::string& program : setting.programs) {
        // Up to two suites for each program, the required checks first; the choices have theirs
        // when --extra is given.
        for (const bool choices : {false, true}) {
            if (choices && !setting.extra)
                continue;
            std::string body;
            int tests = 0;
            int failures = 0;
            int skipped = 0;
            const std::string classname = program + (choices ? ".extra" : ".required");
            for (const Case& c : cases) {
                // A case with checks of both classes appears in both suites, judged in each by
                // that class alone.
                if (c.program != program || (choices ? !has_choice(c) : !has_required(c)))
                    continue;
                ++tests;
                // The tag is left open, and the branch taken below closes it, either at once or
                // after a child element.
                body += "    <testcase classname=\"" + xml_text(classname) + "\" name=\"" + xml_text(c.test) +
                        "\"";
                // Asked first, since a case not run or skipped must not be judged by its checks.
                if (c.not_run || c.ending == Ending::skipped) {
                    ++skipped;
                    const std::string why = c.not_run ? "programma mancante" : skip_words(c);
                    body += ">\n      <skipped message=\"" + xml_text(why) + "\"/>\n    </testcase>\n";
                } else if (choices ? fails_choice(c) : fails_required(c)) {
                    ++failures;
                    // Each label is named once in the type, in the order of the checks that
                    // failed.
                    std::set<std::string> seen;
                    std::string labels;
                    for (const Check* check : failing_checks(c, choices))
                        if (seen.insert(check->label).second)
                            labels += (labels.empty() ? "" : ", ") + plain_message(check->label);
                    body += ">\n      <failure message=\"" + xml_text(summary_of(c, choices, utf8)) +
                            "\" type=\"" + xml_text(labels) + "\">" + xml_text(verdict(c, choices, utf8)) +
                            "</failure>\n    </testcase>\n";
                } else {
                    body += "/>\n";
                }
            }
            // A suite without cases is left out of the document.
            if (tests == 0)
                continue;
            total_tests += tests;
            total_failures += failures;
            total_skipped += skipped;
            // Put together after its cases, as the opening tag carries the numbers counted in the
            // loop; the root element waits for the totals in the same way.
            suites += "  <testsuite name=\"" + xml_text(classname) + "\" tests=\"" + std::to_string(tests) +
                      "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
                      std::to_string(skipped) + "\">\n" + body + "  </testsuite>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"verifica-programmi\" tests=\"" +
           std::to_string(total_tests) + "\" failures=\"" + std::to_string(total_failures) + "\" skipped=\"" +
           std::to_string(total_skipped) + "\">\n" + suites + "</testsuites>\n";
}

}  // namespace grader
