// The example sessions of README.md are what the programs show on a
// terminal: each one is run for real, answers typed after their prompts,
// and compared with the screen byte for byte.
//
// A session in the README is a marker and a code block:
//
//   <!-- session answers="1|2|0" file:dati.txt="ciao;mondo\n" -->
//   ```
//   $ programma.x argomenti
//   ...what the screen shows, typed answers included...
//   $
//   ```
//
// The final "$" is the shell's prompt coming back: the output ends right
// before it, so a program whose last line has no line end shows "Esco$".
#include <fstream>
#include <sstream>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "readme_markers.hpp"
#include "run.hpp"

namespace {

using namespace harness;

struct Session {
    int line = 0;
    std::vector<std::string> command;  // executable, then its arguments
    std::vector<std::string> answers;
    std::map<std::string, std::string> files;
    std::string screen;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

std::vector<Session> sessions_in_readme()
{
    std::ifstream readme(SOURCE_DIR "/README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(readme, line);)
        lines.push_back(line);

    const std::string opening = "<!-- session";
    const std::string closing = "-->";
    std::vector<Session> sessions;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with(opening) || !line.ends_with(closing))
            continue;
        Session session;
        session.line = static_cast<int>(i + 1);
        // Attributes: name="value", the value with backslash escapes.
        const std::string attributes =
            line.substr(opening.size(), line.size() - opening.size() - closing.size());
        for (std::size_t at = 0; (at = attributes.find("=\"", at)) != std::string::npos;) {
            const std::size_t name_start = attributes.rfind(' ', at) + 1;
            const std::string name = attributes.substr(name_start, at - name_start);
            std::size_t end = at + 2;
            while (end < attributes.size() && attributes[end] != '"')
                end += attributes[end] == '\\' ? 2 : 1;
            const std::string value = unescaped_attribute(attributes.substr(at + 2, end - at - 2));
            if (name == "answers")
                session.answers = split(value, '|');
            else if (name.starts_with("file:"))
                session.files[name.substr(5)] = value;
            at = end;
        }
        std::size_t at = i + 1;
        if (lines[at] != "```" || !lines[at + 1].starts_with("$ "))
            throw std::runtime_error("README line " + std::to_string(i + 1) + ": malformed session");
        session.command = split(lines[at + 1].substr(2), ' ');
        std::string body;
        for (at += 2; at < lines.size() && lines[at] != "```"; ++at)
            body += lines[at] + "\n";
        if (!body.ends_with("$\n"))
            throw std::runtime_error("README line " + std::to_string(i + 1) + ": session without final $");
        session.screen = body.substr(0, body.size() - 2);
        sessions.push_back(session);
    }
    return sessions;
}

TEST(ReadmeSessions, EverySessionIsWhatTheProgramShows)
{
    const std::vector<Session> sessions = sessions_in_readme();
    ASSERT_FALSE(sessions.empty());
    for (const Session& session : sessions) {
        SCOPED_TRACE("README session at line " + std::to_string(session.line));
        // Each answer is typed once the screen shows what precedes its echo.
        Dialogue dialogue{.args = {session.command.begin() + 1, session.command.end()},
                          .echo = true,
                          .files = session.files};
        std::size_t from = 0;
        for (const std::string& answer : session.answers) {
            const std::size_t echo = session.screen.find(answer + "\n", from);
            ASSERT_NE(echo, std::string::npos) << "answer \"" << answer << "\" not on the screen";
            dialogue.steps.push_back({session.screen.substr(from, echo - from), answer + "\n"});
            from = echo + answer.size() + 1;
        }
        const DialogueOutcome result = converse(session.command[0], dialogue);
        EXPECT_EQ(result.stalled_step, -1);
        EXPECT_BYTES(session.screen, result.transcript);
        EXPECT_BYTES("", result.err);
    }
}

}  // namespace
