/*
 * Turns the recorded facts of a run into one line of sh that repeats it. try_it_yourself opens a
 * fresh folder, then has run_words write each earlier run and finally the run itself, all sharing
 * a set of files already made and a list of notes. run_words puts files first, then the standard
 * input, environment, command, arguments and redirections, in the order sh needs them. Whatever is
 * too long or cannot be written as shell text becomes a note, and the notes close the line as a
 * comment.
 */
#include "shell.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "programs.hpp"
#include "run.hpp"
#include "words.hpp"

namespace grader {

namespace {

using harness::grading::InputKind;

bool plain_word(const std::string& word)
{
    // An empty word is not plain: left bare it would vanish from the line, while shell_word writes
    // it as ''.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_./=:,+-@%", c) != nullptr;
    });
}

// printf's format that writes exactly these bytes.
std::string printf_of(const std::string& bytes)
{
    std::string format = "printf '";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            // Inside single quotes the backslash reaches printf untouched, and printf makes the
            // newline.
            format += "\\n";
        } else if (byte < 0x20 || byte >= 0x7f || c == '\'' || c == '\\' || c == '%') {
            // The three digits are fixed so that a digit after the byte is not taken into the
            // escape: byte 1 followed by the character 2 gives \0012. Quote, backslash and percent
            // sign go this way too, since each means something to sh or to printf.
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            format += octal;
        } else {
            format += c;
        }
    }
    return format + "'";
}

// The limit holds for a file's bytes and for standard input alike, and is inclusive: 4096 bytes
// are still written into the line, 4097 become a note.
constexpr std::size_t longest_typed_input = 4096;
// Where the harness keeps a run's standard input, for --keep.
constexpr std::string_view kept_input_name = harness::grading::kept_input_file;

}  // namespace

// A word for sh: as it is when it needs no quoting, else in single quotes;
// bytes that cannot be typed come from printf.
std::string shell_word(const std::string& word)
{
    if (plain_word(word))
        return word;
    // Bytes from 0x80 up pass here, so an accented UTF-8 name stays legible in single quotes; only
    // a control byte or 0x7f sends the word to printf.
    const bool printable = std::all_of(word.begin(), word.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f;
    });
    if (printable) {
        // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one
        // and opens them again: l'ora becomes 'l'\''ora'.
        std::string quoted = "'";
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    // The double quotes around $(...) keep the result one word, with no splitting or globbing.
    // Here bytes from 0x80 up become octal as well: a, a tab and a UTF-8 é give a\011\303\251.
    return "\"$(printf '" + [&] {
        std::string format;
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7f || c == '\'' || c == '\\' || c == '%') {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", byte);
                format += octal;
            } else {
                format += c;
            }
        }
        return format;
    }() + "')\"";
}

