/*
 * Finds the browser to run and handles the text of its protocol by hand, with no JSON library.
 * Outgoing strings pass through json_string, which json_field also uses to build the key it
 * searches for in an answer. A field that carries binary data, such as a screenshot, then goes
 * through base64_decoded. The functions share no state.
 */
#include "page_in_chromium.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace page_in_chromium {

// The browser a user has: the one CHROMIUM names, else chromium on PATH.
std::string chromium_path()
{
    // An empty CHROMIUM counts as unset; a name given there is returned unchecked.
    if (const char* named = std::getenv("CHROMIUM"); named != nullptr && *named != '\0')
        return named;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / "chromium").c_str(), X_OK) == 0)
            return (fs::path(folder) / "chromium").string();
    return "";
}

std::string json_string(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
        // through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The first value of `key` in a message: a string unescaped, anything else
// as it is written.
std::optional<std::string> json_field(const std::string& message, const std::string& key)
{
    // Matches at any depth, but only with no space before the colon.
    const std::string tag = json_string(key) + ":";
    std::size_t at = message.find(tag);
    if (at == std::string::npos)
        return std::nullopt;
    at += tag.size();
    std::string value;
    if (message[at] != '"') {
        // Ends at the first comma or closing bracket, which suits numbers and booleans; a nested
        // object or array would be cut short.
        while (at < message.size() && std::string_view(",}]").find(message[at]) == std::string_view::npos)
            value += message[at++];
        return value;
    }
    for (++at; at < message.size() && message[at] != '"'; ++at) {
        if (message[at] != '\\') {
            value += message[at];
            continue;
        }
        const char escaped = message[++at];
        if (escaped == 'n')
            value += '\n';
        else if (escaped == 'u')
            value += (at += 4, '?');
        else
            value += escaped;
    }
    return value;
}

std::string base64_decoded(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned int bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t digit = digits.find(c);
        // Skips padding and line breaks.
        if (digit == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<unsigned int>(digit);
        count += 6;
        // "TWE=" gives 12 bits after two digits, so 'M' goes out and 4 stay; the third makes 10,
        // so 'a' goes out and the last 2 are dropped.
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return bytes;
}

}  // namespace page_in_chromium
