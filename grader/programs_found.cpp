/*
 * Turns each program name asked for into the words that start it, or into a line saying why it
 * cannot be started. find_programs() takes a --run command first, split by command_words();
 * otherwise it looks in the folder for an executable with the name, then with the name less its
 * last two characters. When neither file is there, build_hint() looks for a source to suggest a
 * command for. A --run command that is empty or has an open quote throws UsageError instead of
 * being listed as missing.
 */
#include "programs_found.hpp"

#include <array>

#include <unistd.h>

#include "programs.hpp"

namespace grader {

namespace fs = std::filesystem;

std::vector<std::string> command_words(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that a quoted empty argument survives: prog '' gives
    // two words, the second empty.
    bool in_word = false;
    char quote = 0;
    for (const char c : command) {
        // Inside quotes, blanks and the other kind of quote are plain characters, and a backslash
        // escapes nothing.
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            // A quote may open in the middle of a word: a"b c"d is the one word ab cd.
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote != 0)
        throw UsageError("virgolette non chiuse nel comando «" + command + "»");
    if (in_word)
        words.push_back(word);
    return words;
}

namespace {

bool executable_file(const fs::path& path)
{
    // A folder can pass the X_OK test too, so the path must first be a regular file, links
    // followed.
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// A source of the program in the folder, when there is one, and how to
// make it something that can be run.
std::string build_hint(const fs::path& folder, const std::string& name)
{
    const std::string stem = name.substr(0, name.size() - 2);
    struct Source {
        const char* suffix;
        const char* how;
    };
    // The order is the preference: with both a .c and a .py source present, the .c one is
    // suggested.
    static constexpr std::array sources = {
        Source{".c", "cc -o %x %s"},
        Source{".cpp", "c++ -o %x %s"},
        Source{".cc", "c++ -o %x %s"},
        Source{".cxx", "c++ -o %x %s"},
        Source{".py", "--run %x='python3 %s'"},
        Source{".sh", "--run %x='sh %s'"},
        Source{".rb", "--run %x='ruby %s'"},
        Source{".pl", "--run %x='perl %s'"},
        Source{".js", "--run %x='node %s'"},
    };
    for (const Source& source : sources) {
        // For girandix.x, girandix.x.c is tried before girandix.c.
        for (const std::string& base : {name, stem}) {
            const std::string file = base + source.suffix;
            std::error_code error;
            if (!fs::is_regular_file(folder / file, error))
                continue;
            std::string how = source.how;
            // For girandix.x and girandix.c the hint becomes cc -o girandix.x girandix.c.
            how.replace(how.find("%x"), 2, name);
            how.replace(how.find("%s"), 2, file);
            // A script needs no building, so its hint is a --run option.
            if (how.starts_with("--"))
                return "; c'è " + file + ": provalo con " + how;
            if (fs::exists(folder / name, error) || fs::exists(folder / stem, error))
                return "; c'è " + file + ", ma il programma non è eseguibile";
            return "; c'è " + file + ": compilalo prima, per esempio con " + how;
        }
    }
    return "";
}

}  // namespace

Found find_programs(const Options& options)
{
    Found found;
    // Absolute, so that the commands still work from another working folder.
    const fs::path folder = fs::absolute(options.folder).lexically_normal();
    for (const std::string& name : options.programs) {
        if (const auto run = options.run.find(name); run != options.run.end()) {
            std::vector<std::string> words = command_words(run->second);
            if (words.empty())
                throw UsageError("--run " + name + " vuole un comando");
            // A word naming a path, or a file of the folder, is taken in the
            // folder; any other is looked for along PATH, as the shell does.
            for (std::string& word : words) {
                // With the folder /tmp/f, python3 sol.py keeps python3, unless the folder has a
                // file of that name, and turns sol.py into /tmp/f/sol.py if it is there. Options,
                // starting with a dash, are left alone.
                std::error_code error;
                if (!word.starts_with('/') && !word.starts_with('-') &&
                    (word.find('/') != std::string::npos || fs::exists(folder / word, error)))
                    word = (folder / word).lexically_normal().string();
            }
            found.commands[name] = words;
            continue;
        }
        const std::string stem = name.substr(0, name.size() - 2);
        std::error_code error;
        if (executable_file(folder / name))
            found.commands[name] = {(folder / name).string()};
        else if (executable_file(folder / stem))
            found.commands[name] = {(folder / stem).string()};
        else if (fs::is_regular_file(folder / name, error) || fs::is_regular_file(folder / stem, error))
            found.missing[name] = "c'è " + (fs::is_regular_file(folder / name, error) ? name : stem) +
                                  ", ma non è eseguibile: chmod +x " +
                                  (fs::is_regular_file(folder / name, error) ? name : stem);
        else
            found.missing[name] = "manca (né " + name + " né " + stem + " eseguibili nella cartella)" +
                                  build_hint(folder, name);
    }
    return found;
}

}  // namespace grader
