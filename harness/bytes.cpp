/*
 * Turns byte strings and sets of files into test verdicts whose failure text can be read on a
 * terminal. A set of files is settled by its names first, then file by file through the byte
 * comparison, which quotes both sides escaped, so one difference is reported at a time.
 */
#include "bytes.hpp"

#include <cstdio>

namespace harness {

std::string escaped(std::string_view bytes)
{
    std::string text;
    // The unsigned type matters: a byte such as 0xe8 in a signed char would be negative, and would
    // print as ffffffe8 instead of e8.
    for (const unsigned char c : bytes) {
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    constexpr std::size_t context = 40;
    // The window opens up to 40 bytes before the difference and runs 80 from it on: for at = 100
    // it covers offsets 60 to 179, for at = 10 offsets 0 to 89.
    const std::size_t from = at > context ? at - context : 0;
    auto window = [&](std::string_view side) {
        // Only an empty side gets here, since at never passes the end of either side.
        if (from >= side.size())
            return std::string("(ends here)");
        return escaped(side.substr(from, 2 * context + (at - from)));
    };
    return ::testing::AssertionFailure()
           << "bytes differ at offset " << at << " (expected " << expected.size() << " bytes, got "
           << actual.size() << ")\n  from offset " << from << ":\n  expected: \"" << window(expected)
           << "\"\n  actual:   \"" << window(actual) << "\"";
}
::testing::AssertionResult same_files(const std::map<std::string, std::string>& expected,
                                      const std::map<std::string, std::string>& actual)
{
    const auto names = [](const std::map<std::string, std::string>& files) {
        std::string list;
        for (const auto& [name, bytes] : files)
            list += " " + name;
        return list;
    };
    // This goes first because at() below throws on a name that actual lacks.
    if (names(expected) != names(actual))
        return ::testing::AssertionFailure()
               << "files expected:" << names(expected) << "\n  files found:" << names(actual);
    for (const auto& [name, bytes] : expected) {
        auto verdict = same_bytes(bytes, actual.at(name));
        if (!verdict)
            return verdict << "\n  in file " << name;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace harness
