/*
 * Chooses how the programs under grading are confined, and words the Italian line for the report
 * when no sandbox holds them. isolation_of settles the mode from the options, the effective user
 * and a real trial of the bwrap that chosen_bwrap picks. mode_named and name_of carry that mode to
 * text and back. refuse_unreachable_commands edits a Found in place, moving each command the
 * unprivileged user could not open from `commands` to `missing`, with the reason.
 */
#include "sandboxing.hpp"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "words.hpp"

namespace grader {

namespace fs = std::filesystem;

std::string chosen_bwrap()
{
    // Only an unset variable leads to the search along PATH: one set to an empty string is
    // returned as it stands.
    if (const char* named = std::getenv("VERIFICA_PROGRAMMI_BWRAP"); named != nullptr)
        return named;
    return isolation::bwrap_on_path();
}

isolation::Mode mode_named(const std::string& name)
{
    // Any other name gives Mode::none, so these spellings must stay the ones name_of writes.
    return name == "sandbox"    ? isolation::Mode::sandbox
           : name == "fallback" ? isolation::Mode::fallback
                                : isolation::Mode::none;
}

std::string name_of(isolation::Mode mode)
{
    return mode == isolation::Mode::sandbox    ? "sandbox"
           : mode == isolation::Mode::fallback ? "fallback"
                                               : "none";
}

Isolation isolation_of(const Options& options, std::optional<uid_t> user)
{
    const bool root = ::geteuid() == 0;
    if (options.no_isolation)
        return {isolation::Mode::none,
                std::string("verifica-programmi: nessun isolamento (--no-isolation): i "
                            "programmi girano con i permessi di ") +
                    (root ? "root" : "questo utente")};
    const isolation::SandboxTrial trial = isolation::sandbox_trial(chosen_bwrap(), user);
    if (trial.starts())
        return {isolation::Mode::sandbox, ""};
    return {
        isolation::Mode::fallback,
        "verifica-programmi: " + sandbox_words(trial) + ", quindi niente sandbox: " +
            (root ? "ogni programma gira come un utente senza privilegi, ma vede il resto del sistema e "
                    "può usare la rete"
                  : "i programmi girano con i permessi di questo utente, possono leggere e cambiare i suoi "
                    "file e usare la rete")};
}

void refuse_unreachable_commands(Found& found, uid_t user)
{
    for (auto command = found.commands.begin(); command != found.commands.end();) {
        const std::vector<std::string>& words = command->second;
        std::string closed;
        // A program of one file is copied where the user reaches it instead.
        for (std::size_t i = 0; words.size() > 1 && i < words.size() && closed.empty(); ++i) {
            fs::path path = words[i];
            // Only a first word without a slash is looked up along PATH, as a shell does. With
            // {"python3", "/srv/a.py"}, python3 may become /usr/bin/python3, which must be
            // readable and executable, while /srv/a.py need only be readable. A word that stays
            // relative is not checked.
            if (i == 0 && words[i].find('/') == std::string::npos) {
                const char* folders = std::getenv("PATH");
                std::istringstream list(folders != nullptr ? folders : "/usr/bin:/bin");
                for (std::string folder; std::getline(list, folder, ':');)
                    if (!folder.empty() && ::access((fs::path(folder) / words[i]).c_str(), X_OK) == 0) {
                        path = fs::path(folder) / words[i];
                        break;
                    }
            }
            std::error_code error;
            if (path.is_absolute() && fs::exists(path, error) &&
                !isolation::reaches(user, path, i == 0 ? R_OK | X_OK : R_OK))
                closed = path.string();
        }
        if (closed.empty()) {
            ++command;
            continue;
        }
        // The name is read from the entry before erase destroys it; erase then gives the next
        // entry, so the loop advances once either way.
        found.missing[command->first] =
            "non si prova: come root ogni programma gira come un utente senza privilegi, che non raggiunge " +
            closed + " (lo raggiunge se è aperto a tutti, con ogni cartella sopra)";
        command = found.commands.erase(command);
    }
}

}  // namespace grader
