// The sample report of README.md's "Check your own programs", and its
// sample class, are what the grader writes: the folder each marker
// describes is made, the command is run in the folder above it, and its
// standard output must be the block.
//
//   <!-- grader-session folder="esercizi" file:sillabix.x="#!/bin/sh\n..." -->
//   ```
//   $ verifica-programmi esercizi sillabix.x stringa.x
//   ...the report...
//   $
//   ```
//
// Each file: is made executable in the folder (file:anna/sillabix.x in a
// learner's folder of the class, folder:carla="" a folder of its own, a
// learner with no programs); a program without one is missing. Paths of
// the machine the test runs on show as /home/studente. Where bubblewrap
// cannot start, the grader's line saying so comes before the sample.
#include <fstream>
#include <sstream>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "isolation_line.hpp"
#include "programs.hpp"
#include "readme_markers.hpp"
#include "run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;

struct Sample {
    std::string folder;
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> args;
    std::string report;
};

// The sample after the marker `opening` ("<!-- grader-session ").
Sample sample_in_readme(const std::string& opening)
{
    std::ifstream readme(SOURCE_DIR "/README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(readme, line);)
        lines.push_back(line);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (!lines[i].starts_with(opening) || !lines[i].ends_with(" -->"))
            continue;
        Sample sample;
        const std::string attributes = lines[i].substr(opening.size());
        for (std::size_t at = 0; (at = attributes.find("=\"", at)) != std::string::npos;) {
            const std::size_t start = attributes.rfind(' ', at) + 1;
            const std::string name = attributes.substr(start, at - start);
            std::size_t end = at + 2;
            while (end < attributes.size() && attributes[end] != '"')
                end += attributes[end] == '\\' ? 2 : 1;
            const std::string value = unescaped_attribute(attributes.substr(at + 2, end - at - 2));
            if (name == "folder")
                sample.folder = value;
            else if (name.starts_with("file:"))
                sample.files[name.substr(5)] = value;
            else if (name.starts_with("folder:"))
                sample.folders.push_back(name.substr(7));
            at = end;
        }
        if (lines[i + 1] != "```" || !lines[i + 2].starts_with("$ verifica-programmi "))
            throw std::runtime_error("README line " + std::to_string(i + 1) + ": malformed grader session");
        std::istringstream words(lines[i + 2].substr(std::string("$ verifica-programmi ").size()));
        for (std::string word; words >> word;)
            sample.args.push_back(word);
        std::size_t at = i + 3;
        for (; at < lines.size() && lines[at] != "$"; ++at)
            sample.report += lines[at] + "\n";
        if (at == lines.size())
            throw std::runtime_error("README line " + std::to_string(i + 1) +
                                     ": grader session without final $");
        return sample;
    }
    throw std::runtime_error("README.md has no " + opening + "-->");
}

std::string replaced_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The sample's folder made in `scratch`, and the grader run on it as the
// README runs it, with `options` before.
Outcome sample_run(const Sample& sample, const fs::path& scratch, std::vector<std::string> options)
{
    const fs::path folder = scratch / sample.folder;
    fs::create_directory(folder);
    for (const std::string& name : sample.folders)
        fs::create_directories(folder / name);
    for (const auto& [name, bytes] : sample.files) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
        fs::permissions(folder / name, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    // The folders holding the programs are open to the unprivileged user of a root run.
    fs::permissions(scratch, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory())
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
    options.insert(options.end(), sample.args.begin(), sample.args.end());
    return run(
        GRADER,
        harness::Run{.args = options, .folder = scratch, .environment = {"LC_ALL=C.UTF-8"}, .timeout = 600s});
}

TEST(ReadmeGraderSession, IsWhatTheGraderWrites)
{
    const Sample sample = sample_in_readme("<!-- grader-session ");
    const ScratchFolder scratch;
    // With a JUnit file too, which the report does not mention.
    const ScratchFolder output;
    const fs::path junit = output.path / "verifica.xml";
    const Outcome result = sample_run(sample, scratch.path, {"--junit", junit.string()});
    EXPECT_BYTES(sample.report, replaced_all(isolation_line::past_the_isolation_line(result.out),
                                             scratch.path.string(), "/home/studente"));
    EXPECT_BYTES("", result.err);
    EXPECT_EQ(result.exit_status, 1);

    // A failure's message in the JUnit file gives the place of the report's first difference.
    const std::size_t place = sample.report.find("(riga ");
    ASSERT_NE(place, std::string::npos);
    const std::string line_and_column =
        sample.report.substr(place + 1, sample.report.find(')', place) - place - 1);
    std::ifstream file(junit, std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(xml.find("differisce alla " + line_and_column + " "), std::string::npos) << line_and_column;
}

TEST(ReadmeClassSession, IsWhatTheGraderWrites)
{
    const Sample sample = sample_in_readme("<!-- grader-class-session ");
    const ScratchFolder scratch;
    const Outcome result = sample_run(sample, scratch.path, {});
    EXPECT_BYTES(sample.report, replaced_all(isolation_line::past_the_isolation_line(result.out),
                                             scratch.path.string(), "/home/studente"));
    EXPECT_BYTES("", result.err);
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
