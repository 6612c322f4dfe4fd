// Every choice a check of the cases pins is one of README.md's Choices:
// each key written as a literal with the suffix _choice in the sources of
// the tests is one of the
// bold keys of that section.
#include <filesystem>
#include <fstream>
#include <regex>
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
    const std::regex entry(R"(\n- \*\*`([^`]+)`\*\*)");
    for (std::sregex_iterator at(section.begin(), section.end(), entry), last; at != last; ++at)
        keys.insert((*at)[1]);
    return keys;
}

TEST(ChoiceKeys, EveryKeyTheTestsNameIsAChoiceOfTheReadme)
{
    const std::set<std::string> keys = readme_keys();
    ASSERT_FALSE(keys.empty());
    const std::regex key_literal(R"re("([a-z0-9.-]+)"_choice)re");
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE_DIR "/tests")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".hpp")
            continue;
        const std::string source = contents(entry.path());
        for (std::sregex_iterator at(source.begin(), source.end(), key_literal), last; at != last; ++at) {
            ++found;
            EXPECT_TRUE(keys.contains((*at)[1])) << (*at)[1] << " in " << entry.path().filename().string()
                                                 << " is not a key of README.md's Choices";
        }
    }
    EXPECT_GT(found, 0u);
}

}  // namespace