namespace {

// The shell words that make one run's files and start it, after a cd into
// a fresh folder; what cannot be typed goes into `notes`. A file that an
// earlier run of the line made already (`made`) is not made again.
std::string run_words(const Given& given, const Setting& setting, std::set<std::string>& made,
                      std::vector<std::string>& notes)
{
    std::string line;
    for (const auto& [name, bytes] : given.files) {
        // The name is marked as made even if the file turns out too long to write below, so a
        // later run in the same line neither tries it nor notes it again.
        if (!made.insert(name).second)
            continue;
        // Folders share the set with files under a name ending in a slash, so a folder `a` and a
        // file `a` are distinct entries, and mkdir is written once for each folder.
        const std::string folder = std::filesystem::path(name).parent_path().string();
        if (!folder.empty() && made.insert(folder + "/").second)
            line += "mkdir -p " + shell_word(folder) + " && ";
        if (bytes.size() > longest_typed_input) {
            notes.push_back("il file " + visible_text(name, setting.alphabet) + " è di " +
                            std::to_string(bytes.size()) + " byte: con --keep resta nella cartella del caso");
            continue;
        }
        line += printf_of(bytes) + " > " + shell_word(name) + " && ";
        // The size is set after the bytes are written, because the redirection would empty the
        // file again. Three bytes with a size of 10 leave the text followed by seven zero bytes.
        if (const auto size = given.sizes.find(name); size != given.sizes.end())
            line += "truncate -s " + std::to_string(size->second) + " " + shell_word(name) + " && ";
        // The mode comes last: one without write permission could stop the redirection or truncate
        // before it.
        if (const auto mode = given.modes.find(name); mode != given.modes.end()) {
            char octal[8];
            // The mask keeps the permission bits alone, so the number has at most three octal
            // digits.
            std::snprintf(octal, sizeof octal, "%03o", mode->second & 0777U);
            line += std::string("chmod ") + octal + " " + shell_word(name) + " && ";
        }
    }
    // A redirection waits here until the arguments are written, while typed bytes go straight into
    // `line` as a printf piped into the command that follows.
    std::string input;
    const std::string input_described = input_words(given);
    if (given.input_kind == InputKind::bytes && given.input) {
        if (given.input->empty())
            input = " < /dev/null";
        else if (given.input->size() > longest_typed_input)
            notes.push_back("l'ingresso standard è di " + std::to_string(given.input->size()) +
                            " byte: con --keep resta nel file " + std::string(kept_input_name) +
                            " della cartella del caso");
        else
            line += printf_of(*given.input) + " | ";
    } else if (given.input_kind == InputKind::closed) {
        input = " <&-";
    } else if (given.input_kind == InputKind::file) {
        input = " < " + shell_word(given.input_path);
    } else if (given.input_kind == InputKind::write_only_file) {
        // Descriptor 0 is opened for writing, so the program finds a standard input it cannot read
        // from.
        input = " 0> " + shell_word(given.input_path);
    } else if (!input_described.empty()) {
        notes.push_back("ingresso standard: " + input_described);
        if (given.input && given.input->size() > longest_typed_input)
            notes.push_back("da scrivere: " + std::to_string(given.input->size()) +
                            " byte, che con --keep restano nel file " + std::string(kept_input_name) +
                            " della cartella del caso");
        else if (given.input && !given.input->empty())
            notes.push_back("da scrivere: " + visible_text(*given.input, setting.alphabet));
    }
    // env stands after any pipe, so the variables reach the program and not the printf that feeds
    // it.
    if (const std::vector<std::string> environment = environment_of(given); !environment.empty()) {
        line += "env";
        for (const std::string& entry : environment)
            line += " " + shell_word(entry);
        line += " ";
    }
    // The name alone serves when there is no Found or it does not list the program; a listed
    // command may be several words, each quoted by itself.
    std::vector<std::string> command = {given.program};
    if (setting.found != nullptr)
        if (const auto found = setting.found->commands.find(given.program);
            found != setting.found->commands.end())
            command = found->second;
    // Appended a piece at a time: GCC 12 warns of an overlap in " " + word that is not there.
    for (std::size_t i = 0; i < command.size(); ++i)
        line.append(i == 0 ? "" : " ").append(shell_word(command[i]));
    for (const std::string& arg : given.args)
        line.append(" ").append(shell_word(arg));
    line += input;
    // Where standard output goes, the shell says; any other condition is a note.
    const std::string& output = given.conditions.output_path;
    // A closed output wins over a path. An absolute path outside /dev/ is cut to its file name, so
    // /tmp/x/out.txt is written as out.txt in the fresh folder; a device such as /dev/full keeps
    // its whole path.
    if (given.conditions.output_closed)
        line += " >&-";
    else if (output.starts_with("/") && !output.starts_with("/dev/"))  // a file of the case's own
        line += " > " + shell_word(std::filesystem::path(output).filename().string());
    else if (!output.empty())
        line += " > " + shell_word(output);
    const std::vector<std::string> conditions = condition_words(given, false);
    notes.insert(notes.end(), conditions.begin(), conditions.end());
    return line;
}

}  // namespace

std::vector<std::string> environment_of(const Given& given)
{
    std::vector<std::string> entries;
    if (given.preload != harness::grading::Preload::none)
        entries.push_back("LD_PRELOAD=" + harness::support_path() + "/" +
                          harness::preload_file(given.preload));
    entries.insert(entries.end(), given.environment.begin(), given.environment.end());
    return entries;
}

std::string try_it_yourself(const Given& given, const Setting& setting)
{
    std::string line = "cd \"$(mktemp -d)\" && ";
    std::set<std::string> made;
    // Notes are gathered over all the runs and written after the last one, since sh ignores
    // everything after a # and a comment in the middle would swallow the runs behind it.
    std::vector<std::string> notes;
    // The runs before it in the same folder come first: they make what it reads.
    for (const Given& earlier : given.earlier)
        line += run_words(earlier, setting, made, notes) + "; ";
    line += run_words(given, setting, made, notes);
    for (const std::string& note : notes)
        line += "  # " + note;
    return line;
}

}  // namespace grader
