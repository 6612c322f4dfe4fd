/*
 * Reads a program's C source as raw bytes and builds an executable from whatever text the caller
 * passes back, changed or not.
 */
#include "faithful_copies.hpp"

#include <fstream>
#include <sstream>

namespace faithful_copies {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contents(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string source_of(const std::string& program)
{
    return contents(fs::path(FAITHFUL_SOURCES) / (program + ".c"));
}

harness::Outcome compiled(const std::string& program, const std::string& source, const fs::path& executable,
                          const fs::path& scratch)
{
    const fs::path file = scratch / (program + ".c");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler reads it.
    std::ofstream(file, std::ios::binary) << source;
    std::vector<std::string> words = {"-O2", "-o", executable.string(), file.string()};
    if (program == "girandix")
        words.push_back("-lm");
    return harness::run(C_COMPILER, harness::Run{.args = words, .timeout = 120s});
}

}  // namespace faithful_copies
