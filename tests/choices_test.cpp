// Every choice a check of the cases pins is one of README.md's Choices:
// each key written as a literal with the suffix _choice in the sources of
// the tests is one of the
// bold keys of that section.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The keys of the Choices section: each entry starts "- **`key`**".
std::set<std::string> readme_keys()
{
    const std::string readme = contents(SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("\n## Choices\n");
    const std::size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end - start);
    std::set<std::string> keys;
    const std::string opening = "\n- **`";
    for (std::size_t at = section.find(opening); at != std::string::npos; at = section.find(opening, at)) {
        at += opening.size();
        const std::size_t end = section.find("`**", at);
        if (end == std::string::npos)
            break;
        keys.insert(section.substr(at, end - at));
    }
    return keys;
}

TEST(ChoiceKeys, EveryKeyTheTestsNameIsAChoiceOfTheReadme)
{
    const std::set<std::string> keys = readme_keys();
    ASSERT_FALSE(keys.empty());
    const std::string suffix = "\"_choice";
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE_DIR "/tests")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".hpp")
            continue;
        const std::string source = contents(entry.path());
        // A key: the letters, digits, dots and dashes between a quote and the suffix.
        for (std::size_t end = source.find(suffix); end != std::string::npos;
             end = source.find(suffix, end + 1)) {
            const std::size_t start =
                source.find_last_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-", end - 1);
            if (start == std::string::npos || source[start] != '"' || start + 1 == end)
                continue;
            const std::string key = source.substr(start + 1, end - start - 1);
            ++found;
            EXPECT_TRUE(keys.contains(key)) << key << " in " << entry.path().filename().string()
                                            << " is not a key of README.md's Choices";
        }
    }
    EXPECT_GT(found, 0u);
}

}  // namespace
