// README.md's Choices and the harness's list of them are the same: every
// key in both, each marked with its own kind, and every key named by some
// check of the cases.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "choices.hpp"

namespace {

namespace fs = std::filesystem;
using harness::ChoiceKind;

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The keys of the Choices section, each with the kind its entry names:
// every entry starts "- **`key`** (kind):".
std::map<std::string, std::string> readme_keys()
{
    const std::string readme = contents(SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("\n## Choices\n");
    const std::size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end - start);
    std::map<std::string, std::string> keys;
    const std::string opening = "\n- **`";
    for (std::size_t at = section.find(opening); at != std::string::npos; at = section.find(opening, at)) {
        at += opening.size();
        const std::size_t key_end = section.find("`**", at);
        if (key_end == std::string::npos)
            break;
        const std::size_t kind = key_end + 3;
        const std::size_t kind_end = section.find("):", kind);
        keys[section.substr(at, key_end - at)] =
            section.compare(kind, 2, " (") == 0 && kind_end != std::string::npos
                ? section.substr(kind + 2, kind_end - kind - 2)
                : "";
    }
    return keys;
}

std::string word_of(ChoiceKind kind)
{
    switch (kind) {
    case ChoiceKind::open:
        return "open";
    case ChoiceKind::mended:
        return "mended";
    case ChoiceKind::extra:
        return "extra";
    }
    return "";
}

TEST(ChoiceKeys, TheReadmeGivesEveryKeyWithItsKind)
{
    const std::map<std::string, std::string> readme = readme_keys();
    ASSERT_FALSE(readme.empty());
    for (const harness::ChoiceEntry& entry : harness::choice_entries) {
        const auto found = readme.find(std::string(entry.key));
        if (found == readme.end()) {
            ADD_FAILURE() << entry.key << " is not in README.md's Choices";
            continue;
        }
        EXPECT_EQ(found->second, word_of(entry.kind)) << entry.key << ": its kind in README.md";
    }
    for (const auto& [key, kind] : readme)
        EXPECT_NE(harness::choice_entry(key), nullptr)
            << key << " is in README.md's Choices, but no check can name it";
}

// A key that no check names describes the code, not a choice a program
// may make differently: it belongs elsewhere in the README.
TEST(ChoiceKeys, EveryKeyIsNamedByACheck)
{
    std::string sources;
    for (const char* folder : {SOURCE_DIR "/cases", SOURCE_DIR "/harness"})
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if ((extension == ".cpp" || extension == ".hpp") && entry.path().filename() != "choices.hpp")
                sources += contents(entry.path());
        }
    for (const harness::ChoiceEntry& entry : harness::choice_entries) {
        std::string named = "\"";
        named.append(entry.key).append("\"_choice");
        EXPECT_NE(sources.find(named), std::string::npos) << entry.key << " is named by no check";
    }
}

}  // namespace
